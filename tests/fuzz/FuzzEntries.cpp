#include "FuzzEntries.h"

#include "Convert.h"
#include "Document.h"
#include "Failure.h"
#include "Listing.h"

#include <limits>

namespace quendral::fuzz {
namespace {

class NullSink final : public LineSink {
public:
    void appendLine(std::string_view line) override { bytes_ += line.size(); }

private:
    std::size_t bytes_ = 0; ///< touched so that every line is really made
};

/// A parse failure's message: reason, CR LF "Line: " digits CR LF, then the source text.
bool isParseMessage(std::string_view message) {
    const auto line = message.find("\r\nLine: ");
    if (line == std::string_view::npos)
        return false;
    auto rest = message.substr(line + 8);
    const auto digits = rest.find_first_not_of("0123456789");
    return digits != 0 && digits != std::string_view::npos &&
           rest.substr(digits).starts_with("\r\n");
}

std::string quoted(std::string_view text) {
    std::string result = "'";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            result += static_cast<char>(c);
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            result += "\\x";
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result + "'";
}

std::string show(std::optional<std::int32_t> value) {
    return value ? std::to_string(*value) : std::string("no number");
}

} // namespace

Result openAndList(std::string_view bytes) {
    std::optional<Document> document;
    try {
        document = Document::parse(bytes);
    } catch (const Failure &failure) {
        if (failure.kind() != "EDOMParseError" && failure.kind() != "EOleException")
            return {Outcome::NotOpened, std::string(failure.kind()) + " while opening"};
        if (failure.kind() == "EDOMParseError" && !isParseMessage(failure.what()))
            return {Outcome::NotOpened, "malformed parse message " + quoted(failure.what())};
        return {Outcome::NotOpened, {}};
    }
    NullSink sink;
    try {
        listNetwork(*document, sink);
    } catch (const Failure &failure) {
        const std::string_view message = failure.what();
        if (failure.kind() == "EVariantError") {
            if (message != "Invalid variant type conversion")
                return {Outcome::ListingFailed, "EVariantError says " + quoted(message)};
        } else if (failure.kind() == "EConvertError") {
            if (!message.starts_with("'") || !message.ends_with("' is not a valid integer value"))
                return {Outcome::ListingFailed, "EConvertError says " + quoted(message)};
            if (document->gateCount() < 2)
                return {Outcome::ListingFailed, "EConvertError with fewer than two gates"};
        } else {
            return {Outcome::ListingFailed, std::string(failure.kind()) + " while listing"};
        }
        return {Outcome::ListingFailed, {}};
    }
    return {Outcome::Listed, {}};
}

std::optional<std::int32_t> modelStrToInt(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::string_view rest = text.substr(at);

    // Hexadecimal: a prefix, then hex digits; the longer prefix "0x" wins over the digit 0.
    std::size_t prefix = 0;
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        prefix = 2;
    else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X'))
        prefix = 1;
    if (prefix != 0) {
        const std::string_view digits = rest.substr(prefix);
        if (digits.empty())
            return std::nullopt;
        std::uint64_t value = 0;
        for (char c : digits) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Two's complement by arithmetic, not by a cast: values from 2^31 on are value - 2^32.
        const auto wide = static_cast<std::int64_t>(value);
        return static_cast<std::int32_t>(wide >= 0x80000000LL ? wide - 0x100000000LL : wide);
    }

    // Decimal: an optional sign, then one or more digits.
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string checkConversion(std::string_view text) {
    const auto expected = modelStrToInt(text);
    const auto got = tryStrToInt(text);
    if (got != expected)
        return "tryStrToInt(" + quoted(text) + ") gives " + show(got) + ", the model " +
               show(expected);
    try {
        const std::int32_t value = StrToInt(text);
        if (!expected || value != *expected)
            return "StrToInt(" + quoted(text) + ") gives " + std::to_string(value) +
                   ", the model " + show(expected);
    } catch (const EConvertError &failure) {
        if (expected)
            return "StrToInt(" + quoted(text) + ") fails, the model gives " + show(expected);
        // what() is a C string: a text with a NUL byte (never in a document) shows up to it.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        if (failure.what() != std::string_view(message.c_str()))
            return "StrToInt(" + quoted(text) + ") says " + quoted(failure.what());
    }
    return {};
}

} // namespace quendral::fuzz

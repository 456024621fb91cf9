/*
 * Converts decimal or prefixed hexadecimal text to a signed 32-bit integer, skipping leading
 * spaces but no trailing ones, and reports bad text as an empty result or, through the throwing
 * entry point, an EConvertError.
 */
#include <quendral/map/StrToInt.h>

#include <quendral/map/Failure.h>

#include <string>

namespace quendral {
namespace {

int hexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> readDecimal(std::string_view digits, bool negative) noexcept {
    if (digits.empty())
        return std::nullopt;
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so `value` cannot overflow 64 bits however long the text is.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::int32_t> readHex(std::string_view digits) noexcept {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFULL)
            return std::nullopt;
    }
    // All 32 bits may be used and are taken as two's complement: "$FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

/// The text after a hexadecimal prefix, or nothing when the text has none.
std::optional<std::string_view> afterHexPrefix(std::string_view text) noexcept {
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (text.starts_with(prefix))
            return text.substr(prefix.size());
    return std::nullopt;
}

} // namespace

std::optional<std::int32_t> tryStrToInt(std::string_view text) noexcept {
    const auto firstNonSpace = text.find_first_not_of(' ');
    if (firstNonSpace == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(firstNonSpace);
    // A bare "$" yields an empty view rather than nullopt, so it fails in readHex() and is not
    // tried as decimal.
    if (const auto hexDigits = afterHexPrefix(text))
        return readHex(*hexDigits);
    // The sign is taken after the prefix test, so "-$10" reaches readDecimal() as "$10" and fails.
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    return readDecimal(text, negative);
}

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = tryStrToInt(text))
        return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace quendral

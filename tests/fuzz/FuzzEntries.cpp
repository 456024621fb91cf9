/*
 * Runs arbitrary bytes through the readers and the listing and returns a text about the first
 * broken expectation, empty when all hold. openAndList() compares the listing with a slow literal
 * one and with the check and net modes, and checkConversion() compares the integer conversion with
 * modelStrToInt(). checkNetlist() and checkVerilog() go through checkRead() to checkConverted(),
 * which writes the network as a document and lists it again. checkLiberty() puts cells into
 * one-instance Verilog modules and sends them down the same path. A refusal of bad input in the
 * expected form counts as a correct result.
 */
#include "FuzzEntries.h"

#include <quendral/convert/CellType.h>
#include <quendral/convert/Readers.h>
#include <quendral/map/Check.h>
#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>
#include <quendral/map/Listing.h>
#include <quendral/map/Nets.h>
#include <quendral/map/StrToInt.h>

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace quendral::fuzz {
namespace {

using Node = Document::Node;

/// Keeps the lines, to compare the listing with the one-step-at-a-time algorithm.
class LinesSink final : public LineSink {
public:
    // Copies the line, because the view need not outlive the call.
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

/// How a listing ended: its lines, then the failure's kind and message if one stopped it.
struct Listed {
    std::vector<std::string> lines;
    std::string failureKind;
    std::string failureMessage;
    // Compares all three members, so two listings that fail alike still differ if one got further
    // before failing.
    bool operator==(const Listed &) const = default;
};

// Throws the kind and message that openAndList() demands of the real listing for a missing
// attribute; both are compared word for word, so they must stay the same.
std::string_view required(std::optional<std::string_view> value) {
    if (!value)
        throw EVariantError("Invalid variant type conversion");
    return *value;
}

/// The listing done the slow, literal way: collect the `y` texts with one empty entry after
/// them, bubble-sort them by value (2L + 1 passes, converting both texts of every comparison),
/// then for every entry list each gate whose `y` text equals it. Equal to the real listing
/// whenever no two gates share a `y` text (and a lone gate's is not empty).
void listLiterally(const Document &document, std::vector<std::string> &lines) {
    const Node root = document.root();
    const auto name = [&](Node node) { return document.name(node); };
    // The last entry is empty throughout: a gate's text overwrites it and a new empty one is added
    // behind. Three gates thus give four entries.
    std::vector<std::string_view> ys{std::string_view{}};
    std::size_t gates = 0;
    for (std::size_t i = 0, count = document.childCount(root); i < count; ++i) {
        const Node child = document.child(root, i);
        if (name(child) == "input") {
            lines.push_back("input;  id: " +
                            std::string(required(document.attribute(child, "id"))));
            lines.emplace_back();
        }
        if (name(child) == "gate") {
            ys[gates++] = required(document.attribute(child, "y"));
            ys.emplace_back();
        }
    }
    const std::size_t length = ys.size();
    // The bound j + 3 <= length keeps the trailing empty entry out of the comparisons. Two gates
    // give length 3 and compare entries 0 and 1 only; a lone gate gives length 2 and no
    // comparison, so its text is never converted and need not be a number.
    for (std::size_t pass = 0; pass < 2 * length + 1; ++pass)
        for (std::size_t j = 0; j + 3 <= length; ++j) {
            // The two conversions are separate statements to fix their order: if both texts are
            // bad, the failure quotes the one at j.
            const std::int32_t first = StrToInt(ys[j]);
            const std::int32_t second = StrToInt(ys[j + 1]);
            // Only a strictly greater value moves back, so texts of equal value such as "1" and
            // "01" keep their document order.
            if (first > second)
                std::swap(ys[j], ys[j + 1]);
        }
    // The trailing empty entry takes part here. A lone gate with an empty `y` matches both entries
    // and is listed twice, as 1 and as 2, which is why literalListingApplies() leaves that case
    // out.
    for (std::size_t k = 0; k < length; ++k)
        for (std::size_t i = 0, count = document.childCount(root); i < count; ++i) {
            const Node gate = document.child(root, i);
            if (name(gate) != "gate" || document.attribute(gate, "y") != ys[k])
                continue;
            lines.push_back(std::to_string(k + 1) + ". gate;  typ: " +
                            std::string(required(document.attribute(gate, "type"))));
            for (std::size_t p = 0, pins = document.childCount(gate); p < pins; ++p) {
                const Node pin = document.child(gate, p);
                if (name(pin) == "input")
                    lines.push_back("          I:" +
                                    std::string(required(document.attribute(pin, "id"))));
                else if (name(pin) == "output")
                    lines.push_back("          O:" +
                                    std::string(required(document.attribute(pin, "id"))));
            }
            lines.emplace_back();
        }
    for (std::size_t i = 0, count = document.childCount(root); i < count; ++i) {
        const Node child = document.child(root, i);
        if (name(child) == "output") {
            lines.push_back("output;  id: " +
                            std::string(required(document.attribute(child, "id"))));
            lines.emplace_back();
        }
    }
}

/// Whether the literal listing must agree: a gate without `y`, or all `y` texts distinct, a lone
/// gate's not empty, and few enough gates for the quadratic sort.
bool literalListingApplies(const Document &document) {
    constexpr std::size_t mostGates = 64;
    std::vector<std::string_view> ys;
    const Node root = document.root();
    for (std::size_t i = 0, count = document.childCount(root); i < count; ++i) {
        const Node child = document.child(root, i);
        if (document.name(child) != "gate")
            continue;
        const auto y = document.attribute(child, "y");
        if (!y)
            return true; // both stop at this gate while collecting, whatever the other texts
        // The 65th gate with a `y` decides the matter at once, even if a later gate has none.
        if (ys.size() == mostGates)
            return false;
        ys.push_back(*y);
    }
    if (ys.size() == 1 && ys.front().empty())
        return false;
    // Sorting brings equal texts together for adjacent_find(). Texts are compared, not values,
    // because the listing also matches gates by text: "1" and "01" count as distinct, while two
    // gates with "1" would each be listed under both entries.
    std::sort(ys.begin(), ys.end());
    return std::adjacent_find(ys.begin(), ys.end()) == ys.end();
}

// The callback appends straight into listed.lines, so the lines written before a failure are kept
// beside its kind and message. Exceptions other than Failure pass through.
template <typename List> Listed run(List list) {
    Listed listed;
    try {
        list(listed.lines);
    } catch (const Failure &failure) {
        listed.failureKind = failure.kind();
        listed.failureMessage = failure.what();
    }
    return listed;
}

/// A parse failure's message: reason, CR LF "Line: " digits CR LF, then the source text.
bool isParseMessage(std::string_view message) {
    const auto line = message.find("\r\nLine: ");
    if (line == std::string_view::npos)
        return false;
    // The marker "\r\nLine: " is 8 characters long. For "\r\nLine: 12\r\n" the rest is "12\r\n"
    // and `digits` becomes 2; 0 would mean no digit at all, npos that nothing follows the number.
    auto rest = message.substr(line + 8);
    const auto digits = rest.find_first_not_of("0123456789");
    return digits != 0 && digits != std::string_view::npos &&
           rest.substr(digits).starts_with("\r\n");
}

std::string escaped(std::string_view text) {
    std::string result = "'";
    // Taking each byte as unsigned keeps c >> 4 within 0 to 15 for bytes from 0x80 on. A line feed
    // becomes \x0A, and a backslash becomes \x5C so that it cannot be taken for the start of an
    // escape.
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

/// Where the listing parts from the literal one, if it applies; empty when they agree.
std::string compareWithLiteralListing(const Document &document, std::vector<std::string> lines,
                                      const Failure *failure) {
    if (!literalListingApplies(document))
        return {};
    // Without a failure both texts stay empty, which is also what run() leaves when the literal
    // listing finishes.
    Listed real{std::move(lines), {}, {}};
    if (failure != nullptr) {
        real.failureKind = failure->kind();
        real.failureMessage = failure->what();
    }
    const Listed literal =
        run([&](std::vector<std::string> &out) { listLiterally(document, out); });
    if (real == literal)
        return {};
    // Counts the common leading lines. If only the failures differ, `same` reaches the end of both
    // listings and each side is shown as "(end)".
    std::size_t same = 0;
    while (same < real.lines.size() && same < literal.lines.size() &&
           real.lines[same] == literal.lines[same])
        ++same;
    const auto lineAt = [&](const Listed &listed) {
        return same < listed.lines.size() ? escaped(listed.lines[same]) : std::string("(end)");
    };
    return "the listing parts from the literal one at line " + std::to_string(same + 1) + ": " +
           lineAt(real) + " against " + lineAt(literal) + "; failures " + real.failureKind + " " +
           escaped(real.failureMessage) + " against " + literal.failureKind + " " +
           escaped(literal.failureMessage);
}

/// Checks --check and --nets on a document the map has opened: the same reading with places,
/// problems with places in document order, an error wherever the map fails, and a net
/// cross-reference that fails exactly as the map does. `mapFailure` is the map's failure, if any.
std::string checkOtherModes(std::string_view bytes, const Document &plain,
                            const Failure *mapFailure) {
    std::optional<Document> document;
    try {
        document = Document::parse(bytes, Document::Reading::Places);
    } catch (const Failure &failure) {
        // Skipped elements count towards the entity limit only when read with places.
        if (std::string_view(failure.what()).starts_with("Maximum entity amplification"))
            return {};
        return "reading with places fails where the map's reading does not: " +
               escaped(failure.what());
    }
    if (document->gateCount() != plain.gateCount() ||
        document->childCount(document->root()) != plain.childCount(plain.root()))
        return "reading with places gives another model";
    SourcePlace previous{1, 1};
    // Compares the line first and the column second, so (2, 1) comes after (1, 9). Equal places
    // pass, and a zero line or column, meaning no place, does not.
    const auto inOrder = [&](SourcePlace place) {
        const bool ordered =
            place.line > 0 && place.column > 0 &&
            std::pair(place.line, place.column) >= std::pair(previous.line, previous.column);
        previous = place;
        return ordered;
    };
    const Node root = document->root();
    // Visits a root child, then its pins, then the next root child. That is document order, so
    // `previous` carries over from the last pin to the next child.
    for (std::size_t i = 0, count = document->childCount(root); i < count; ++i) {
        const Node child = document->child(root, i);
        if (!inOrder(document->place(child)))
            return "place of root child " + std::to_string(i) + " out of order";
        for (std::size_t p = 0, pins = document->childCount(child); p < pins; ++p)
            if (!inOrder(document->place(document->child(child, p))))
                return "place of a pin of root child " + std::to_string(i) + " out of order";
    }
    const auto problems = checkNetwork(*document);
    bool mapErrorFound = false;
    for (const Problem &problem : problems) {
        if (problem.place.line == 0 || problem.place.column == 0)
            return "problem without a place: " + escaped(problem.text);
        // Only these two codes are matched against the map's failure. An error of another code,
        // such as a loop, may stand in a document that the map lists to the end.
        if (problem.severity == Problem::Severity::Error)
            mapErrorFound |=
                problem.code == problemCode::missingAttribute || problem.code == problemCode::badY;
    }
    if (mapFailure != nullptr && !mapErrorFound)
        return "the map fails but --check finds no missing attribute or bad y";
    if (mapFailure == nullptr && mapErrorFound)
        return "--check finds an error the map does not fail on";

    LinesSink nets;
    try {
        // Works on the document read without places, the one that the map listed, so that the two
        // failures can be compared by kind and message.
        writeNetCrossReference(plain, nets);
    } catch (const Failure &failure) {
        if (mapFailure == nullptr)
            return "--nets fails where the map does not: " + escaped(failure.what());
        if (failure.kind() != mapFailure->kind() ||
            std::string_view(failure.what()) != mapFailure->what())
            return "--nets fails otherwise than the map: " + escaped(failure.what());
        // The cross-reference is all or nothing: a failure has to come before its first line,
        // unlike the listing, which may stop halfway.
        if (!nets.lines.empty())
            return "--nets printed lines before failing";
        return {};
    }
    if (mapFailure != nullptr)
        return "--nets does not fail where the map does";
    // Hands each root child and each pin to netOf() for the sake of the final count alone, which
    // must equal the number of lines printed.
    NetNumbers numbers;
    for (std::size_t i = 0, count = plain.childCount(plain.root()); i < count; ++i) {
        const Node child = plain.child(plain.root(), i);
        numbers.netOf(plain, child);
        for (std::size_t p = 0, pins = plain.childCount(child); p < pins; ++p)
            numbers.netOf(plain, plain.child(child, p));
    }
    if (nets.lines.size() != numbers.count())
        return "--nets prints " + std::to_string(nets.lines.size()) + " lines for " +
               std::to_string(numbers.count()) + " nets";
    // Two tabs separate three fields, and a line feed inside a line would break it into two
    // records.
    for (const std::string &line : nets.lines)
        if (std::count(line.begin(), line.end(), '\t') != 2 || line.find('\n') != std::string::npos)
            return "--nets line not of three fields: " + escaped(line);
    return {};
}

/// What a converted document must be: every net with an id of its own (distinct names in the
/// source stay distinct), and a network in which `quendral-map --check` finds no error but loops
/// through flip-flops.
std::string checkConvertedDocument(const convert::Network &network, const std::string &text) {
    std::set<std::string_view> ids;
    for (convert::NetId net = 0; net < network.netCount(); ++net) {
        if (!network.hasName(net))
            return "a net without a name";
        // insert() reports false in `second` when the name is already in the set, which is how a
        // shared id shows.
        if (!ids.insert(network.name(net)).second)
            return "two nets share the id " + escaped(network.name(net));
    }
    // One sequential gate anywhere is enough to allow loop errors in the whole document; without
    // one, a loop is reported like other errors. Warnings are passed over.
    bool sequential = false;
    for (convert::GateId g = 0; g < network.gateCount(); ++g)
        sequential = sequential || network.isSequential(g);
    for (const Problem &problem : checkNetwork(Document::parse(text, Document::Reading::Places)))
        if (problem.severity == Problem::Severity::Error &&
            !(sequential && problem.code == problemCode::combinationalLoop))
            return "--check finds in the document: " + escaped(problem.text) + " [" +
                   std::string(problem.code) + "]";
    return {};
}

} // namespace

// The outcome says how far the input got, and `problem` stays empty as long as that end is a
// permitted one. An input that does not open is therefore no finding by itself, only a wrong kind
// of failure or a malformed message is.
Result openAndList(std::string_view bytes) {
    std::optional<Document> document;
    try {
        document = Document::parse(bytes);
    } catch (const Failure &failure) {
        if (failure.kind() != "EDOMParseError" && failure.kind() != "EOleException")
            return {Outcome::NotOpened, std::string(failure.kind()) + " while opening"};
        if (failure.kind() == "EDOMParseError" && !isParseMessage(failure.what()))
            return {Outcome::NotOpened, "malformed parse message " + escaped(failure.what())};
        return {Outcome::NotOpened, {}};
    }
    // Declared outside the try block because the handler still needs the lines listed before the
    // failure.
    LinesSink sink;
    try {
        listNetwork(*document, sink);
    } catch (const Failure &failure) {
        // The comparisons come before the checks of kind and message, so a difference from the
        // literal listing is reported first.
        if (auto problem = compareWithLiteralListing(*document, sink.lines, &failure);
            !problem.empty())
            return {Outcome::ListingFailed, std::move(problem)};
        if (auto problem = checkOtherModes(bytes, *document, &failure); !problem.empty())
            return {Outcome::ListingFailed, std::move(problem)};
        const std::string_view message = failure.what();
        if (failure.kind() == "EVariantError") {
            if (message != "Invalid variant type conversion")
                return {Outcome::ListingFailed, "EVariantError says " + escaped(message)};
        } else if (failure.kind() == "EConvertError") {
            if (!message.starts_with("'") || !message.ends_with("' is not a valid integer value"))
                return {Outcome::ListingFailed, "EConvertError says " + escaped(message)};
            // Texts are converted only to compare two gates, so a lone gate with `y` of "abc" must
            // list without a conversion failure.
            if (document->gateCount() < 2)
                return {Outcome::ListingFailed, "EConvertError with fewer than two gates"};
        } else {
            return {Outcome::ListingFailed, std::string(failure.kind()) + " while listing"};
        }
        return {Outcome::ListingFailed, {}};
    }
    if (auto problem = compareWithLiteralListing(*document, sink.lines, nullptr); !problem.empty())
        return {Outcome::Listed, std::move(problem)};
    return {Outcome::Listed, checkOtherModes(bytes, *document, nullptr)};
}

// Skips leading spaces, but no other white space, then tries the hexadecimal form before the
// decimal one. A sign belongs to the decimal form only: "-$10" has no prefix at its start, loses
// its minus sign and is then refused at '$'.
std::optional<std::int32_t> modelStrToInt(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::string_view rest = text.substr(at);

    // Hexadecimal: a prefix, then hex digits; the longer prefix "0x" wins over the digit 0.
    std::size_t prefix = 0;
    // "0x" alone takes this branch too and is refused for want of digits instead of being read as
    // 0 with a rest. "x1F" has a prefix of 1 and gives 1 * 16 + 15 = 31.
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
            // The limit is tested after every digit, so `value` is at most 0xFFFFFFFF before the
            // next multiplication and cannot overflow 64 bits however long the text is. Leading
            // zeros cost nothing: "$000000000001" is 1.
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Two's complement by arithmetic, not by a cast: values from 2^31 on are value - 2^32.
        const auto wide = static_cast<std::int64_t>(value);
        // For "$FFFFFFFF" this is 4294967295 - 4294967296 = -1, and "$7FFFFFFF" stays 2147483647.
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
        // Lets 2147483648 through because "-2147483648" is valid; the range check after the loop
        // refuses the same digits without the minus sign. Stopping here also keeps the 64-bit
        // product from overflowing on long texts.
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
    // Compares optionals, so two refusals agree and a refusal never equals a number.
    if (got != expected)
        return "tryStrToInt(" + escaped(text) + ") gives " + show(got) + ", the model " +
               show(expected);
    // The throwing form is checked separately: it must return the model's value, or throw
    // EConvertError exactly where the model has none.
    try {
        const std::int32_t value = StrToInt(text);
        if (!expected || value != *expected)
            return "StrToInt(" + escaped(text) + ") gives " + std::to_string(value) +
                   ", the model " + show(expected);
    } catch (const EConvertError &failure) {
        if (expected)
            return "StrToInt(" + escaped(text) + ") fails, the model gives " + show(expected);
        // what() is a C string: a text with a NUL byte (never in a document) shows up to it.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        if (failure.what() != std::string_view(message.c_str()))
            return "StrToInt(" + escaped(text) + ") says " + escaped(failure.what());
    }
    return {};
}

namespace {
// Declared ahead because checkRead() calls it before its definition; both unnamed namespaces are
// the same one within this source, so they name one function.
std::string checkConverted(const convert::Network *network);
} // namespace

// A NetlistError is an accepted answer to bad input provided it gives a reason. Other exceptions
// are not caught here and reach the caller.
std::string checkRead(std::istream &in, convert::Format format,
                      const convert::VerilogOptions &verilog) {
    std::optional<convert::Network> network;
    try {
        network = convert::readNetwork(in, format, {}, verilog);
    } catch (const convert::NetlistError &error) {
        return std::string_view(error.what()).empty() ? "a refusal without a reason" : "";
    }
    return checkConverted(&*network);
}

std::string checkNetlist(std::string_view bytes) {
    if (bytes.empty())
        return {};
    static constexpr convert::Format formats[] = {convert::Format::Bench, convert::Format::Aag,
                                                  convert::Format::Aig, convert::Format::Blif,
                                                  convert::Format::Json};
    // The first byte picks the format and the rest is the netlist: 'a' is 97, and 97 % 5 = 2
    // selects Aig. The cast keeps the index from being negative, and the 5 must equal the number
    // of entries in `formats`.
    const convert::Format format = formats[static_cast<unsigned char>(bytes[0]) % 5];
    const std::string text(bytes.substr(1));
    // Binary AIGER declares its inputs without a byte for each: keep the network small.
    if (format == convert::Format::Aig) {
        // Reads the first line only; `variables` is there just to get to the second number. A
        // header that does not yield both numbers is left to the reader to judge, while "aig
        // 200000 200000 0 0 0" ends here without a finding.
        std::istringstream header(text.substr(0, text.find('\n')));
        std::string magic;
        std::uint64_t variables = 0, inputs = 0;
        if (header >> magic >> variables >> inputs && inputs > 100000)
            return {};
    }
    std::istringstream in(text);
    return checkRead(in, format, {});
}

namespace {

/// The checks of checkNetlist on a read network.
std::string checkConverted(const convert::Network *network) {
    // Becomes true once a mode has given positions. Level has to run first: if it succeeds, Order
    // has no ground left to refuse, whereas a refusal by Level says nothing about Order.
    bool levelsFit = false;
    for (const convert::YMode mode : {convert::YMode::Level, convert::YMode::Order}) {
        std::vector<std::int32_t> y;
        try {
            y = network->positions(mode);
        } catch (const convert::NetlistError &error) {
            // A loop is refused either way; levels beyond 32 bits only with --y level.
            if (mode == convert::YMode::Order && levelsFit)
                return std::string("--y order refused where --y level was not: ") + error.what();
            continue;
        }
        levelsFit = true;
        // A set drops duplicates, so {0, 1, 1} leaves 2 values against 3 and is reported.
        if (std::set<std::int32_t>(y.begin(), y.end()).size() != y.size() ||
            std::any_of(y.begin(), y.end(), [](std::int32_t value) { return value < 0; }))
            return "y not distinct or negative";
        std::ostringstream document;
        const auto written = convert::writeDocument(*network, y, document);
        std::size_t gates = 0;
        class Counter final : public LineSink {
        public:
            explicit Counter(std::size_t &gates) : gates_(gates) {}
            void appendLine(std::string_view line) override {
                // Adds 1 for a gate's heading, where only digits stand before the marker: in "12.
                // gate;  typ: and" both searches give 2. A pin line whose id happens to contain
                // the marker begins with spaces, so its first non-digit is at 0 and it is not
                // counted.
                gates_ += line.find(". gate;  typ: ") != std::string_view::npos &&
                          line.find_first_not_of("0123456789") == line.find(". gate;  typ: ");
            }

        private:
            std::size_t &gates_;
        } counter(gates);
        try {
            // Reads back the text just written, so the writer, the parser and the listing are
            // checked together.
            listNetwork(Document::parse(document.str()), counter);
        } catch (const Failure &failure) {
            return "the document does not list: " + std::string(failure.kind()) + " " +
                   escaped(failure.what());
        }
        if (auto problem = checkConvertedDocument(*network, document.str()); !problem.empty())
            return problem;
        if (gates != written.gates)
            return "listed " + std::to_string(gates) + " of " + std::to_string(written.gates) +
                   " gates";
    }
    return {};
}

} // namespace

// The whole input is Verilog source here; no byte is set aside to choose a format.
std::string checkVerilog(std::string_view bytes) {
    std::istringstream in{std::string(bytes)};
    return checkRead(in, convert::Format::Verilog, {});
}

namespace {

/// A name as a Verilog identifier: escaped unless it is a simple one.
std::string verilogName(const std::string &name) {
    const bool simple = !name.empty() &&
                        (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_') &&
                        std::all_of(name.begin(), name.end(),
                                    [](unsigned char c) { return std::isalnum(c) || c == '_'; });
    // An escaped identifier starts with a backslash and runs up to white space, so the trailing
    // space is part of the syntax: a[0] becomes "\a[0] ".
    return simple ? name : "\\" + name + " ";
}

// True also for an empty name and for control characters: such names cannot be written by
// verilogName() as one identifier.
bool hasSpace(const std::string &name) {
    return name.empty() || std::any_of(name.begin(), name.end(),
                                       [](unsigned char c) { return std::isspace(c) || c < 0x20; });
}

/// A netlist of one instance of `cell`, every pin on a port of its own.
std::string oneInstance(const std::string &name, const convert::Cell &cell) {
    // A cell INV with input A on pin 0 and output Y on pin 1 gives "module top(input p0, output
    // p1);", then "INV u(.A({p0}), .Y({p1}));" and "endmodule". Pins are numbered across all
    // ports, inputs first, so a pin below cell.inputs is an input.
    std::string ports, body;
    for (std::size_t p = 0; p < cell.ports.size(); ++p) {
        const auto &port = cell.ports[p];
        std::string bits;
        for (const std::uint32_t pin : port.pins) {
            const std::string net = "p" + std::to_string(pin);
            ports += (ports.empty() ? "" : ", ") +
                     std::string(pin < cell.inputs ? "input " : "output ") + net;
            bits += (bits.empty() ? "" : ", ") + net;
        }
        body += (body.empty() ? "" : ", ") + std::string(".") + verilogName(port.name) + "({" +
                bits + "})";
    }
    return "module top(" + ports + ");\n  " + verilogName(name) + " u(" + body + ");\nendmodule\n";
}

} // namespace

std::string checkLiberty(std::string_view bytes) {
    // Shared ownership lets the options of each trial below refer to this one library without
    // copying it.
    auto library = std::make_shared<convert::CellLibrary>();
    try {
        convert::readLibertyText(bytes, "lib", *library);
    } catch (const convert::LibraryError &error) {
        // The prefix is the source name handed to readLibertyText() above, so the two must be
        // changed together.
        return std::string_view(error.what()).starts_with("lib:") ? ""
                                                                  : "a refusal without its place";
    }
    std::size_t tried = 0;
    for (const auto &[name, cell] : *library) {
        try {
            // Parsing the type text and printing it again must give the same characters, not
            // merely an equivalent type.
            if (convert::printCellType(convert::parseCellType(cell.type)) != cell.type)
                return "the type text does not read back alike: " + cell.type;
        } catch (const convert::CellTypeError &error) {
            return "the type text does not read back: " + cell.type + ": " + error.what();
        }
        if (cell.pinNames.size() != cell.inputs + cell.outputs)
            return "pins and pin names disagree in cell " + name;
        // Cells with names that Verilog cannot carry skip the trial instance, but their type text
        // and pin count have been checked by now.
        if (hasSpace(name) || std::any_of(cell.ports.begin(), cell.ports.end(),
                                          [](const auto &port) { return hasSpace(port.name); }))
            continue;
        // Limits the work on large libraries to 20 trial instances. The next suitable cell ends
        // the loop, so the cells after it are not checked at all.
        if (++tried > 20)
            break;
        convert::VerilogOptions options;
        options.library = library;
        std::istringstream in(oneInstance(name, cell));
        if (auto problem = checkRead(in, convert::Format::Verilog, options); !problem.empty())
            return "cell " + name + ": " + problem;
    }
    return {};
}

} // namespace quendral::fuzz

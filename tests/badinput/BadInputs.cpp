#include "BadInputs.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace quendral::badinput {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t MiB = std::size_t{1} << 20;

fs::path write(const fs::path &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write fixture " + path.string());
    return path;
}

/// A fixture that is one document; its bytes are made only when the fixture is.
auto document(std::string name, std::function<std::string()> bytes) {
    return [name = std::move(name), bytes = std::move(bytes)](const fs::path &folder) {
        return write(folder / name, bytes());
    };
}

auto document(std::string name, std::string bytes) {
    return document(std::move(name), [bytes = std::move(bytes)] { return bytes; });
}

const std::string example = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<network>\n"
                            "  <input id=\"A\"/>\n"
                            "  <input id=\"B\"/>\n"
                            "  <gate y=\"20\" type=\"AND\">\n"
                            "    <input id=\"A\"/>\n"
                            "    <input id=\"B\"/>\n"
                            "    <output id=\"C\"/>\n"
                            "  </gate>\n"
                            "  <gate y=\"10\" type=\"NOT\">\n"
                            "    <input id=\"C\"/>\n"
                            "    <output id=\"D\"/>\n"
                            "  </gate>\n"
                            "  <output id=\"D\"/>\n"
                            "</network>\n";

/// The example cut off inside its second gate.
std::string truncated() {
    return example.substr(0, example.find("<output id=\"D\"/>\n  </gate>"));
}

/// Bytes without any structure, the same on every run.
std::string garbage() {
    std::string bytes(4096, '\0');
    std::uint32_t state = 0x9E3779B9u;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u; // a fixed linear congruential sequence
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

/// Ten levels of ten references each: a billion "lol"s when fully expanded.
std::string entityBomb() {
    std::string bytes = "<?xml version=\"1.0\"?>\n<!DOCTYPE network [\n  <!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        bytes += "  <!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            bytes += "&lol" + std::to_string(level - 1) + ";";
        bytes += "\">\n";
    }
    bytes += "]>\n<network><input id=\"&lol9;\"/></network>\n";
    return bytes;
}

/// One entity named many times: each reference stays under the parser's own limits, but the
/// document multiplies into far more than its size, in attribute texts or in gates.
std::string entityNamedManyTimes(const std::string &entity, const std::string &reference) {
    std::string bytes = "<!DOCTYPE network [<!ENTITY e \"" + entity + "\">]>\n<network>";
    for (int i = 0; i < 20000; ++i)
        bytes += reference;
    return bytes + "</network>\n";
}

std::string textAmplification() {
    return entityNamedManyTimes(std::string(10000, 'x'), "<input id=\"&e;\"/>");
}

std::string gateAmplification() {
    std::string gates;
    for (int i = 0; i < 300; ++i)
        gates += "<gate y='1' type='t'><input id='a'/></gate>";
    return entityNamedManyTimes(gates, "&e;");
}

const std::string secretText = "QUENDRAL-SECRET-7f3a9c";

/// A document whose only input's id refers to an external entity naming a local file.
fs::path externalEntityInAttribute(const fs::path &folder) {
    const fs::path secret = write(folder / "secret.txt", secretText + "\n");
    return write(
        folder / "external-entity-in-attribute.xml",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE network [\n  <!ENTITY secret SYSTEM \"file://" +
            secret.string() + "\">\n]>\n<network><input id=\"&secret;\"/></network>\n");
}

/// A document whose content is an external entity naming a local file; were the file read, its
/// input would show in the map.
fs::path externalEntity(const fs::path &folder) {
    const fs::path secret = write(folder / "secret.xml", "<input id=\"" + secretText + "\"/>\n");
    return write(
        folder / "external-entity.xml",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE network [\n  <!ENTITY secret SYSTEM \"file://" +
            secret.string() + "\">\n]>\n<network>&secret;<input id=\"A\"/></network>\n");
}

std::string deepNesting() {
    constexpr int depth = 100000;
    std::string bytes = "<network>";
    for (int i = 0; i < depth; ++i)
        bytes += "<gate y=\"1\" type=\"T\">";
    for (int i = 0; i < depth; ++i)
        bytes += "</gate>";
    return bytes + "</network>\n";
}

/// An input whose id is 100 MiB long, written piece by piece.
fs::path hugeAttribute(const fs::path &folder) {
    const fs::path path = folder / "huge-attribute.xml";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<network>\n<input id=\"";
    const std::string piece(MiB, 'A');
    for (int i = 0; i < 100; ++i)
        out << piece;
    out << "\"/>\n</network>\n";
    if (!out.flush())
        throw std::runtime_error("cannot write fixture " + path.string());
    return path;
}

std::string longY() {
    return "<network>\n<input id=\"A\"/>\n<gate y=\"" + std::string(10000, '7') +
           "\" type=\"AND\"/>\n<gate y=\"1\" type=\"NOT\"/>\n</network>\n";
}

fs::path unreadable(const fs::path &folder) {
    const fs::path path = write(folder / "unreadable.xml", example);
    fs::permissions(path, fs::perms::none);
    return path;
}

/// A named pipe that nobody writes to: opening it must not wait for a writer.
fs::path namedPipe(const fs::path &folder) {
    const fs::path path = folder / "pipe.xml";
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make named pipe " + path.string());
    return path;
}

fs::path directory(const fs::path &folder) {
    const fs::path path = folder / "a-directory.xml";
    fs::create_directory(path);
    return path;
}

std::vector<BadInput> makeTable() {
    using std::string;
    const string line0 = "\r\nLine: 0\r\n";
    const string line1 = "\r\nLine: 1\r\n";
    const string noStartTag = "Start tag expected, '<' not found" + line1;
    const string any(anyText);
    const auto no = Outcome::NotOpened;
    // name, outcome, kind, message, match, listed, peak MiB, needs permissions, secret, fixture
    // One row per bad input reads better than one field per line.
    // clang-format off
    return {
        {"Empty", no, "EDOMParseError", "Document is empty" + line1, Match::Exact, {}, 16, false,
         {}, document("empty.xml", string())},
        {"NotXml", no, "EDOMParseError", noStartTag + "This is a gate network, honestly.",
         Match::Exact, {}, 16, false, {},
         document("not-xml.xml", "This is a gate network, honestly.\n")},
        {"Truncated", no, "EDOMParseError",
         "Premature end of data in tag gate line 10\r\nLine: 12\r\n    ", Match::Exact, {}, 16,
         false, {}, document("truncated.xml", truncated)},
        {"BinaryGarbage", no, "EDOMParseError", noStartTag + any, Match::Pattern, {}, 16, false, {},
         document("garbage.xml", garbage)},
        {"Directory", no, "EDOMParseError", "Cannot read \"{path}\": Is a directory" + line0,
         Match::Exact, {}, 16, false, {}, directory},
        {"Missing", no, "EDOMParseError",
         "Cannot open \"{path}\": No such file or directory" + line0, Match::Exact, {}, 16, false,
         {}, [](const fs::path &folder) { return folder / "missing.xml"; }},
        {"Unreadable", no, "EDOMParseError", "Cannot open \"{path}\": Permission denied" + line0,
         Match::Exact, {}, 16, true, {}, unreadable},
        {"NamedPipe", no, "EDOMParseError", "Document is empty" + line1, Match::Exact, {}, 16,
         false, {}, namedPipe},
        // libxml2 2.9 finds an entity reference loop, 2.15 the amplification it brings.
        {"EntityBomb", no, "EDOMParseError",
         any + "\r\nLine: 14\r\n<network><input id=\"&lol9;\"/></network>", Match::Pattern, {}, 16, false, {}, document("entity-bomb.xml", entityBomb)},
        {"EntityTextAmplification", no, "EDOMParseError",
         "Maximum entity amplification factor exceeded" + any + "\r\nLine: 2\r\n" + any,
         Match::Pattern, {}, 48, false, {},
         document("text-amplification.xml", textAmplification)},
        {"EntityGateAmplification", no, "EDOMParseError",
         "Maximum entity amplification factor exceeded" + any + "\r\nLine: 2\r\n" + any,
         Match::Pattern, {}, 48, false, {},
         document("gate-amplification.xml", gateAmplification)},
        // An external parsed entity is skipped, never fetched: the rest of the document lists.
        {"ExternalEntity", Outcome::Listed, {}, "input;  id: A\n\n", Match::Exact, {}, 16, false,
         secretText, externalEntity},
        {"ExternalEntityInAttribute", no, "EDOMParseError",
         "Attribute references external entity 'secret'\r\nLine: 5\r\n" + any, Match::Pattern, {}, 16,
         false, secretText, externalEntityInAttribute},
        {"DeepNesting", no, "EDOMParseError",
         "Excessive depth in document: " + any + " use XML_PARSE_HUGE option" + line1 + any,
         Match::Pattern, {},
         16, false, {}, document("deep.xml", deepNesting)},
        {"HugeAttribute", no, "EDOMParseError",
         any + "\r\nLine: 2\r\n<input id=\"" + string(29, 'A'), Match::Pattern, {}, 48, false, {}, hugeAttribute},
        {"InvalidUtf8", no, "EDOMParseError",
         any + line1 + "<network><input id=\"A\xEF\xBF\xBD(B\"/></network>", Match::Pattern, {}, 16, false, {},
         document("invalid-utf8.xml", "<network><input id=\"A\xC3\x28" "B\"/></network>\n")},
        // A UTF-16 byte-order mark before UTF-8 text: read as UTF-16, it is no markup at all.
        {"LyingByteOrderMark", no, "EDOMParseError", noStartTag + any, Match::Pattern, {}, 16, false, {},
         document("lying-bom.xml", "\xFF\xFE" + example)},
        {"UnknownEncoding", no, "EDOMParseError", "Unsupported encoding" + any +
         " x-quendral-unknown" + line1 + "<?xml version=\"1.0\" encoding=\"x-quendral", Match::Pattern, {}, 16, false, {},
         document("unknown-encoding.xml",
                  "<?xml version=\"1.0\" encoding=\"x-quendral-unknown\"?>\n<network/>\n")},
        {"NulByte", no, "EDOMParseError",
         any + line1 + "<network><input id=\"A\xEF\xBF\xBD" "B\"/></network>", Match::Pattern,
         {}, 16, false, {},
         document("nul-byte.xml", string("<network><input id=\"A") + '\0' + "B\"/></network>\n")},
        {"LongY", Outcome::ListingFailed, "EConvertError",
         "'" + string(10000, '7') + "' is not a valid integer value", Match::Exact,
         "input;  id: A\n\n", 16, false, {}, document("long-y.xml", longY)},
    };
    // clang-format on
}

} // namespace

const std::vector<BadInput> &badInputs() {
    static const std::vector<BadInput> table = makeTable();
    return table;
}

void PrintTo(const BadInput &input, std::ostream *out) {
    *out << input.name;
}

namespace {

std::string replaced(std::string text, std::string_view what, std::string_view with) {
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

/// Whether `text` is `pattern` with each anyText replaced by some text (possibly none).
bool matchesPattern(std::string_view text, std::string_view pattern) {
    const auto wildcard = pattern.find(anyText);
    if (wildcard == std::string_view::npos)
        return text == pattern;
    // The fixed start, then every later fixed piece at its first place, the last one at the end.
    if (!text.starts_with(pattern.substr(0, wildcard)))
        return false;
    text.remove_prefix(wildcard);
    pattern.remove_prefix(wildcard + anyText.size());
    for (;;) {
        const auto next = pattern.find(anyText);
        if (next == std::string_view::npos)
            return text.ends_with(pattern);
        const auto found = text.find(pattern.substr(0, next));
        if (found == std::string_view::npos)
            return false;
        text.remove_prefix(found + next);
        pattern.remove_prefix(next + anyText.size());
    }
}

} // namespace

std::string expectedMessage(const BadInput &input, const fs::path &path) {
    return replaced(input.message, "{path}", path.string());
}

bool messageMatches(const BadInput &input, const fs::path &path, std::string_view message,
                    std::string_view lineBreak) {
    const std::string expected = replaced(expectedMessage(input, path), "\r\n", lineBreak);
    return input.match == Match::Exact ? message == expected : matchesPattern(message, expected);
}

} // namespace quendral::badinput

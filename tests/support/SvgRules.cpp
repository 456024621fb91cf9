/*
 * Checks an SVG drawing of a gate network against the document it shows and lists every rule break
 * found. The text is streamed once: gate, port and net groups are compared with the document as
 * they open and close, while pins, segments, gate boxes and junction dots are collected as whole
 * hundredths. If the XML was well-formed, a second pass sorts this geometry and looks for broken
 * nets, wrong junction dots, shared stretches and wires through pins or gates. Both passes share
 * one table of net numbers and one list of breaks. A small command-line entry turns the list into
 * text and an exit status.
 */
#include "SvgRules.h"

#include <quendral/map/Failure.h>
#include <quendral/map/Listing.h>
#include <quendral/map/Nets.h>

#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <deque>
#include <fstream>
#include <numeric>
#include <optional>
#include <span>
#include <sstream>
#include <tuple>

namespace quendral::testing {
namespace {

using Coord = std::int64_t; ///< hundredths of a user unit, so that positions compare exactly
constexpr std::uint32_t noNet = NetNumbers::noNet;
constexpr std::string_view svgNamespace = "http://www.w3.org/2000/svg";

// ---- Numbers and path data -------------------------------------------------------------------

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// `-?D+(.D{1,2})?` in hundredths; nothing for any other text.
std::optional<Coord> parseCoord(std::string_view text) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    at += negative;
    Coord value = 0;
    const std::size_t digits = at;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        // Leading zeros count towards the twelve digits too. Twelve nines times 100 still fit
        // easily into 64 bits.
        if (at - digits == 12)
            return std::nullopt; // far beyond any drawing, and kept from overflowing
        value = value * 10 + (text[at] - '0');
    }
    if (at == digits)
        return std::nullopt;
    // Whole hundredths keep floating point out: for -1.5 the digits give 1, this line makes it
    // 100, the first decimal adds 5 times 10, and the sign is put on last, giving -150.
    value *= 100;
    if (at < text.size() && text[at] == '.') {
        const std::size_t decimals = ++at;
        // `scale` is 10 for the first decimal, 1 for the second and then 0, which ends the loop. A
        // third decimal is therefore left over and refused by the check for the end of the text.
        for (Coord scale = 10; at < text.size() && isDigit(text[at]) && scale > 0; ++at)
            value += (text[at] - '0') * scale, scale /= 10;
        if (at == decimals)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    return negative ? -value : value;
}

// Writes the shortest form that parseCoord() reads back: 1250 becomes 12.5, 1205 becomes 12.05 and
// 1200 becomes 12. The sign is written apart, because -50 / 100 is 0 and would lose it.
std::string formatCoord(Coord value) {
    std::string text = value < 0 ? "-" : "";
    const Coord magnitude = value < 0 ? -value : value;
    text += std::to_string(magnitude / 100);
    if (const Coord hundredths = magnitude % 100; hundredths != 0) {
        text += '.';
        text += static_cast<char>('0' + hundredths / 10);
        if (hundredths % 10 != 0)
            text += static_cast<char>('0' + hundredths % 10);
    }
    return text;
}

struct Point {
    Coord x = 0, y = 0;
    // Orders by x and then y. The sorts below rely on it to bring equal centres next to each
    // other.
    auto operator<=>(const Point &) const = default;
};

std::string formatPoint(Point point) {
    return "(" + formatCoord(point.x) + ", " + formatCoord(point.y) + ")";
}

/// Reads path data of absolute M, H, V and L commands, each followed by exactly its numbers.
class PathScanner {
public:
    explicit PathScanner(std::string_view text) : text_(text) {}

    /// Hands each drawn segment to `segment(from, to)` and returns what is wrong, if anything.
    template <class Segment> std::optional<std::string> scan(Segment &&segment) {
        // Stays empty until the first M, which is how a path that begins with another command is
        // found.
        std::optional<Point> current;
        bool drawn = false;
        for (skipSpace(); at_ < text_.size(); skipSpace()) {
            const char command = text_[at_++];
            // Each command needs its own letter. In L1 2 3 4 the 3 stands where a letter belongs
            // and is refused, as are lower-case letters, curves and Z.
            if (command != 'M' && command != 'H' && command != 'V' && command != 'L')
                return "path data has '" + std::string(1, command) + "' where M, H, V or L belongs";
            if (command != 'M' && !current)
                return std::string("path data does not start with M");
            // The next point starts as a copy of the current one, so H and V change one coordinate
            // and keep the other: M0 0H10V5 gives (0, 0) to (10, 0) and then (10, 0) to (10, 5).
            Point next = current.value_or(Point{});
            const bool ok = command == 'H'   ? number(next.x, true)
                            : command == 'V' ? number(next.y, true)
                                             : number(next.x, true) && number(next.y, false);
            if (!ok)
                return "path data has a malformed number after '" + std::string(1, command) + "'";
            // M only moves the pen, so a path made of nothing but moves ends with the complaint
            // that it draws no segment.
            if (command != 'M') {
                segment(*current, next);
                drawn = true;
            }
            current = next;
        }
        if (!drawn)
            return std::string("path data draws no segment");
        return std::nullopt;
    }

private:
    void skipSpace() {
        while (at_ < text_.size() && isSpace(text_[at_]))
            ++at_;
    }
    bool number(Coord &value, bool first) {
        skipSpace();
        // A comma is taken only between the two numbers of a point, not straight after the command
        // letter.
        if (!first && at_ < text_.size() && text_[at_] == ',') {
            ++at_;
            skipSpace();
        }
        const std::size_t start = at_;
        // Takes every character that could belong to a number, and parseCoord() judges the whole
        // piece. So 1-2 is one malformed number and not two; a space or a comma has to stand
        // between them.
        while (at_ < text_.size() &&
               (isDigit(text_[at_]) || text_[at_] == '.' || text_[at_] == '-'))
            ++at_;
        const auto parsed = parseCoord(text_.substr(start, at_ - start));
        if (parsed)
            value = *parsed;
        return parsed.has_value();
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

/// Numbers separated by white space, e.g. a `data-box`.
std::optional<std::vector<Coord>> parseCoords(std::string_view text) {
    std::vector<Coord> values;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
        // Empty or blank text gives an empty list and not a failure; the caller checks how many
        // numbers it got.
        if (at == text.size())
            return values;
        const std::size_t start = at;
        while (at < text.size() && !isSpace(text[at]))
            ++at;
        const auto value = parseCoord(text.substr(start, at - start));
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
}

// ---- The drawing's geometry ------------------------------------------------------------------

/// An axis-parallel segment of a net on the line `at` (y of a horizontal, x of a vertical),
/// from `from` to `to` along it (from ≤ to).
struct Segment {
    std::uint32_t net;
    Coord at, from, to;
    bool stub;
    // Holds references to the members, so a key must not outlive its segment. `stub` has no part
    // in the order.
    auto key() const { return std::tie(net, at, from, to); }
};

struct DrawnPin {
    Point centre;
    std::uint32_t net; ///< noNet for data-net=""
    // The gate's number, 0 for a gate group without a valid number, or portOwner combined with the
    // port's position in the document.
    std::uint32_t owner;
};

/// A gate's body, inside which no wire may run.
struct Box {
    Coord left, top, right, bottom;
};

struct JunctionDot {
    std::uint32_t net;
    Point centre;
    auto operator<=>(const JunctionDot &) const = default;
};

struct Drawing {
    std::vector<Segment> horizontal, vertical; ///< a segment of no length counts as horizontal
    std::vector<DrawnPin> pins;
    std::vector<Box> boxes;
    std::vector<JunctionDot> junctions;
};

/// The nets of the document, then any other ids the drawing names, numbered with the map's table.
class NetTable {
public:
    // Numbers the document's nets before the drawing is read, so that they fill the numbers below
    // documentCount_ and an id met first in the drawing comes after them. A gate gives the nets of
    // its pins, any other child of the root its own net.
    explicit NetTable(const Document &document) {
        const auto root = document.root();
        for (std::size_t i = 0, count = document.childCount(root); i < count; ++i) {
            const auto child = document.child(root, i);
            if (child.kind != Document::Kind::Gate)
                numbers_.netOf(document, child);
            for (std::size_t p = 0, pins = document.childCount(child); p < pins; ++p)
                numbers_.netOf(document, document.child(child, p));
        }
        documentCount_ = numbers_.count();
    }

    /// The number of the net `id` names; noNet for "".
    std::uint32_t number(std::string_view id) {
        // The table keeps views, so an id it has not seen is kept here; a deque never moves it.
        texts_.emplace_back(id);
        // An unchanged count means that the table knew the id or that it was empty. The table then
        // holds no view of the new text, which can go; otherwise the text has to stay as long as
        // the table does.
        const std::size_t before = numbers_.count();
        const auto net = numbers_.number(texts_.back());
        if (numbers_.count() == before)
            texts_.pop_back();
        return net;
    }
    bool inDocument(std::uint32_t net) const noexcept { return net < documentCount_; }
    std::size_t count() const noexcept { return numbers_.count(); }
    std::string where(std::uint32_t net) const {
        return net == noNet ? std::string("no net") : "net \"" + escapedId(numbers_.id(net)) + "\"";
    }

private:
    NetNumbers numbers_;
    std::deque<std::string> texts_;
    std::size_t documentCount_ = 0;
};

std::string inQuotes(std::string_view text) {
    return "\"" + escapedId(text, true) + "\"";
}

// ---- Reading the SVG -------------------------------------------------------------------------

/// What the document says about its gates and ports.
struct Expected {
    explicit Expected(const Document &document) {
        // One number for each gate, in the order of the document. The loop turns this round: if
        // the first gate has number 3, gateChild[2] gets its position. It relies on the numbers
        // being 1 to the number of gates, each used once.
        const auto numbers = gateNumbers(document);
        const auto root = document.root();
        gateChild.resize(numbers.size());
        for (std::size_t i = 0, gate = 0, count = document.childCount(root); i < count; ++i) {
            const auto child = document.child(root, i);
            if (child.kind == Document::Kind::Gate)
                gateChild[numbers[gate++] - 1] = static_cast<std::uint32_t>(i);
            else
                ports.push_back({child.kind == Document::Kind::Input ? "in" : "out",
                                 document.attribute(child, vocabulary::id).value_or("")});
        }
    }
    struct Port {
        // Views of literals and of the document's own text, so the document must outlive them.
        std::string_view dir, id;
    };
    /// For each gate number from 1, the gate's position among the root's children.
    std::vector<std::uint32_t> gateChild;
    std::vector<Port> ports;
};

/// A pin circle as read, before it is compared with the document.
struct PinCircle {
    std::string dir, net;
    // Empty when cx or cy was bad. The pin still counts when the pins are compared with the
    // document, but it is left out of the geometry.
    std::optional<Point> centre;
};

// Tells the end tag what to finish. Other is used for anything without work at its end, which
// includes a group that was refused.
enum class Role : std::uint8_t { Other, Gate, Port, Net, StubText };

/// Walks the SVG once with libxml2's streaming reader (no tree, no recursion), checks each
/// element against the document and collects the geometry.
class DrawingReader {
public:
    // gateSeen_ and portSeen_ take their sizes from expected_, which therefore has to stay
    // declared before them.
    DrawingReader(const Document &document, DrawingScope scope, NetTable &nets,
                  std::vector<SvgRuleBreak> &breaks)
        : document_(document), scope_(scope), expected_(document), nets_(nets), breaks_(breaks),
          gateSeen_(expected_.gateChild.size()), portSeen_(expected_.ports.size()) {}

    /// The drawing's geometry; nothing when the SVG is not well-formed.
    std::optional<Drawing> read(std::string_view svg);

private:
    static void onError(void *self, xmlErrorPtr error) {
        auto &reader = *static_cast<DrawingReader *>(self);
        // Only the first error is kept, since one fault in the XML can set off more. Warnings are
        // passed over.
        if (error && error->level >= XML_ERR_ERROR && reader.xmlError_.empty()) {
            std::string message = error->message ? error->message : "unknown error";
            while (!message.empty() && isSpace(message.back()))
                message.pop_back();
            reader.xmlError_ = message;
            reader.xmlErrorLine_ = error->line;
        }
    }

    void report(std::string_view rule, std::string where, std::string text) {
        breaks_.push_back({std::string(rule), std::move(where), std::move(text)});
    }
    void report(std::string_view rule, std::string text) { report(rule, here(), std::move(text)); }
    /// The group being read, or the line outside groups.
    std::string here() const {
        if (group_ != Role::Other)
            return groupWhere_;
        // libxml2 keeps an element's line in 16 bits; past them the parser's line is near.
        const long line = xmlGetLineNo(xmlTextReaderCurrentNode(reader_));
        return "line " + std::to_string(line > 0 && line < 65535
                                            ? line
                                            : xmlTextReaderGetParserLineNumber(reader_));
    }

    std::optional<std::string> attribute(const char *name) const {
        // libxml2 returns an allocated copy, freed once its text has been taken over. A missing
        // attribute gives nothing and an empty one gives an empty string, a difference that the
        // reports make use of.
        xmlChar *value =
            xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar *>(name));
        if (!value)
            return std::nullopt;
        std::string text(reinterpret_cast<const char *>(value));
        xmlFree(value);
        return text;
    }
    std::optional<Coord> coordAttribute(const char *name) {
        const auto text = attribute(name);
        const auto value = text ? parseCoord(*text) : std::nullopt;
        if (!value)
            report(svgRule::badAttribute, text ? std::string(name) + " " + inQuotes(*text) +
                                                     " is not a number with at most two decimals"
                                               : std::string("no ") + name + " attribute");
        return value;
    }
    std::optional<Point> centre() {
        const auto x = coordAttribute("cx"), y = coordAttribute("cy");
        // The radius is only checked; no rule uses its value. All three attributes are read before
        // the test below, so each bad one is reported.
        coordAttribute("r");
        if (!x || !y)
            return std::nullopt;
        return Point{*x, *y};
    }
    std::optional<Box> box();

    Role startElement();
    void endElement(Role role);
    Role startGroup(std::string_view kind);
    Role startNetChild(std::string_view name, std::string_view kind);
    void startGate();
    void startPort();
    void startNet();
    void readPin();
    void readPath(bool stub);
    void finishGate();
    void finishPort();
    void finishStubText();
    void reportMissing();

    const Document &document_;
    DrawingScope scope_;
    Expected expected_;
    NetTable &nets_;
    std::vector<SvgRuleBreak> &breaks_;
    xmlTextReaderPtr reader_ = nullptr;
    std::string xmlError_;
    int xmlErrorLine_ = 0;
    Drawing drawing_;

    std::vector<Role> open_; ///< the elements open around the one being read
    bool rootSeen_ = false;
    Role group_ = Role::Other; ///< the gate, port or net group being read
    // The size of open_ while a direct child of the group is being started. Comparing the two
    // tells children from deeper elements.
    std::size_t groupLevel_ = 0;
    std::string groupWhere_;

    std::vector<bool> gateSeen_, portSeen_, netSeen_;
    std::size_t nextInput_ = 0;    ///< the next network input a port may stand for
    std::size_t nextOutput_ = 0;   ///< the next network output a port may stand for
    std::uint32_t gateNumber_ = 0; ///< of the gate group being read, 0 when no gate of the map
    std::optional<Box> box_;
    std::string portDir_, portNet_;
    std::vector<PinCircle> pins_;
    std::uint32_t net_ = noNet;
    std::string netId_;
    // Set by a stub path and cleared by the next element in the group, so that only a text
    // following directly satisfies it.
    bool stubWaitsForText_ = false;
    bool inStubText_ = false;
    std::string stubText_;
};

std::optional<Drawing> DrawingReader::read(std::string_view svg) {
    // The libxml2 call below takes the length as an int, so a larger size would not survive the
    // cast.
    if (svg.size() > INT_MAX) {
        report(svgRule::wellFormed, "line 0", "the drawing is larger than 2 GiB");
        return std::nullopt;
    }
    // XML_PARSE_NONET keeps the parser from fetching anything over the network that the drawing
    // refers to.
    reader_ = xmlReaderForMemory(svg.data(), static_cast<int>(svg.size()), "drawing.svg", nullptr,
                                 XML_PARSE_NONET);
    if (!reader_)
        throw EOleException("The XML parser could not be created");
    xmlTextReaderSetStructuredErrorHandler(reader_, &DrawingReader::onError, this);
    int status;
    while ((status = xmlTextReaderRead(reader_)) == 1) {
        const int type = xmlTextReaderNodeType(reader_);
        if (type == XML_READER_TYPE_ELEMENT) {
            // The reader sends no end event for an element written as <g/>, so such an element is
            // ended at once and does not go onto open_. Without this its group would stay open.
            const bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
            const Role role = startElement();
            if (empty)
                endElement(role);
            else
                open_.push_back(role);
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            // Only elements that were pushed get an end event, so the last entry belongs to the
            // tag now closing.
            const Role role = open_.back();
            open_.pop_back();
            endElement(role);
        } else if (inStubText_ && (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                                   type == XML_READER_TYPE_WHITESPACE ||
                                   type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
            // One text can arrive in several nodes, for example around a CDATA section, so the
            // pieces are added up and compared at the end tag.
            if (const xmlChar *value = xmlTextReaderConstValue(reader_))
                stubText_ += reinterpret_cast<const char *>(value);
        }
    }
    // Has to be asked before the reader is freed, for the report below.
    const int lastLine = xmlTextReaderGetParserLineNumber(reader_);
    xmlFreeTextReader(reader_);
    reader_ = nullptr;
    // The read loop ends with 0 at the end of the text and with a negative status on an error.
    // Returning nothing also keeps the geometry pass from judging half a drawing, and gates not
    // reached are not reported as missing.
    if (status != 0 || !rootSeen_) {
        report(svgRule::wellFormed,
               "line " + std::to_string(xmlError_.empty() ? lastLine : xmlErrorLine_),
               xmlError_.empty() ? "the drawing is not well-formed XML" : xmlError_);
        return std::nullopt;
    }
    reportMissing();
    return std::move(drawing_);
}

Role DrawingReader::startElement() {
    const std::string_view name =
        reinterpret_cast<const char *>(xmlTextReaderConstLocalName(reader_));
    const xmlChar *uri = xmlTextReaderConstNamespaceUri(reader_);
    const bool svg = uri && reinterpret_cast<const char *>(uri) == svgNamespace;
    if (!rootSeen_) {
        rootSeen_ = true;
        if (!svg || name != "svg")
            report(svgRule::structure, "the root element is not an SVG <svg>");
        return Role::Other;
    }
    // An element of another namespace gets an empty class, so outside net groups it passes without
    // a report. Inside a net group it is reported as foreign.
    const std::string kind = svg ? attribute("class").value_or("") : "";
    // True only for direct children. If the root alone is open when a group starts, groupLevel_
    // becomes 2; the group is then pushed, and open_ has size 2 whenever one of its children
    // starts, but 3 or more for anything deeper.
    const bool inNet = group_ == Role::Net && open_.size() == groupLevel_;
    if (inNet)
        return startNetChild(svg ? name : std::string_view("element of another namespace"), kind);
    if (name == "g" && (kind == "gate" || kind == "port" || kind == "net"))
        return startGroup(kind);
    // A pin wrapped in a further element inside the gate fails this test and is reported as lying
    // outside.
    const bool inGateOrPort =
        (group_ == Role::Gate || group_ == Role::Port) && open_.size() == groupLevel_;
    if (name == "circle" && kind == "pin") {
        if (inGateOrPort)
            readPin();
        else
            report(svgRule::structure, "a pin circle outside a gate or port group");
    } else if ((name == "path" && (kind == "wire" || kind == "stub")) ||
               (name == "circle" && kind == "junction") || (name == "text" && kind == "stub")) {
        report(svgRule::structure,
               "a <" + std::string(name) + " class=\"" + kind + "\"> outside a net group");
    }
    return Role::Other;
}

Role DrawingReader::startGroup(std::string_view kind) {
    if (group_ != Role::Other) {
        report(svgRule::structure, "a " + std::string(kind) + " group inside another group");
        // Returning Other lets the inner group's end tag pass without closing the outer group,
        // whose state stays as it was.
        return Role::Other;
    }
    // Counts the group itself, which is pushed onto open_ only after this call returns.
    groupLevel_ = open_.size() + 1;
    if (kind == "gate")
        startGate();
    else if (kind == "port")
        startPort();
    else
        startNet();
    return group_;
}

Role DrawingReader::startNetChild(std::string_view name, std::string_view kind) {
    const bool stubText = name == "text" && kind == "stub";
    if (stubWaitsForText_ && !stubText)
        report(svgRule::stubText, "a stub without its text right after it");
    if (stubText && !stubWaitsForText_)
        report(svgRule::stubText, "a stub text that follows no stub");
    // Cleared for every child and set again only by a stub path, so a stub's text is looked for in
    // the very next element.
    stubWaitsForText_ = false;
    if (name == "path" && (kind == "wire" || kind == "stub")) {
        readPath(kind == "stub");
        stubWaitsForText_ = kind == "stub";
    } else if (name == "circle" && kind == "junction") {
        // A dot in a group without an id, or without a readable centre, cannot be compared with
        // any branch and is left out.
        if (const auto point = centre(); point && net_ != noNet)
            drawing_.junctions.push_back({net_, *point});
    } else if (stubText) {
        // The position of the text is only checked to be two numbers; where it stands is not
        // judged.
        coordAttribute("x");
        coordAttribute("y");
        inStubText_ = true;
        stubText_.clear();
        return Role::StubText;
    } else {
        report(svgRule::structure, "a <" + std::string(name) + "> in a net group");
    }
    return Role::Other;
}

void DrawingReader::endElement(Role role) {
    if (role == Role::StubText)
        finishStubText();
    // Elements inside a group have another role and return here, so that only the group's own end
    // tag finishes and closes it.
    if (role != Role::Gate && role != Role::Port && role != Role::Net)
        return;
    if (role == Role::Gate)
        finishGate();
    else if (role == Role::Port)
        finishPort();
    else if (stubWaitsForText_)
        report(svgRule::stubText, "a stub without its text right after it");
    group_ = Role::Other;
    groupLevel_ = 0;
}

// Turns position and size into edges: 10 20 30 40 gives left 10, top 20, right 40 and bottom 60. A
// width or height of zero is accepted, a negative one is not, so left ≤ right and top ≤ bottom
// hold for each box.
std::optional<Box> DrawingReader::box() {
    const auto text = attribute("data-box");
    const auto values = text ? parseCoords(*text) : std::nullopt;
    if (!values || values->size() != 4 || (*values)[2] < 0 || (*values)[3] < 0) {
        report(svgRule::badAttribute, text ? "data-box " + inQuotes(*text) + " is not X Y W H"
                                           : std::string("no data-box attribute"));
        return std::nullopt;
    }
    const auto &v = *values;
    return Box{v[0], v[1], v[0] + v[2], v[1] + v[3]};
}

void DrawingReader::startGate() {
    group_ = Role::Gate;
    pins_.clear();
    // Reset first, so that a gate with a bad data-gate is not compared with the document under the
    // number of the gate before it.
    gateNumber_ = 0;
    const auto number = attribute("data-gate");
    groupWhere_ = "gate " + (number ? escapedId(*number, true) : std::string("?"));
    const std::size_t gates = expected_.gateChild.size();
    // Covers overflow as well: from_chars leaves `value` unchanged when the number does not fit,
    // and 0 is then refused as below 1. Text such as 3x is refused because the end pointer stops
    // at the x.
    std::uint32_t value = 0;
    const char *end = number ? number->data() + number->size() : nullptr;
    if (!number || std::from_chars(number->data(), end, value).ptr != end || value < 1 ||
        value > gates) {
        report(svgRule::gateNumber, (number ? "data-gate " + inQuotes(*number) : "no data-gate") +
                                        " is no gate number of the map (1.." +
                                        std::to_string(gates) + ")");
    } else {
        gateNumber_ = value;
        // The second drawing of a gate is still checked in full, pins and box included.
        if (gateSeen_[value - 1])
            report(svgRule::duplicateGate, "the gate is drawn a second time");
        gateSeen_[value - 1] = true;
        const auto node = document_.child(document_.root(), expected_.gateChild[value - 1]);
        const auto expectedType = document_.attribute(node, vocabulary::type).value_or("");
        const auto type = attribute("data-type");
        if (!type)
            report(svgRule::gateType,
                   "no data-type; the document's type is " + inQuotes(expectedType));
        else if (*type != expectedType)
            report(svgRule::gateType, "data-type " + inQuotes(*type) + " is not the document's " +
                                          inQuotes(expectedType));
    }
    // Empty when data-box is missing or malformed, in which case finishGate() skips the place of
    // the pins.
    box_ = box();
    if (box_)
        drawing_.boxes.push_back(*box_);
}

void DrawingReader::startPort() {
    group_ = Role::Port;
    pins_.clear();
    portDir_ = attribute("data-dir").value_or("");
    const auto net = attribute("data-net");
    portNet_ = net.value_or("");
    groupWhere_ = "port " + inQuotes(portNet_);
    if (portDir_ != "in" && portDir_ != "out")
        report(svgRule::badAttribute, "data-dir " + inQuotes(portDir_) + " is neither in nor out");
    if (!net)
        report(svgRule::badAttribute, "no data-net attribute");
    // Only checked and then dropped: a port's box takes no part in the rule that wires stay out of
    // gates.
    box();
}

void DrawingReader::startNet() {
    group_ = Role::Net;
    stubWaitsForText_ = false;
    const auto id = attribute("data-net");
    netId_ = id.value_or("");
    groupWhere_ = "net " + inQuotes(netId_);
    // An id the document does not know is numbered too, so its wires still meet the checks against
    // the other nets.
    net_ = nets_.number(netId_);
    if (net_ == noNet) {
        report(svgRule::netGroup, "a net group without an id");
        return;
    }
    if (!nets_.inDocument(net_))
        report(svgRule::netGroup, "no net of the document has this id");
    // The table can have grown since the last group, by an unknown id here or on a pin, so the
    // flags are extended before they are indexed.
    netSeen_.resize(nets_.count());
    if (netSeen_[net_])
        report(svgRule::netGroup, "a second group of the net");
    netSeen_[net_] = true;
}

void DrawingReader::readPin() {
    PinCircle pin{attribute("data-dir").value_or(""), "", centre()};
    if (pin.dir != "in" && pin.dir != "out")
        report(svgRule::badAttribute,
               "pin data-dir " + inQuotes(pin.dir) + " is neither in nor out");
    if (const auto net = attribute("data-net"))
        pin.net = *net;
    else
        report(svgRule::badAttribute, "a pin without data-net");
    // Kept even after a report, since finishGate() compares the pins by position and a dropped one
    // would shift those after it.
    pins_.push_back(std::move(pin));
}

void DrawingReader::readPath(bool stub) {
    const auto d = attribute("d");
    if (!d) {
        report(svgRule::pathCommand, "a path without d");
        return;
    }
    PathScanner scanner(*d);
    // Runs once for each segment as it is scanned, so the segments before a malformed command have
    // already been collected when the fault is reported.
    const auto fault = scanner.scan([&](Point from, Point to) {
        if (from.x != to.x && from.y != to.y) {
            report(svgRule::diagonalSegment,
                   "a diagonal segment from " + formatPoint(from) + " to " + formatPoint(to));
        } else if (net_ != noNet) {
            // A segment of no length has equal y as well and counts as horizontal. The ends are
            // then put in order: a path going up from (5, 9) to (5, 2) is stored as the line x = 5
            // from 2 to 9.
            const bool horizontal = from.y == to.y;
            auto &segments = horizontal ? drawing_.horizontal : drawing_.vertical;
            const Coord a = horizontal ? from.x : from.y, b = horizontal ? to.x : to.y;
            segments.push_back(
                {net_, horizontal ? from.y : from.x, std::min(a, b), std::max(a, b), stub});
        }
    });
    if (fault)
        report(svgRule::pathCommand, *fault + ": " + inQuotes(*d));
}

void DrawingReader::finishStubText() {
    inStubText_ = false;
    // An exact comparison, so white space around the id is a break as well.
    if (stubText_ != netId_)
        report(svgRule::stubText,
               "stub text " + inQuotes(stubText_) + " is not the net's id " + inQuotes(netId_));
}

void DrawingReader::finishGate() {
    const std::uint32_t owner = gateNumber_;
    if (gateNumber_ != 0) {
        const auto node = document_.child(document_.root(), expected_.gateChild[gateNumber_ - 1]);
        const std::size_t count = document_.childCount(node);
        if (count != pins_.size())
            report(svgRule::gatePins, std::to_string(pins_.size()) +
                                          " pins where the document has " + std::to_string(count));
        // Compares as far as the shorter list goes; a difference in length has been reported
        // above.
        for (std::size_t i = 0; i < count && i < pins_.size(); ++i) {
            const auto pin = document_.child(node, i);
            const std::string_view dir = pin.kind == Document::Kind::InputPin ? "in" : "out";
            const auto id = document_.attribute(pin, vocabulary::id).value_or("");
            if (pins_[i].dir != dir || pins_[i].net != id) {
                report(svgRule::gatePins, "pin " + std::to_string(i + 1) + " is " + pins_[i].dir +
                                              " " + inQuotes(pins_[i].net) +
                                              " where the document has " + std::string(dir) + " " +
                                              inQuotes(id));
                // One pin too many or too few shifts all that follow, so only the first difference
                // is reported.
                break;
            }
        }
    }
    for (std::size_t i = 0; i < pins_.size(); ++i) {
        const auto &pin = pins_[i];
        if (!pin.centre)
            continue;
        const bool input = pin.dir == "in";
        // An input may lie on the left edge or outside it, an output on the right edge or outside
        // it. Any direction other than in is treated as an output here.
        if (box_ && (input ? pin.centre->x > box_->left : pin.centre->x < box_->right))
            report(svgRule::pinPlace, "pin " + std::to_string(i + 1) + " at " +
                                          formatPoint(*pin.centre) + " is not " +
                                          (input ? "left" : "right") + " of the box");
        drawing_.pins.push_back({*pin.centre, nets_.number(pin.net), owner});
    }
}

// The highest bit marks the owner of a pin as a port. Gate numbers have to stay below it, or their
// pins would be described as those of ports.
constexpr std::uint32_t portOwner = 0x80000000u;

void DrawingReader::finishPort() {
    // Seen from inside the network, an input port drives its net, so its pin points out, and an
    // output port's pin points in.
    const std::string_view pinDir = portDir_ == "in" ? "out" : "in";
    if (pins_.size() != 1)
        report(svgRule::port, "holds " + std::to_string(pins_.size()) + " pins instead of one");
    else if (pins_[0].dir != pinDir || pins_[0].net != portNet_)
        report(svgRule::port, "its pin is " + pins_[0].dir + " " + inQuotes(pins_[0].net) +
                                  " instead of " + std::string(pinDir) + " " + inQuotes(portNet_));
    // Inputs and outputs each follow the document's order, whatever stands between them.
    auto &ports = expected_.ports;
    // Two positions in one list, one for each direction, so inputs and outputs may be mixed in the
    // drawing but each kind has to keep its order.
    std::size_t &nextPort = portDir_ == "in" ? nextInput_ : nextOutput_;
    std::size_t match = nextPort;
    // Searches forward only. With inputs a, b and c drawn as a, c, b, the port c moves the
    // position past the end, and b is then reported. Ports passed over are no break here; in a
    // whole drawing reportMissing() names them.
    while (match < ports.size() && (ports[match].dir != portDir_ || ports[match].id != portNet_))
        ++match;
    if (match == ports.size()) {
        report(svgRule::port,
               std::string("no network ") + (portDir_ == "in" ? "input" : "output") +
                   " with this id follows the earlier ports of its kind in the document");
    } else {
        portSeen_[match] = true;
        nextPort = match + 1;
    }
    for (const auto &pin : pins_)
        if (pin.centre)
            drawing_.pins.push_back({*pin.centre, nets_.number(pin.net),
                                     portOwner | static_cast<std::uint32_t>(match)});
}

void DrawingReader::reportMissing() {
    // A cone shows only part of the network, so gates and ports may be absent from it.
    if (scope_ != DrawingScope::Whole)
        return;
    for (std::size_t i = 0; i < gateSeen_.size(); ++i)
        if (!gateSeen_[i])
            report(svgRule::missingGate, "gate " + std::to_string(i + 1), "the gate is not drawn");
    for (std::size_t i = 0; i < portSeen_.size(); ++i)
        if (!portSeen_[i])
            report(svgRule::missingPort, "port " + inQuotes(expected_.ports[i].id),
                   std::string("the network ") +
                       (expected_.ports[i].dir == "in" ? "input" : "output") + " has no port");
}

// ---- Checking the geometry -------------------------------------------------------------------

/// Sets joined by union-find with path halving: no recursion, near-constant time per step.
class UnionFind {
public:
    explicit UnionFind(std::size_t count) : parent_(count) {
        std::iota(parent_.begin(), parent_.end(), 0u);
    }
    std::uint32_t find(std::uint32_t element) {
        while (parent_[element] != element)
            element = parent_[element] = parent_[parent_[element]];
        return element;
    }
    // The smaller root stays the root, so a set is named by its smallest element. Joining two
    // elements of one set changes nothing.
    void join(std::uint32_t a, std::uint32_t b) {
        a = find(a), b = find(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::uint32_t> parent_;
};

/// The segments of one direction, sorted by net, line and start, asked which of a net's
/// segments hold a point. Touching segments of a net on one line form a run; all its segments
/// are joined, since each starts on an earlier one.
class LineIndex {
public:
    /// `segments` sorted by key(); their elements in `parts` start at `offset`.
    LineIndex(std::span<const Segment> segments, UnionFind &parts, std::uint32_t offset)
        : segments_(segments), reach_(segments.size()) {
        for (std::uint32_t i = 0; i < segments.size(); ++i) {
            const auto &s = segments[i];
            const bool sameLine =
                i > 0 && segments[i - 1].net == s.net && segments[i - 1].at == s.at;
            // The furthest end among all segments of the line so far, since a long early segment
            // can reach past later ones. For 0-9, 2-3 and 4-5 it is 9 three times.
            reach_[i] = sameLine ? std::max(reach_[i - 1], s.to) : s.to;
            // Equality counts, so segments that only touch form one run: 0-5, 5-8 and 10-12 give
            // the runs 0-8 and 10-12. Joining each segment with the first of its run is enough to
            // put the whole run into one set.
            if (sameLine && s.from <= runs_.back().to) {
                runs_.back().to = std::max(runs_.back().to, s.to);
                parts.join(offset + runs_.back().first, offset + i);
            } else {
                runs_.push_back({s.net, s.at, s.from, s.to, i});
            }
        }
    }

    /// A segment of the run of `net` on line `at` that holds `along`, if any.
    std::optional<std::uint32_t> segmentAt(std::uint32_t net, Coord at, Coord along) const {
        // Finds the first run that starts beyond `along`; the one before it is the only candidate,
        // because the runs of a net on one line do not touch. With the runs 0-8 and 10-12, 8 is
        // held by the first, while 9 finds that run too and is refused by its end.
        auto after = std::upper_bound(runs_.begin(), runs_.end(), std::tie(net, at, along),
                                      [](const auto &key, const Run &run) {
                                          return key < std::tie(run.net, run.at, run.from);
                                      });
        if (after == runs_.begin())
            return std::nullopt;
        const Run &run = *std::prev(after);
        if (run.net != net || run.at != at || run.to < along)
            return std::nullopt;
        // Any segment of the run will do for the caller, as the constructor has joined them all.
        return run.first;
    }

    /// Whether `along` lies strictly inside one of the segments of `net` on line `at`.
    bool inside(std::uint32_t net, Coord at, Coord along) const {
        // Everything before this position on the line starts strictly before `along`, so one look
        // at the reach tells whether any of it goes on past the point. For 0-5 and 5-8 the point 5
        // is not inside, as the reach is 5; for 0-6 and 5-8 it is.
        const auto first = std::lower_bound(
            segments_.begin(), segments_.end(), std::tie(net, at, along),
            [](const Segment &s, const auto &key) { return std::tie(s.net, s.at, s.from) < key; });
        if (first == segments_.begin())
            return false;
        const std::size_t last = static_cast<std::size_t>(first - segments_.begin()) - 1;
        return segments_[last].net == net && segments_[last].at == at && reach_[last] > along;
    }

private:
    struct Run {
        std::uint32_t net;
        Coord at, from, to;
        std::uint32_t first; ///< its first segment
    };
    std::span<const Segment> segments_;
    std::vector<Coord> reach_; ///< the furthest `to` on the line up to each segment
    std::vector<Run> runs_;
};

/// Open intervals of a line added and taken away, asked whether any meets a closed interval:
/// a segment tree over the coordinates, each with a slot of its own and one for the gap after it.
class OpenIntervals {
public:
    // `coordinates` must be sorted, without duplicates and not empty, since size_ - 1 is the last
    // slot. It must also hold each end used later. The size and the tree depend on coordinates_
    // being declared first.
    explicit OpenIntervals(std::vector<Coord> coordinates)
        : coordinates_(std::move(coordinates)), size_(2 * coordinates_.size()), top_(4 * size_),
          pending_(4 * size_) {}

    void add(Coord from, Coord to, int count) {
        // The slots next to the ends leave the end points out. With the coordinates 0, 10 and 20,
        // whose slots are 0, 2 and 4, the interval from 0 to 20 covers slots 1 to 3. An interval
        // of no length is skipped, as its first slot would lie after its last.
        if (from < to)
            add(1, 0, size_ - 1, slot(from) + 1, slot(to) - 1, count);
    }
    bool meets(Coord from, Coord to) const {
        // Here both ends count. Asking 10 to 20 looks at slots 2 to 4 and so misses an open
        // interval from 0 to 10, which covers only slot 1.
        return top(1, 0, size_ - 1, slot(from), slot(to)) > 0;
    }

private:
    std::size_t slot(Coord value) const {
        // Even slots are coordinates and odd ones the gaps after them. A value that is not in the
        // list would get the slot of the next larger one.
        return 2 * static_cast<std::size_t>(
                       std::lower_bound(coordinates_.begin(), coordinates_.end(), value) -
                       coordinates_.begin());
    }
    // Recursion as deep as the tree: about 2 log2(n) calls.
    void add(std::size_t node, std::size_t low, std::size_t high, std::size_t from, std::size_t to,
             int count) {
        if (to < low || high < from)
            return;
        // A count that covers a whole node stays there and is not handed down; both functions add
        // pending_ on the way back up. Taking an interval away therefore needs the same ends as
        // adding it, so that it reaches the same nodes.
        if (from <= low && high <= to) {
            top_[node] += count;
            pending_[node] += count;
            return;
        }
        const std::size_t middle = (low + high) / 2;
        add(2 * node, low, middle, from, to, count);
        add(2 * node + 1, middle + 1, high, from, to, count);
        top_[node] = pending_[node] + std::max(top_[2 * node], top_[2 * node + 1]);
    }
    int top(std::size_t node, std::size_t low, std::size_t high, std::size_t from,
            std::size_t to) const {
        if (to < low || high < from)
            return 0;
        if (from <= low && high <= to)
            return top_[node];
        const std::size_t middle = (low + high) / 2;
        return pending_[node] + std::max(top(2 * node, low, middle, from, to),
                                         top(2 * node + 1, middle + 1, high, from, to));
    }

    std::vector<Coord> coordinates_;
    std::size_t size_;
    std::vector<int> top_, pending_;
};

class GeometryCheck {
public:
    GeometryCheck(Drawing &drawing, const NetTable &nets, std::vector<SvgRuleBreak> &breaks)
        : drawing_(drawing), nets_(nets), breaks_(breaks) {}

    // The sort must come before checkNets(), whose indexes need the order of key(). Nothing later
    // reorders the segments, so their positions can serve as element numbers.
    void run() {
        auto byKey = [](const Segment &a, const Segment &b) { return a.key() < b.key(); };
        std::sort(drawing_.horizontal.begin(), drawing_.horizontal.end(), byKey);
        std::sort(drawing_.vertical.begin(), drawing_.vertical.end(), byKey);
        checkNets();
        checkSharedStretches(drawing_.horizontal, true);
        checkSharedStretches(drawing_.vertical, false);
        checkPinsOnSegments(drawing_.horizontal, true);
        checkPinsOnSegments(drawing_.vertical, false);
        checkBoxes(drawing_.horizontal, true);
        checkBoxes(drawing_.vertical, false);
    }

private:
    // Turns a line and a place on it back into x and y, for both directions.
    static Point pointOf(Coord at, Coord along, bool horizontal) {
        return horizontal ? Point{along, at} : Point{at, along};
    }
    void report(std::string_view rule, std::uint32_t net, std::string text) {
        breaks_.push_back({std::string(rule), nets_.where(net), std::move(text)});
    }
    std::string pinName(const DrawnPin &pin) const {
        if (pin.owner & portOwner)
            return "a port's pin";
        return "a pin of gate " + std::to_string(pin.owner);
    }

    void checkNets();
    void checkParts(UnionFind &parts);
    void checkJunctions(const LineIndex &horizontal, const LineIndex &vertical);
    void checkSharedStretches(const std::vector<Segment> &segments, bool horizontal);
    void checkPinsOnSegments(const std::vector<Segment> &segments, bool horizontal);
    void checkBoxes(const std::vector<Segment> &segments, bool horizontal);

    Drawing &drawing_;
    const NetTable &nets_;
    std::vector<SvgRuleBreak> &breaks_;
};

void GeometryCheck::checkNets() {
    const auto &h = drawing_.horizontal, &v = drawing_.vertical;
    // Elements of the union-find are numbered horizontals first, then verticals, then pins.
    // checkParts() counts through them in the same order, so the two must be changed together.
    const auto verticalOffset = static_cast<std::uint32_t>(h.size());
    const auto pinOffset = static_cast<std::uint32_t>(h.size() + v.size());
    UnionFind parts(h.size() + v.size() + drawing_.pins.size());
    // Building the indexes already joins the segments that touch along a line; the loops below add
    // the contacts between the two directions and with pins.
    const LineIndex horizontal(h, parts, 0), vertical(v, parts, verticalOffset);
    // Only ends are tested, against segments of the other direction. Both loops are needed because
    // at a T only one of the two segments ends. Where two wires of a net cross without either
    // ending there, they are not joined.
    for (std::uint32_t i = 0; i < h.size(); ++i)
        for (const Coord end : {h[i].from, h[i].to})
            if (const auto hit = vertical.segmentAt(h[i].net, end, h[i].at))
                parts.join(i, verticalOffset + *hit);
    for (std::uint32_t i = 0; i < v.size(); ++i)
        for (const Coord end : {v[i].from, v[i].to})
            if (const auto hit = horizontal.segmentAt(v[i].net, end, v[i].at))
                parts.join(verticalOffset + i, *hit);

    auto &pins = drawing_.pins;
    for (std::uint32_t i = 0; i < pins.size(); ++i) {
        const auto &pin = pins[i];
        if (pin.net == noNet)
            continue;
        // A pin may touch its net anywhere along a segment, not just at an end, and may join a
        // horizontal and a vertical at once.
        if (const auto hit = horizontal.segmentAt(pin.net, pin.centre.y, pin.centre.x))
            parts.join(pinOffset + i, *hit);
        if (const auto hit = vertical.segmentAt(pin.net, pin.centre.x, pin.centre.y))
            parts.join(pinOffset + i, verticalOffset + *hit);
    }
    std::vector<std::uint32_t> order(pins.size());
    std::iota(order.begin(), order.end(), 0u);
    // Sorting by centre and then net puts pins at one place side by side with equal nets together,
    // so comparing neighbours is enough.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(pins[a].centre, pins[a].net) < std::tie(pins[b].centre, pins[b].net);
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const auto &a = pins[order[k - 1]], &b = pins[order[k]];
        if (a.centre != b.centre)
            continue;
        // Pins without a net are not taken as connected with each other, so two of them on one
        // centre are reported too.
        if (a.net == b.net && a.net != noNet)
            parts.join(pinOffset + order[k - 1], pinOffset + order[k]);
        else
            report(svgRule::pinOnPin, b.net == noNet ? a.net : b.net,
                   pinName(a) + " and " + pinName(b) + " of different nets share the centre " +
                       formatPoint(a.centre));
    }
    checkParts(parts);
    checkJunctions(horizontal, vertical);
}

void GeometryCheck::checkParts(UnionFind &parts) {
    const auto &h = drawing_.horizontal, &v = drawing_.vertical;
    std::vector<bool> hasStub(h.size() + v.size() + drawing_.pins.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> netParts; // net, part
    std::uint32_t element = 0;
    for (const auto *segments : {&h, &v})
        for (const auto &segment : *segments) {
            // The counter moves on for every element. For pins it does so before the test for
            // noNet, so that the numbers keep matching those of checkNets().
            const auto part = parts.find(element++);
            netParts.emplace_back(segment.net, part);
            if (segment.stub)
                hasStub[part] = true;
        }
    for (const auto &pin : drawing_.pins) {
        const auto part = parts.find(element++);
        if (pin.net != noNet)
            netParts.emplace_back(pin.net, part);
    }
    // Leaves one entry for each part of a net, with the parts of one net next to each other.
    std::sort(netParts.begin(), netParts.end());
    netParts.erase(std::unique(netParts.begin(), netParts.end()), netParts.end());
    // A net in one piece passes with or without stubs. In several pieces each needs a stub, whose
    // text names the net: three parts of which one has none are reported as 3 parts, 1 of them
    // without a stub.
    for (std::size_t first = 0, last; first < netParts.size(); first = last) {
        std::size_t withoutStub = 0;
        for (last = first; last < netParts.size() && netParts[last].first == netParts[first].first;
             ++last)
            withoutStub += !hasStub[netParts[last].second];
        if (last - first > 1 && withoutStub > 0)
            report(svgRule::disconnected, netParts[first].first,
                   "the net falls into " + std::to_string(last - first) + " parts, " +
                       std::to_string(withoutStub) + " of them without a stub");
    }
}

void GeometryCheck::checkJunctions(const LineIndex &horizontal, const LineIndex &vertical) {
    // `ends` takes both ends of every segment, and `needed` the places where a dot belongs. They
    // are compared with the dots in both directions at the end.
    std::vector<JunctionDot> ends, needed;
    for (const bool isHorizontal : {true, false})
        for (const auto &s : isHorizontal ? drawing_.horizontal : drawing_.vertical)
            for (const Coord end : {s.from, s.to})
                ends.push_back({s.net, pointOf(s.at, end, isHorizontal)});
    // The first kind of branch: a segment ends in the middle of another of the same net, as in a T
    // drawn with one straight wire.
    for (const auto &end : ends)
        if (horizontal.inside(end.net, end.centre.y, end.centre.x) ||
            vertical.inside(end.net, end.centre.x, end.centre.y))
            needed.push_back(end);
    std::sort(ends.begin(), ends.end());
    for (std::size_t first = 0, last; first < ends.size(); first = last) {
        for (last = first; last < ends.size() && ends[last] == ends[first]; ++last) {
        }
        // The second kind: three or more ends meet at one point. Two ends are a corner or a
        // straight continuation and need no dot.
        if (last - first >= 3)
            needed.push_back(ends[first]);
    }
    // One place can be found by both rules or through several ends, so duplicates go before the
    // comparison.
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    auto &dots = drawing_.junctions;
    // binary_search needs `dots` and `needed` in the same order, by net and then centre. Including
    // the net means that a dot drawn in another net's group does not count.
    std::sort(dots.begin(), dots.end());
    for (const auto &point : needed)
        if (!std::binary_search(dots.begin(), dots.end(), point))
            report(svgRule::missingJunction, point.net,
                   "the net branches at " + formatPoint(point.centre) + " without a junction dot");
    for (const auto &dot : dots)
        if (!std::binary_search(needed.begin(), needed.end(), dot))
            report(svgRule::strayJunction, dot.net,
                   "a junction dot at " + formatPoint(dot.centre) +
                       " where the net does not branch");
}

void GeometryCheck::checkSharedStretches(const std::vector<Segment> &segments, bool horizontal) {
    std::vector<std::uint32_t> order(segments.size());
    std::iota(order.begin(), order.end(), 0u);
    // By line and start without regard to the net, unlike the order of key(), because here
    // different nets on a line have to be compared.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(segments[a].at, segments[a].from) <
               std::tie(segments[b].at, segments[b].from);
    });
    // Along each line: the furthest reach of any net, and of any net other than that one.
    struct Reach {
        Coord to;
        std::uint32_t net;
    };
    // Two reaches are enough, since a segment needs only the furthest one of some other net:
    // `first`, or `second` when `first` is its own. With A 0-10, B 4-6 and A 5-12, B is reported
    // against A from 4 to 6, and the second A against B from 5 to 6.
    std::optional<Reach> first, second;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto &s = segments[order[k]];
        // What was drawn on one line says nothing about the next.
        if (k == 0 || segments[order[k - 1]].at != s.at)
            first.reset(), second.reset();
        const auto &other = first && first->net != s.net ? first : second;
        // Strict comparisons, so nets that only touch at a point share no stretch, and a segment
        // of no length does not count.
        if (other && other->to > s.from && s.to > s.from)
            report(svgRule::sharedStretch, s.net,
                   "shares the stretch from " + formatPoint(pointOf(s.at, s.from, horizontal)) +
                       " to " + formatPoint(pointOf(s.at, std::min(other->to, s.to), horizontal)) +
                       " with " + nets_.where(other->net));
        // If the segment belongs to another net and goes further, the old `first` becomes the
        // furthest of the other nets. Keeping the two nets different is what makes the choice of
        // `other` above right.
        if (first && first->net == s.net)
            first->to = std::max(first->to, s.to);
        else if (!first || s.to > first->to)
            second = first, first = Reach{s.to, s.net};
        else if (!second || s.to > second->to)
            second = Reach{s.to, s.net};
    }
}

void GeometryCheck::checkPinsOnSegments(const std::vector<Segment> &segments, bool horizontal) {
    // Pins along lines of the segments' direction, each with the next pin on its line that
    // belongs to another net, so that one look tells whether a stretch holds a foreign pin.
    const auto &pins = drawing_.pins;
    auto lineOf = [&](const DrawnPin &pin) { return horizontal ? pin.centre.y : pin.centre.x; };
    auto alongOf = [&](const DrawnPin &pin) { return horizontal ? pin.centre.x : pin.centre.y; };
    std::vector<std::uint32_t> order(pins.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::pair(lineOf(pins[a]), alongOf(pins[a])) <
               std::pair(lineOf(pins[b]), alongOf(pins[b]));
    });
    constexpr std::size_t none = SIZE_MAX;
    std::vector<std::size_t> nextOther(order.size(), none);
    // Goes from the back, so the answer for the next pin is ready: with nets A, A and B on a line,
    // the second A points to B and the first takes over the same answer. The last pin of each line
    // keeps `none`.
    for (std::size_t k = order.size(); k-- > 1;) {
        const auto &pin = pins[order[k - 1]], &next = pins[order[k]];
        if (lineOf(pin) == lineOf(next))
            nextOther[k - 1] = pin.net != next.net ? k : nextOther[k];
    }
    for (const auto &s : segments) {
        // The first pin at or after the start of the segment. Both ends count, so a wire that
        // merely ends on another net's pin is reported.
        auto k = static_cast<std::size_t>(
            std::lower_bound(order.begin(), order.end(), std::pair(s.at, s.from),
                             [&](std::uint32_t pin, const std::pair<Coord, Coord> &key) {
                                 return std::pair(lineOf(pins[pin]), alongOf(pins[pin])) < key;
                             }) -
            order.begin());
        if (k == order.size() || lineOf(pins[order[k]]) != s.at || alongOf(pins[order[k]]) > s.to)
            continue;
        // The segment's own pin is no break, but a foreign one may follow it, so the search moves
        // to the next pin of another net.
        if (pins[order[k]].net == s.net)
            k = nextOther[k];
        // `none` has to be tested first, as it is no valid index. nextOther never leaves the line,
        // so only the place along it is compared. At most one pin is reported for each segment.
        if (k == none || alongOf(pins[order[k]]) > s.to)
            continue;
        const auto &pin = pins[order[k]];
        report(svgRule::throughPin, s.net,
               "a segment from " + formatPoint(pointOf(s.at, s.from, horizontal)) + " to " +
                   formatPoint(pointOf(s.at, s.to, horizontal)) + " meets " + pinName(pin) +
                   " at " + formatPoint(pin.centre) + " of " + nets_.where(pin.net));
    }
}

void GeometryCheck::checkBoxes(const std::vector<Segment> &segments, bool horizontal) {
    // Sweep across the lines: a box is open on the lines strictly between its edges, and there
    // covers the stretch strictly between its other two edges.
    struct Event {
        Coord at;
        int order; ///< at one line: boxes end, then segments are asked, then boxes begin
        std::uint32_t index;
    };
    std::vector<Event> events;
    std::vector<Coord> coordinates;
    for (std::uint32_t i = 0; i < drawing_.boxes.size(); ++i) {
        const auto &b = drawing_.boxes[i];
        const auto [lineFrom, lineTo] =
            horizontal ? std::pair(b.top, b.bottom) : std::pair(b.left, b.right);
        // A box without extent across the lines has no line strictly inside it. Its end event
        // would also sort before its start.
        if (lineFrom == lineTo)
            continue;
        events.push_back({lineTo, 0, i});
        events.push_back({lineFrom, 2, i});
        coordinates.push_back(horizontal ? b.left : b.top);
        coordinates.push_back(horizontal ? b.right : b.bottom);
    }
    // Without boxes there is nothing to enter, and OpenIntervals is never built from an empty
    // list.
    if (events.empty())
        return;
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
        events.push_back({segments[i].at, 1, i});
        // The segments' ends must be among the coordinates as well, because meets() looks them up.
        coordinates.push_back(segments[i].from);
        coordinates.push_back(segments[i].to);
    }
    // Sorted and without duplicates, as OpenIntervals requires.
    std::sort(coordinates.begin(), coordinates.end());
    coordinates.erase(std::unique(coordinates.begin(), coordinates.end()), coordinates.end());
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return std::tie(a.at, a.order) < std::tie(b.at, b.order);
    });
    OpenIntervals open(std::move(coordinates));
    for (const auto &event : events) {
        if (event.order == 1) {
            const auto &s = segments[event.index];
            // Running along an edge is allowed. For a box from 0 to 20 across and 0 to 10 down, a
            // horizontal at y = 0 is asked before the box opens and one at y = 10 after it closes.
            // At y = 5 a wire from 20 to 30 only touches the edge, while one from 15 to 30 is
            // reported.
            if (open.meets(s.from, s.to))
                report(svgRule::throughGate, s.net,
                       "a segment from " + formatPoint(pointOf(s.at, s.from, horizontal)) + " to " +
                           formatPoint(pointOf(s.at, s.to, horizontal)) + " enters a gate's box");
            continue;
        }
        const auto &b = drawing_.boxes[event.index];
        // The same ends are used when the box opens and when it closes, so the two counts cancel.
        const auto [from, to] =
            horizontal ? std::pair(b.left, b.right) : std::pair(b.top, b.bottom);
        open.add(from, to, event.order == 2 ? 1 : -1);
    }
}

} // namespace

std::vector<SvgRuleBreak> checkDrawing(const Document &document, std::string_view svgBytes,
                                       DrawingScope scope) {
    std::vector<SvgRuleBreak> breaks;
    // Made before the reader so that the document's nets get the lowest numbers, and used again by
    // the geometry pass to name nets in its reports.
    NetTable nets(document);
    DrawingReader reader(document, scope, nets, breaks);
    // Skipped when the SVG was not well-formed; the break reported by read() is then still
    // returned. Otherwise the breaks found while reading come before those of the geometry.
    if (auto drawing = reader.read(svgBytes))
        GeometryCheck(*drawing, nets, breaks).run();
    return breaks;
}

std::string formatBreak(const SvgRuleBreak &ruleBreak) {
    return ruleBreak.where + ": " + ruleBreak.text + " [" + ruleBreak.rule + "]";
}

// Returns 0 for a drawing without breaks, 1 when breaks were written to `out`, and 2 when the
// arguments or one of the files could not be used.
int runSvgRules(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err) {
    std::vector<std::string_view> files;
    DrawingScope scope = DrawingScope::Whole;
    for (const auto argument : arguments) {
        if (argument == "--cone")
            scope = DrawingScope::Cone;
        else
            files.push_back(argument);
    }
    // Anything but --cone counts as a file name, so a mistyped option usually ends here as a third
    // file.
    if (files.size() != 2) {
        err << "usage: svg-rules NETWORK.xml DRAWING.svg [--cone]\n";
        return 2;
    }
    try {
        const auto document = Document::open(std::filesystem::path(files[0]));
        std::ifstream in(std::filesystem::path(files[1]), std::ios::binary);
        std::ostringstream svg;
        // Inserting a buffer that yields no characters sets the stream's fail state, so an empty
        // drawing is reported as unreadable and not as malformed XML.
        if (!(in && svg << in.rdbuf())) {
            err << "svg-rules: cannot read " << files[1] << "\n";
            return 2;
        }
        const auto breaks = checkDrawing(document, svg.view(), scope);
        for (const auto &ruleBreak : breaks)
            out << formatBreak(ruleBreak) << '\n';
        return breaks.empty() ? 0 : 1;
    } catch (const Failure &failure) {
        err << "svg-rules: " << failure.what() << '\n';
        return 2;
    }
}

} // namespace quendral::testing

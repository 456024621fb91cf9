/*
 * Writes a drawing as an SVG document: a style sheet, one definition per distinct gate look, then
 * the nets, then the gates and ports on top of them. SvgWriter drives libxml2's writer, whose
 * bytes go through Sink to the caller's stream, and turns failures into SvgWriteError. Markup
 * objects format nets and elements into plain texts, up to two at a time, which SvgWriter passes
 * on raw and in order. writeSymbols has to number the symbols before the first Markup is made,
 * since a gate's markup looks its number up and does not add one.
 */
#include <quendral/layout/Svg.h>

#include <libxml/xmlwriter.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quendral::layout {

using namespace geometry;

namespace {

/// A width or size as CSS writes it briefly: "0.6" as ".6", "4.0" as "4".
std::string cssNumber(double value) {
    // Rounds to two decimals, then strips zeros from the right. The point stops the stripping, so
    // 10 goes "10.00", "10.", "10" and keeps its own zero.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string number(text);
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.')
        number.pop_back();
    // Zero is already down to "0" here and has no point left, so it stays a valid number and does
    // not become empty.
    if (number.starts_with("0."))
        number.erase(0, 1);
    return number;
}

std::string stroke(const Pen &pen) {
    // There is no semicolon at the end, so a caller puts this last in its rule or adds one itself.
    return "stroke:" + cssColour(pen.colour) + ";stroke-width:" + cssNumber(pen.width);
}

/// The look of a pin without a net.
const std::string &openPinStyle() {
    // Built on first use. Two threads may format pins at once, and the language guarantees that
    // one of them initialises a local static while the other waits.
    static const std::string style = "fill:" + cssColour(look::paper) + ";" + stroke(look::openPin);
    return style;
}

/// The style sheet: the drawing's look (layout/Symbols.h) as CSS.
const std::string &styleSheet() {
    // A port's body matches both .body and .port .body; the second wins because it names two
    // classes. The halo of a stub's label is painted before the fill, so it clears what lies
    // behind the letters without eating into them.
    static const std::string sheet =
        "\n.wire{fill:none;" + stroke(look::wire) + "}\npath.stub{fill:none;" + stroke(look::stub) +
        "}\ntext.stub{font-size:" + cssNumber(labelSize) +
        "px;fill:" + cssColour(look::stub.colour) + ";stroke:" + cssColour(look::paper) +
        ";stroke-width:" + cssNumber(look::stubLabelHalo) +
        "px;paint-order:stroke;\ntext-anchor:end}\n.junction{fill:" + cssColour(look::junction) +
        "}\n.body{fill:" + cssColour(look::gateFill) + ";" + stroke(look::body) +
        "}\n.lead{fill:none;" + stroke(look::lead) + "}\n.pin{fill:" + cssColour(look::pin) +
        "}\n.open{" + openPinStyle() +
        "}\n.gate>text{font-size:" + cssNumber(look::gateNumberSize) +
        "px;fill:" + cssColour(look::gateNumber) +
        "}\n.type{font-size:" + cssNumber(look::typeSize) +
        "px;text-anchor:middle;fill:" + cssColour(look::ink) +
        "}\n.port .body{fill:" + cssColour(look::portFill) + "}\n";
    return sheet;
}

/// The style sheet's rules for simulated values: wires, stubs, their labels, junctions and pins
/// in their value's colour.
std::string valueStyles() {
    std::string rules;
    for (const NetValue value : {NetValue::Zero, NetValue::One, NetValue::Unknown}) {
        // A net carries the value class on its group, so its parts are reached by descendant
        // selectors; a pin carries it on the circle itself, hence no space between .pin and the
        // class. With two classes in each selector, these rules outrank the plain ones of the
        // style sheet.
        const std::string c = "." + std::string(look::valueClass(value));
        const std::string colour = cssColour(look::valueColour(value));
        rules += c + " .wire," + c + " path.stub{stroke:" + colour + "}\n" + c + " text.stub," + c +
                 " .junction,.pin" + c + "{fill:" + colour + "}\n";
    }
    return rules;
}

/// Output to a C++ stream for libxml2's writer; remembers a failure.
struct Sink {
    std::ostream &out;
    bool failed = false;
};

// libxml2 calls this when it empties its buffer, which may be later than the call that produced
// the bytes. The result is the number of bytes taken, or -1 for an error. The flag stays set, so a
// later check still sees the failure.
int writeToSink(void *context, const char *bytes, int length) {
    auto &sink = *static_cast<Sink *>(context);
    sink.out.write(bytes, length);
    if (!sink.out) {
        sink.failed = true;
        return -1;
    }
    return length;
}

/// Appends the text of numbers, path data and markup to a string, without allocating once the
/// string has grown to its working size.
class Text {
public:
    Text &clear() {
        text_.clear();
        return *this;
    }
    Text &operator<<(std::string_view s) {
        text_ += s;
        return *this;
    }
    Text &operator<<(const char *s) { return *this << std::string_view(s); }
    Text &operator<<(char c) {
        text_ += c;
        return *this;
    }
    Text &operator<<(std::int64_t n) {
        // 24 characters hold the longest value, the lowest 64-bit number with 19 digits and a
        // sign, so the conversion cannot run out of room.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
        text_.append(buffer, end);
        return *this;
    }
    // The overloads for int and std::uint32_t are needed because such an argument would otherwise
    // convert to char and to std::int64_t equally well, and the call would be ambiguous.
    Text &operator<<(int n) { return *this << static_cast<std::int64_t>(n); }
    Text &operator<<(std::uint32_t n) { return *this << static_cast<std::int64_t>(n); }
    /// `text` as XML character data or attribute value: markup characters, quotes and the white
    /// space an attribute would lose as references.
    Text &escaped(std::string_view text) {
        if (text.find_first_of("&<>\"\t\n\r") == std::string_view::npos)
            return *this << text; // the common case: nothing to replace
        // Going byte by byte is enough: the replaced characters are ASCII, and their bytes do not
        // occur inside a longer UTF-8 character.
        for (const char c : text)
            switch (c) {
            case '&':
                text_ += "&amp;";
                break;
            case '<':
                text_ += "&lt;";
                break;
            case '>':
                text_ += "&gt;";
                break;
            case '"':
                text_ += "&quot;";
                break;
            case '\t':
                text_ += "&#9;";
                break;
            case '\n':
                text_ += "&#10;";
                break;
            case '\r':
                text_ += "&#13;";
                break;
            default:
                text_ += c;
            }
        return *this;
    }
    const char *c_str() const { return text_.c_str(); }
    const std::string &str() const { return text_; }
    std::size_t size() const { return text_.size(); }

private:
    std::string text_;
};

/// What a gate's symbol looks like apart from where it stands: drawn once in the SVG's <defs>
/// and placed with <use> at every gate that has it.
struct SymbolKey {
    // writeSymbol draws the shape from the first gate with a key, using that gate's height and pin
    // positions. Gates with equal keys therefore have to agree in both, and anything new that
    // changes the shape has to become part of the key.
    Symbol symbol;
    std::uint32_t inputs;
    std::uint32_t outputs;
    std::uint32_t type; ///< a box's type text, numbered as first met; else 0
    bool operator==(const SymbolKey &) const = default;
};

struct SymbolKeyHash {
    std::size_t operator()(const SymbolKey &key) const noexcept {
        // Multiplying before each addition makes the order of the fields count, so 2 inputs and 1
        // output hash differently from 1 input and 2 outputs. The last step folds high bits into
        // the low ones, which matter where a table picks its bucket by them.
        std::uint64_t h = static_cast<std::uint64_t>(key.symbol);
        for (const std::uint64_t part :
             {std::uint64_t{key.inputs}, std::uint64_t{key.outputs}, std::uint64_t{key.type}})
            h = h * 0x9E3779B97F4A7C15ull + part;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

/// The symbols of a drawing's gates, numbered in the order first met.
struct Symbols {
    std::unordered_map<SymbolKey, std::uint32_t, SymbolKeyHash> ids;
    // The keys are views, so the type texts they point at have to stay in place as long as this
    // table is used.
    std::unordered_map<std::string_view, std::uint32_t> boxTypes;
};

/// Makes the markup of nets and elements into a text of its own; one per thread, the symbols
/// shared and only read.
class Markup {
public:
    /// With an area, a net's stubs and junctions outside it are left out.
    Markup(const Drawing &drawing, const Symbols &symbols, const Rect *area, NetValues values)
        : drawing_(drawing), netlist_(drawing.netlist()), symbols_(symbols), area_(area),
          values_(values) {}

    void net(NetIndex net);
    void element(ElementIndex index);
    // Gives a changeable reference so that a finished piece can be moved out instead of copied.
    Text &text() { return out_; }

private:
    using Element = Drawing::Element;

    void gate(const Element &element);
    void port(const Element &element);
    void pins(ElementIndex element);
    void path(const char *cssClass, const Text &d);
    /// The key of a gate's symbol; every drawn gate's type is known by now.
    SymbolKey keyOfDrawn(GateIndex gate) const {
        // Uses at() and not an insertion, as two Markups may read the tables at the same time; a
        // box type that keyOf has not numbered would throw std::out_of_range. Symbols other than
        // boxes take 0 as they do in keyOf, or the keys would not match.
        const Symbol symbol = drawing_.gateSymbol(gate);
        return {symbol, netlist_.gateInputCount(gate), netlist_.gateOutputCount(gate),
                symbol == Symbol::Box ? symbols_.boxTypes.at(netlist_.gateType(gate)) : 0};
    }
    std::string_view netIdOf(Terminal t) const {
        // A terminal without a net gives an empty id, which ends up as an empty data-net
        // attribute.
        const NetIndex net = netlist_.netOf(t);
        return net.isNone() ? std::string_view() : netlist_.netId(net);
    }

    const Drawing &drawing_;
    const Netlist &netlist_;
    const Symbols &symbols_;
    // Null when the whole drawing is written; the rectangle belongs to the caller.
    const Rect *area_;
    // Empty when there are no simulated values; then no value class is written.
    NetValues values_;
    // out_ collects the whole piece, while d_ holds the data of one path until it can be wrapped
    // in its element. d_ and geometry_ are reused from item to item, so they have to be cleared or
    // refilled before each use.
    Text out_, d_;
    Drawing::NetGeometry geometry_;
};

// Good for one call of write(): the symbol tables are filled during it, and writer_ points at a
// libxml2 object that is freed when it ends.
class SvgWriter {
public:
    /// With an area, only what meets it is written.
    SvgWriter(const Drawing &drawing, std::ostream &out, const Rect *area, NetValues values)
        : drawing_(drawing), netlist_(drawing.netlist()), sink_{out}, area_(area), values_(values) {
    }

    void write();

private:
    using Element = Drawing::Element;

    void start(const char *name) { check(xmlTextWriterStartElement(writer_, xml(name))); }
    void end() { check(xmlTextWriterEndElement(writer_)); }
    void attribute(const char *name, std::string_view value) {
        // libxml2 wants text that ends in a null byte, which a view does not promise, hence the
        // copy into a buffer kept between calls. The value is passed plain, as libxml2 escapes it.
        value_.assign(value);
        check(xmlTextWriterWriteAttribute(writer_, xml(name), xml(value_.c_str())));
    }
    void attribute(const char *name, const Text &value) { attribute(name, value.str()); }
    void attribute(const char *name, Coord value) { attribute(name, number_.clear() << value); }
    void text(std::string_view value) {
        value_.assign(value);
        check(xmlTextWriterWriteString(writer_, xml(value_.c_str())));
    }
    /// Writes markup through the writer, as it stands.
    void writeRaw(const Text &markup) {
        // libxml2 escapes nothing here, so Text::escaped has to be applied while the markup is
        // built. It does end a start tag that is still open, such as that of defs, before the
        // text.
        check(xmlTextWriterWriteRawLen(writer_, xml(markup.c_str()),
                                       static_cast<int>(markup.size())));
    }
    void flushGroup() {
        writeRaw(group_);
        group_.clear();
    }
    void check(int result) {
        // When both have failed, the stream is named, since its failure is the cause and the
        // writer's error follows from it.
        if (result < 0 || sink_.failed)
            throw SvgWriteError(sink_.failed ? "the output could not be written"
                                             : "the SVG writer failed");
    }
    static const xmlChar *xml(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

    void writeSymbols();
    void writeSymbol(const SymbolKey &key, GateIndex gate, std::uint32_t id);
    template <typename Format> void writeInPieces(std::size_t count, Format format);
    void writeNets(std::span<const NetIndex> nets) {
        writeInPieces(nets.size(), [&](Markup &markup, std::size_t i) { markup.net(nets[i]); });
    }
    void writeDrawnNets() {
        writeInPieces(netlist_.netCount(), [&](Markup &markup, std::size_t i) {
            // The index runs over the whole netlist. A net that is not drawn adds nothing, so a
            // piece can hold fewer groups than its share of indices.
            const NetIndex net(static_cast<std::uint32_t>(i));
            if (drawing_.isNetDrawn(net))
                markup.net(net);
        });
    }
    /// The elements `element(0)`, `element(1)`... up to `count`.
    template <typename ElementAt> void writeElements(std::uint32_t count, ElementAt element) {
        writeInPieces(count, [&](Markup &markup, std::size_t i) {
            markup.element(element(static_cast<std::uint32_t>(i)));
        });
    }
    void path(const char *cssClass, const Text &d);

    const Drawing &drawing_;
    const Netlist &netlist_;
    Sink sink_;
    xmlTextWriterPtr writer_ = nullptr;
    std::string value_;
    Text number_, d_, group_;
    // Changed while the definitions are written and left alone afterwards, which is what lets two
    // threads read it without a lock.
    Symbols symbols_;
    const Rect *area_;
    NetValues values_;
};

/// What a gate's symbol looks like; `boxTypes` numbers the texts of boxes as first met.
SymbolKey keyOf(const Drawing &drawing, GateIndex gate,
                std::unordered_map<std::string_view, std::uint32_t> &boxTypes) {
    const Netlist &netlist = drawing.netlist();
    const Symbol symbol = drawing.gateSymbol(gate);
    std::uint32_t type = 0;
    // The size is taken before the insertion, so the box types A, B, A get 0, 1, 0. The first box
    // type shares 0 with the symbols that show no type, but the keys still differ by their symbol.
    if (symbol == Symbol::Box) // a box shows its type
        type = boxTypes
                   .try_emplace(netlist.gateType(gate), static_cast<std::uint32_t>(boxTypes.size()))
                   .first->second;
    return {symbol, netlist.gateInputCount(gate), netlist.gateOutputCount(gate), type};
}

// Works whichever way the segment runs: from (8,4) to (2,4) gives x 2, y 4, width 6 and height 0.
Rect boundsOf(const Segment &s) {
    return {std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y), std::abs(s.to.x - s.from.x),
            std::abs(s.to.y - s.from.y)};
}

/// Appends a segment as absolute path commands.
void appendSegment(Text &d, const Segment &s) {
    // The segment has to be horizontal or vertical, since one coordinate of the far end is
    // written: (2,4) to (8,4) gives "M2 4H8". Starting with M lets several segments share one
    // path.
    d << 'M' << s.from.x << ' ' << s.from.y;
    if (s.from.y == s.to.y)
        d << 'H' << s.to.x;
    else
        d << 'V' << s.to.y;
}

// Nothing is escaped here: the class names passed in are literals, and the data holds command
// letters and numbers.
void appendPath(Text &out, const char *cssClass, const Text &d) {
    out << "<path class=\"" << cssClass << "\" d=\"" << d.str() << "\"/>";
}

void SvgWriter::path(const char *cssClass, const Text &d) {
    appendPath(group_, cssClass, d);
}

void Markup::path(const char *cssClass, const Text &d) {
    appendPath(out_, cssClass, d);
}

void SvgWriter::write() {
    // Closes the buffer if it is not handed on. No close callback is given, so libxml2 leaves the
    // stream open for the caller.
    std::unique_ptr<xmlOutputBuffer, decltype(&xmlOutputBufferClose)> buffer(
        xmlOutputBufferCreateIO(writeToSink, nullptr, &sink_, nullptr), xmlOutputBufferClose);
    if (!buffer)
        throw SvgWriteError("the SVG writer could not be created");
    writer_ = xmlNewTextWriter(buffer.release()); // the writer owns the buffer now
    if (!writer_)
        throw SvgWriteError("the SVG writer could not be created");
    // Frees the writer on return and also when check throws. Freeing can still push waiting bytes
    // to the sink, which is a member and so exists until then.
    const std::unique_ptr<xmlTextWriter, decltype(&xmlFreeTextWriter)> owner(writer_,
                                                                             xmlFreeTextWriter);
    check(xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr));
    start("svg");
    // Attributes have to come straight after start(), because libxml2 refuses them once the
    // element has content.
    attribute("xmlns", "http://www.w3.org/2000/svg");
    // The viewBox and the size use the same numbers, so one drawing unit is one pixel at natural
    // size, and an area is cut out without moving any coordinates.
    const Rect bounds = area_ ? *area_ : drawing_.bounds();
    attribute("viewBox", number_.clear() << bounds.x << ' ' << bounds.y << ' ' << bounds.width
                                         << ' ' << bounds.height);
    attribute("width", bounds.width);
    attribute("height", bounds.height);
    attribute("font-family", "DejaVu Sans, Liberation Sans, sans-serif");
    start("style");
    text(values_.empty() ? styleSheet() : styleSheet() + valueStyles());
    end();
    writeSymbols();
    // SVG paints in document order, so with the nets written first the symbols and pins cover the
    // wire ends beneath them.
    if (area_ == nullptr) {
        writeDrawnNets();
        writeElements(static_cast<std::uint32_t>(drawing_.elements().size()),
                      [](std::uint32_t i) { return ElementIndex(i); });
    } else {
        std::vector<NetIndex> nets;
        drawing_.netsIn(*area_, nets);
        writeNets(nets);
        std::vector<ElementIndex> found;
        drawing_.elementsIn(*area_, found);
        // Index order is also the order used for the whole drawing, so elements that overlap are
        // painted the same way in both cases.
        std::sort(found.begin(), found.end());
        writeElements(static_cast<std::uint32_t>(found.size()),
                      [&](std::uint32_t i) { return found[i]; });
    }
    end();
    check(xmlTextWriterEndDocument(writer_));
    // Bytes may still wait in libxml2's buffer and after that in the stream, so both are flushed,
    // in this order, before the stream is tested. A failure such as a full disk may show up no
    // earlier than here.
    check(xmlTextWriterFlush(writer_));
    sink_.out.flush();
    if (!sink_.out)
        throw SvgWriteError("the output could not be written");
}

template <typename Format> void SvgWriter::writeInPieces(std::size_t count, Format format) {
    // Pieces are made two at a time, the second on a thread of its own, and written in order.
    constexpr std::size_t pieceItems = 2048;
    // Runs on both threads. Each call has a Markup of its own and only reads what is captured by
    // reference, so the two do not disturb each other.
    const auto makePiece = [&](std::size_t begin) {
        Markup markup(drawing_, symbols_, area_, values_);
        for (std::size_t i = begin; i < std::min(count, begin + pieceItems); ++i)
            format(markup, i);
        return std::move(markup.text());
    };
    // With 5000 items the first round makes 0 to 2047 and 2048 to 4095, and the second makes 4096
    // to 4999 without a thread. With 4096 items one round is enough, and with none nothing is
    // written.
    for (std::size_t begin = 0; begin < count; begin += 2 * pieceItems) {
        if (begin + pieceItems >= count) { // the last piece alone: no thread for nothing
            writeRaw(makePiece(begin));
            break;
        }
        // Started before the first piece so that the two overlap. If making or writing the first
        // piece throws, the future's destructor waits for the thread, which keeps the captured
        // references valid; get() passes on an exception from the thread.
        auto second = std::async(std::launch::async, makePiece, begin + pieceItems);
        writeRaw(makePiece(begin));
        writeRaw(second.get());
    }
}

void SvgWriter::writeSymbols() {
    // One shape per kind of gate, drawn with its body's top left corner at the origin.
    start("defs");
    std::uint32_t next = 0;
    // Goes over the whole drawing even when an area is given, so that a gate the area brings in
    // finds its symbol. A bubble is drawn in place as a circle and needs no definition.
    for (const Element &element : drawing_.elements()) {
        if (element.kind != Drawing::ElementKind::Gate || element.bubble)
            continue;
        // next is stored for a new key and raised only then, so the ids run s0, s1, s2 without
        // gaps.
        const auto [at, added] =
            symbols_.ids.try_emplace(keyOf(drawing_, element.gate(), symbols_.boxTypes), next);
        if (!added)
            continue;
        writeSymbol(at->first, element.gate(), next++);
        flushGroup();
    }
    end();
}

/// Appends an outline as SVG path data.
void appendSteps(Text &d, const std::vector<PathStep> &steps) {
    using Kind = PathStep::Kind;
    // Adds to what is already in the text, so a caller clears it first to start a new path.
    for (const PathStep &step : steps)
        switch (step.kind) {
        case Kind::Move:
            d << 'M' << step.to.x << ' ' << step.to.y;
            break;
        case Kind::Horizontal:
            d << 'H' << step.to.x;
            break;
        case Kind::Vertical:
            d << 'V' << step.to.y;
            break;
        case Kind::Line:
            d << 'L' << step.to.x << ' ' << step.to.y;
            break;
        case Kind::Quad:
            d << 'Q' << step.via.x << ' ' << step.via.y << ' ' << step.to.x << ' ' << step.to.y;
            break;
        case Kind::Arc:
            // For an arc, via holds the two radii and not a point. The three numbers after them
            // mean no rotation, the smaller arc and a clockwise turn on the screen.
            d << 'A' << step.via.x << ' ' << step.via.y << " 0 0 1 " << step.to.x << ' '
              << step.to.y;
            break;
        case Kind::Close:
            d << 'Z';
            break;
        }
}

void SvgWriter::writeSymbol(const SymbolKey &key, GateIndex gate, std::uint32_t id) {
    const Rect placed = drawing_.element(drawing_.elementOfGate(gate)).box;
    std::vector<PinPlace> pins;
    // Heights are counted from the top of the box, as the symbol is drawn at the origin: a pin at
    // y 46 in a box at y 40 counts as 6.
    for (const Terminal t : netlist_.pins(gate)) // a bubble on an input leaves it in place
        pins.push_back({drawing_.terminalPosition(t).y - placed.y, netlist_.drives(t)});
    const SymbolShape shape = symbolShape(key.symbol, placed.height, pins);
    group_ << "<g id=\"s" << id << "\">";
    appendSteps(d_.clear(), shape.leads);
    // A gate without pins has no leads, and an empty path is left out.
    if (!d_.str().empty())
        path("lead", d_);
    appendSteps(d_.clear(), shape.body);
    path("body", d_);
    // The second back of an exclusive gate is an open line, so it takes the unfilled lead class
    // and not body.
    if (!shape.back.empty()) {
        appendSteps(d_.clear(), shape.back);
        path("lead", d_);
    }
    for (const Point &centre : shape.bubbles)
        group_ << "<circle class=\"body\" cx=\"" << centre.x << "\" cy=\"" << centre.y << "\" r=\""
               << bubble / 2 << "\"/>";
    if (shape.showsType) {
        group_ << "<text class=\"type\" x=\"" << shape.typeAt.x << "\" y=\"" << shape.typeAt.y
               << "\">";
        // The box shows the shortened type; the full text goes into the title and data-type that
        // Markup::gate writes.
        group_.escaped(gateBoxText(netlist_.gateType(gate))) << "</text>";
    }
    group_ << "</g>";
}

void Markup::net(NetIndex net) {
    drawing_.geometryOfNet(net, geometry_);
    out_ << (values_.empty() ? "<g class=\"net" : "<g class=\"net ")
         << (values_.empty() ? "" : look::valueClass(values_[net])) << "\" data-net=\"";
    out_.escaped(netlist_.netId(net)) << "\">";
    // The segments share one path, each with its own M. They are written whole even when an area
    // is given.
    if (!geometry_.wires.empty()) {
        d_.clear();
        for (const Segment &s : geometry_.wires)
            appendSegment(d_, s);
        path("wire", d_);
    }
    for (const auto &stub : geometry_.stubs) {
        // A label goes with its line: if the line misses the area, both are left out, even where
        // the label alone would reach in.
        if (area_ && !area_->intersects(boundsOf(stub.line)))
            continue;
        appendSegment(d_.clear(), stub.line);
        path("stub", d_);
        // The style sheet anchors labels at their end, so the other case needs an inline style,
        // which beats the sheet.
        out_ << "<text class=\"stub\" x=\"" << stub.label.x << "\" y=\"" << stub.label.y
             << (stub.labelEndsAtAnchor ? "\">" : "\" style=\"text-anchor:start\">");
        out_.escaped(netlist_.netId(net)) << "</text>";
    }
    for (const Point &p : geometry_.junctions)
        if (!area_ || area_->contains(p))
            out_ << "<circle class=\"junction\" cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\""
                 << junctionRadius << "\"/>";
    out_ << "</g>";
}

void Markup::element(ElementIndex index) {
    const Element element = drawing_.element(index);
    if (element.kind == Drawing::ElementKind::Gate)
        gate(element);
    else
        port(element);
    // gate and port leave their group open so that the pins become its children. The end tag below
    // serves both, also after gate's early return for a bubble.
    pins(index);
    out_ << "</g>";
}

void Markup::gate(const Element &element) {
    const GateIndex gate = element.gate();
    const std::uint32_t number = netlist_.gateNumber(gate);
    const std::string_view type = netlist_.gateType(gate);
    const Rect &b = element.box;
    out_ << "<g class=\"gate\" data-gate=\"" << number << "\" data-type=\"";
    out_.escaped(type) << "\" data-box=\"" << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height
                       << "\"><title>gate " << number << ' ';
    out_.escaped(type);
    // Lists the nets by direction. For gate 7 of type AND with one input on a, one unconnected and
    // its output on y, the title reads "gate 7 AND", "in: a (none)" and "out: y" on three lines.
    for (const bool outputs : {false, true}) {
        out_ << (outputs ? "\nout:" : "\nin:");
        for (const Terminal t : netlist_.pins(gate))
            if (netlist_.drives(t) == outputs) {
                out_ << ' ';
                if (netlist_.netOf(t).isNone())
                    out_ << "(none)";
                else
                    out_.escaped(netlist_.netId(netlist_.netOf(t)));
            }
    }
    out_ << "</title>";
    // Has to return before the symbol lookup: writeSymbols skips bubbles, so at() could throw for
    // them.
    if (element.bubble) {
        out_ << "<circle class=\"body\" cx=\"" << b.x + bubble / 2 << "\" cy=\"" << b.y + bubble / 2
             << "\" r=\"" << bubble / 2 << "\"/>";
        return;
    }
    // The symbol's origin is its body's top left corner, so the box's own x and y put it in place.
    // The number stands one unit above the box.
    out_ << "<use href=\"#s" << symbols_.ids.at(keyOfDrawn(gate)) << "\" x=\"" << b.x << "\" y=\""
         << b.y << "\"/><text x=\"" << b.x << "\" y=\"" << b.y - 1 << "\">" << number << "</text>";
}

void Markup::port(const Element &element) {
    const bool input = element.kind == Drawing::ElementKind::Input;
    // A port without a net gets an empty id, and its tag then shows no text.
    const std::string_view id = netIdOf(input ? netlist_.inputTerminal(element.port())
                                              : netlist_.outputTerminal(element.port()));
    const Rect &b = element.box;
    out_ << "<g class=\"port\" data-dir=\"" << (input ? "in" : "out") << "\" data-net=\"";
    out_.escaped(id) << "\" data-box=\"" << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height
                     << "\"><title>" << (input ? "input " : "output ");
    out_.escaped(id) << "</title>";
    // Unlike a gate's symbol, the tag comes in the drawing's own coordinates and is written out in
    // full for each port.
    const SymbolShape tag = portShape(input, b.x, b.y, b.width, b.height);
    appendSteps(d_.clear(), tag.body);
    path("body", d_);
    appendSteps(d_.clear(), tag.leads);
    path("lead", d_);
    out_ << "<text class=\"type\" x=\"" << tag.typeAt.x << "\" y=\"" << tag.typeAt.y << "\">";
    out_.escaped(portTagText(id)) << "</text>";
}

void Markup::pins(ElementIndex element) {
    for (const Terminal t : drawing_.terminals(element)) {
        const Point at = drawing_.terminalPosition(t);
        const bool connected = !netlist_.netOf(t).isNone();
        out_ << "<circle class=\"pin";
        // The test for a net comes first, as values_ is indexed by net and an unconnected pin has
        // none to look up.
        if (connected && !values_.empty())
            out_ << ' ' << look::valueClass(values_[netlist_.netOf(t)]);
        out_ << "\" data-dir=\"" << (netlist_.drives(t) ? "out" : "in") << "\" data-net=\"";
        // The radius is left open here because it depends on the connection: an unconnected pin is
        // one unit larger and gets an inline style, which beats the fill of .pin.
        out_.escaped(netIdOf(t)) << "\" cx=\"" << at.x << "\" cy=\"" << at.y << "\" r=\"";
        // An unconnected pin is a hollow red ring.
        if (connected)
            out_ << pinRadius << "\"/>";
        else
            out_ << pinRadius + 1 << "\" style=\"" << openPinStyle() << "\"/>";
    }
}

} // namespace

void writeSvg(const Drawing &drawing, std::ostream &out) {
    SvgWriter(drawing, out, nullptr, {}).write();
}

void writeSvg(const Drawing &drawing, std::ostream &out, const Rect &area) {
    SvgWriter(drawing, out, &area, {}).write();
}

// A null area writes the whole drawing and empty values leave out the value colours; the other two
// overloads pass exactly these defaults. The area is used by pointer, so it has to exist until the
// call returns.
void writeSvg(const Drawing &drawing, std::ostream &out, const Rect *area, NetValues values) {
    SvgWriter(drawing, out, area, values).write();
}

} // namespace quendral::layout

#include <quendral/layout/Svg.h>

#include <libxml/xmlwriter.h>

#include <charconv>
#include <memory>
#include <string>

namespace quendral::layout {

using namespace geometry;

namespace {

const char *const style = R"(
.wire{fill:none;stroke:#1d4f91;stroke-width:.6}
path.stub{fill:none;stroke:#a35200;stroke-width:.6}
text.stub{font-size:4px;fill:#a35200}
.junction{fill:#1d4f91}
.body{fill:#fffef6;stroke:#222;stroke-width:.7}
.lead{fill:none;stroke:#222;stroke-width:.6}
.pin{fill:#222}
.open{fill:#fff;stroke:#d00;stroke-width:.5}
.number{font-size:3.5px;fill:#666}
.type{font-size:4.5px;text-anchor:middle;fill:#222}
.port .body{fill:#eef4ff}
)";

/// Output to a C++ stream for libxml2's writer; remembers a failure.
struct Sink {
    std::ostream &out;
    bool failed = false;
};

int writeToSink(void *context, const char *bytes, int length) {
    auto &sink = *static_cast<Sink *>(context);
    sink.out.write(bytes, length);
    if (!sink.out) {
        sink.failed = true;
        return -1;
    }
    return length;
}

/// Builds the texts of numbers and path data without allocating per call.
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
    Text &operator<<(char c) {
        text_ += c;
        return *this;
    }
    Text &operator<<(std::int64_t n) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
        text_.append(buffer, end);
        return *this;
    }
    Text &operator<<(int n) { return *this << static_cast<std::int64_t>(n); }
    Text &operator<<(std::uint32_t n) { return *this << static_cast<std::int64_t>(n); }
    const char *c_str() const { return text_.c_str(); }
    const std::string &str() const { return text_; }

private:
    std::string text_;
};

class SvgWriter {
public:
    SvgWriter(const Drawing &drawing, std::ostream &out)
        : drawing_(drawing), netlist_(drawing.netlist()), sink_{out} {}

    void write();

private:
    using Element = Drawing::Element;

    void start(const char *name) { check(xmlTextWriterStartElement(writer_, xml(name))); }
    void end() { check(xmlTextWriterEndElement(writer_)); }
    void attribute(const char *name, std::string_view value) {
        value_.assign(value);
        check(xmlTextWriterWriteAttribute(writer_, xml(name), xml(value_.c_str())));
    }
    void attribute(const char *name, const Text &value) { attribute(name, value.str()); }
    void attribute(const char *name, Coord value) { attribute(name, number_.clear() << value); }
    void text(std::string_view value) {
        value_.assign(value);
        check(xmlTextWriterWriteString(writer_, xml(value_.c_str())));
    }
    void check(int result) {
        if (result < 0 || sink_.failed)
            throw SvgWriteError(sink_.failed ? "the output could not be written"
                                             : "the SVG writer failed");
    }
    static const xmlChar *xml(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

    void writeNets();
    void writeElement(std::uint32_t index);
    void writeGate(const Element &element);
    void writePort(const Element &element);
    void writePins(std::uint32_t index);
    void writeSymbol(const Element &element);
    void path(const char *cssClass, const Text &d);

    const Drawing &drawing_;
    const Netlist &netlist_;
    Sink sink_;
    xmlTextWriterPtr writer_ = nullptr;
    std::string value_;
    Text number_, d_, title_;
};

/// Appends a segment as absolute path commands.
void appendSegment(Text &d, const Segment &s) {
    d << 'M' << s.from.x << ' ' << s.from.y;
    if (s.from.y == s.to.y)
        d << 'H' << s.to.x;
    else
        d << 'V' << s.to.y;
}

/// At most `limit` characters of `text` (UTF-8), with an ellipsis when cut.
std::string shortened(std::string_view text, std::size_t limit) {
    std::size_t characters = 0, at = 0;
    for (; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && ++characters > limit)
            break;
    return at < text.size() ? std::string(text.substr(0, at)) + "\u2026" : std::string(text);
}

void SvgWriter::path(const char *cssClass, const Text &d) {
    start("path");
    attribute("class", cssClass);
    attribute("d", d);
    end();
}

void SvgWriter::write() {
    std::unique_ptr<xmlOutputBuffer, decltype(&xmlOutputBufferClose)> buffer(
        xmlOutputBufferCreateIO(writeToSink, nullptr, &sink_, nullptr), xmlOutputBufferClose);
    if (!buffer)
        throw SvgWriteError("the SVG writer could not be created");
    writer_ = xmlNewTextWriter(buffer.release()); // the writer owns the buffer now
    if (!writer_)
        throw SvgWriteError("the SVG writer could not be created");
    const std::unique_ptr<xmlTextWriter, decltype(&xmlFreeTextWriter)> owner(writer_,
                                                                             xmlFreeTextWriter);
    check(xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr));
    start("svg");
    attribute("xmlns", "http://www.w3.org/2000/svg");
    const Rect bounds = drawing_.bounds();
    attribute("viewBox", number_.clear() << bounds.x << ' ' << bounds.y << ' ' << bounds.width
                                         << ' ' << bounds.height);
    attribute("width", bounds.width);
    attribute("height", bounds.height);
    attribute("font-family", "DejaVu Sans, Liberation Sans, sans-serif");
    start("style");
    text(style);
    end();
    writeNets();
    for (std::uint32_t e = 0; e < drawing_.elements().size(); ++e)
        writeElement(e);
    end();
    check(xmlTextWriterEndDocument(writer_));
    check(xmlTextWriterFlush(writer_));
    sink_.out.flush();
    if (!sink_.out)
        throw SvgWriteError("the output could not be written");
}

void SvgWriter::writeNets() {
    Drawing::NetGeometry geometry;
    for (const std::uint32_t net : drawing_.drawnNets()) {
        drawing_.geometryOfNet(net, geometry);
        start("g");
        attribute("class", "net");
        attribute("data-net", netlist_.netId(net));
        if (!geometry.wires.empty()) {
            d_.clear();
            for (const Segment &s : geometry.wires)
                appendSegment(d_, s);
            path("wire", d_);
        }
        for (const auto &stub : geometry.stubs) {
            appendSegment(d_.clear(), stub.line);
            path("stub", d_);
            start("text");
            attribute("class", "stub");
            attribute("x", stub.label.x);
            attribute("y", stub.label.y);
            if (stub.labelEndsAtAnchor)
                attribute("text-anchor", "end");
            text(netlist_.netId(net));
            end();
        }
        for (const Point &p : geometry.junctions) {
            start("circle");
            attribute("class", "junction");
            attribute("cx", p.x);
            attribute("cy", p.y);
            attribute("r", junctionRadius);
            end();
        }
        end();
    }
}

void SvgWriter::writeElement(std::uint32_t index) {
    const Element &element = drawing_.elements()[index];
    start("g");
    if (element.kind == Drawing::ElementKind::Gate)
        writeGate(element);
    else
        writePort(element);
    writePins(index);
    end();
}

void SvgWriter::writeGate(const Element &element) {
    const std::uint32_t gate = element.index;
    attribute("class", "gate");
    attribute("data-gate", netlist_.gateNumber(gate));
    attribute("data-type", netlist_.gateType(gate));
    const Rect &b = element.box;
    attribute("data-box", number_.clear()
                              << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height);
    title_.clear() << "gate " << netlist_.gateNumber(gate) << ' ' << netlist_.gateType(gate);
    for (const bool outputs : {false, true}) {
        title_ << (outputs ? "\nout:" : "\nin:");
        for (Terminal t = netlist_.firstPin(gate); t < netlist_.endPin(gate); ++t)
            if (netlist_.drives(t) == outputs)
                title_ << ' '
                       << (netlist_.netOf(t) == none ? std::string_view("(none)")
                                                     : netlist_.netId(netlist_.netOf(t)));
    }
    start("title");
    text(title_.str());
    end();
    writeSymbol(element);
}

void SvgWriter::writePort(const Element &element) {
    const bool input = element.kind == Drawing::ElementKind::Input;
    const std::uint32_t net = input ? netlist_.netOf(netlist_.inputTerminal(element.index))
                                    : netlist_.netOf(netlist_.outputTerminal(element.index));
    const std::string_view id = net == none ? std::string_view() : netlist_.netId(net);
    attribute("class", "port");
    attribute("data-dir", input ? "in" : "out");
    attribute("data-net", id);
    const Rect &b = element.box;
    attribute("data-box", number_.clear()
                              << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height);
    start("title");
    text((title_.clear() << (input ? "input " : "output ") << id).str());
    end();
    // An arrow-like tag pointing the way the signal flows, with the id inside.
    const Coord mid = b.y + b.height / 2, tip = row / 2;
    d_.clear();
    if (input)
        d_ << 'M' << b.x << ' ' << b.y << 'H' << b.right() - tip << 'L' << b.right() << ' ' << mid
           << 'L' << b.right() - tip << ' ' << b.bottom() << 'H' << b.x << 'Z';
    else
        d_ << 'M' << b.x << ' ' << mid << 'L' << b.x + tip << ' ' << b.y << 'H' << b.right() << 'V'
           << b.bottom() << 'H' << b.x + tip << 'Z';
    path("body", d_);
    d_.clear() << 'M' << b.right() << ' ' << mid << 'H' << b.right() + lead;
    if (!input)
        d_.clear() << 'M' << b.x - lead << ' ' << mid << 'H' << b.x;
    path("lead", d_);
    start("text");
    attribute("class", "type");
    attribute("x", b.x + b.width / 2);
    attribute("y", mid + 1);
    text(shortened(id, 7));
    end();
}

void SvgWriter::writePins(std::uint32_t index) {
    const Element &element = drawing_.elements()[index];
    Terminal first = 0, last = 0;
    switch (element.kind) {
    case Drawing::ElementKind::Gate:
        first = netlist_.firstPin(element.index);
        last = netlist_.endPin(element.index);
        break;
    case Drawing::ElementKind::Input:
        first = netlist_.inputTerminal(element.index);
        last = first + 1;
        break;
    case Drawing::ElementKind::Output:
        first = netlist_.outputTerminal(element.index);
        last = first + 1;
        break;
    }
    for (Terminal t = first; t < last; ++t) {
        const Point at = drawing_.terminalPosition(t);
        const std::uint32_t net = netlist_.netOf(t);
        start("circle");
        attribute("class", "pin");
        attribute("data-dir", netlist_.drives(t) ? "out" : "in");
        attribute("data-net", net == none ? std::string_view() : netlist_.netId(net));
        attribute("cx", at.x);
        attribute("cy", at.y);
        if (net == none) { // unconnected: a hollow red ring
            attribute("r", pinRadius + 1);
            attribute("style", "fill:#fff;stroke:#d00;stroke-width:.5");
        } else
            attribute("r", pinRadius);
        end();
    }
}

void SvgWriter::writeSymbol(const Element &element) {
    const Rect &b = element.box;
    const std::uint32_t gate = element.index;
    if (element.bubble) {
        start("circle");
        attribute("class", "body");
        attribute("cx", b.x + bubble / 2);
        attribute("cy", b.y + bubble / 2);
        attribute("r", bubble / 2);
        end();
        return;
    }
    const Symbol symbol = netlist_.gateSymbol(gate);
    const bool curvedBack = symbol == Symbol::Or || symbol == Symbol::Nor ||
                            symbol == Symbol::Xor || symbol == Symbol::Xnor;
    const bool exclusive = symbol == Symbol::Xor || symbol == Symbol::Xnor;
    const bool inverted = symbol == Symbol::Nand || symbol == Symbol::Nor ||
                          symbol == Symbol::Xnor || symbol == Symbol::Not;
    const Coord left = b.x + (exclusive ? 3 : 0);
    const Coord right = b.right() - (inverted ? bubble : 0);
    const Coord width = right - left, mid2 = 2 * b.y + b.height; // twice the middle
    const Coord backDepth = 8;                                   // control point of the back
    // Leads: inputs up to the body (into a curved back), outputs from the body or bubble.
    d_.clear();
    Coord firstOutput = mid2 / 2;
    bool anyOutput = false;
    for (Terminal t = netlist_.firstPin(gate); t < netlist_.endPin(gate); ++t) {
        const Point at = drawing_.terminalPosition(t);
        if (netlist_.drives(t)) {
            if (!anyOutput)
                firstOutput = at.y;
            anyOutput = true;
            d_ << 'M' << b.right() << ' ' << at.y << 'H' << at.x;
        } else {
            Coord inset = 0;
            if (curvedBack) {
                const double s = static_cast<double>(at.y - b.y) / b.height;
                inset = static_cast<Coord>(2 * s * (1 - s) * backDepth);
            }
            d_ << 'M' << at.x << ' ' << at.y << 'H' << b.x + inset;
        }
    }
    if (!d_.str().empty())
        path("lead", d_);
    d_.clear();
    switch (symbol) {
    case Symbol::And:
    case Symbol::Nand:
        d_ << 'M' << left << ' ' << b.y << 'H' << left + width / 2 << 'A' << width / 2 << ' '
           << b.height / 2 << " 0 0 1 " << left + width / 2 << ' ' << b.bottom() << 'H' << left
           << 'Z';
        break;
    case Symbol::Or:
    case Symbol::Nor:
    case Symbol::Xor:
    case Symbol::Xnor:
        d_ << 'M' << left << ' ' << b.y << 'Q' << left + width * 3 / 5 << ' ' << b.y << ' ' << right
           << ' ' << mid2 / 2 << 'Q' << left + width * 3 / 5 << ' ' << b.bottom() << ' ' << left
           << ' ' << b.bottom() << 'Q' << left + backDepth << ' ' << mid2 / 2 << ' ' << left << ' '
           << b.y << 'Z';
        break;
    case Symbol::Not:
    case Symbol::Buf:
        d_ << 'M' << left << ' ' << b.y << 'L' << right << ' ' << firstOutput << 'L' << left << ' '
           << b.bottom() << 'Z';
        break;
    case Symbol::Box:
        d_ << 'M' << b.x << ' ' << b.y << 'H' << b.right() << 'V' << b.bottom() << 'H' << b.x
           << 'Z';
        break;
    }
    path("body", d_);
    if (exclusive) {
        d_.clear() << 'M' << b.x << ' ' << b.y << 'Q' << b.x + backDepth << ' ' << mid2 / 2 << ' '
                   << b.x << ' ' << b.bottom();
        path("lead", d_);
    }
    if (inverted)
        for (Terminal t = netlist_.firstPin(gate); t < netlist_.endPin(gate); ++t)
            if (netlist_.drives(t)) {
                start("circle");
                attribute("class", "body");
                attribute("cx", right + bubble / 2);
                attribute("cy", drawing_.terminalPosition(t).y);
                attribute("r", bubble / 2);
                end();
            }
    if (symbol == Symbol::Box) {
        start("text");
        attribute("class", "type");
        attribute("x", b.x + b.width / 2);
        attribute("y", mid2 / 2 + 2);
        text(shortened(netlist_.gateType(gate), 8));
        end();
    }
    start("text");
    attribute("class", "number");
    attribute("x", b.x);
    attribute("y", b.y - 1);
    text((number_.clear() << netlist_.gateNumber(gate)).str());
    end();
}

} // namespace

void writeSvg(const Drawing &drawing, std::ostream &out) {
    SvgWriter(drawing, out).write();
}

} // namespace quendral::layout

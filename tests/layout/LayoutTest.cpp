/*
 * Tests the path from a network document to a drawing and its SVG. Small documents are built as
 * text, and circuits are read from files and converted to such a document; each then goes through
 * Document::parse, Netlist::fromDocument and, where a drawing is wanted, layoutNetwork or
 * layoutCone. Drawings are judged two ways: drawingFaults looks at the drawing in memory,
 * svgFaults writes the SVG and checks that text against the document. Further tests compare exact
 * shapes, netlist queries and the effect of document order, and lay out a million gates.
 */
#include "DrawingRules.h"

#include <SvgRules.h>
#include <TestSupport.h>

#include <quendral/layout/Layout.h>
#include <quendral/layout/Svg.h>
#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>

#include <quendral/convert/Readers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quendral::testing {
namespace {

using namespace layout;

/// The column of each gate, by number; the stubbed terminals' count; the most tracks.
struct Shape {
    // Entry i belongs to gate number i + 1, and is none where the drawing has no element for that
    // gate.
    std::vector<std::uint32_t> columns;
    std::vector<std::uint32_t> order; ///< gate numbers, column after column, top to bottom
    std::uint32_t tracks;
    std::uint64_t stubs;
};

std::vector<std::string> svgFaults(const Document &document, const Drawing &drawing,
                                   DrawingScope scope);

/// At most the first few of `faults`, so that a broken drawing does not flood the log.
std::vector<std::string> firstOf(std::vector<std::string> faults) {
    faults.resize(std::min<std::size_t>(faults.size(), 5));
    return faults;
}

// Reads the columns by gate number, which starts at 1, while gateNumbered turns a number into a
// gate's index. The order list follows the elements as the drawing stores them, so expected orders
// also pin down that storage order.
Shape shapeOf(const Drawing &drawing) {
    Shape shape{{}, {}, statisticsOf(drawing).maxTracks, statisticsOf(drawing).stubs};
    const Netlist &netlist = drawing.netlist();
    for (std::uint32_t number = 1; number <= netlist.gateCount(); ++number) {
        const std::uint32_t element =
            drawing.elementOfGate(GateIndex(netlist.gateNumbered(number)));
        shape.columns.push_back(element == none ? none
                                                : drawing.element(ElementIndex(element)).column);
    }
    // A gate drawn as a bubble has a column but no place in the order: in the bubble case gate 1
    // has column 1 and the order holds only gate 2.
    for (const auto &element : drawing.elements())
        if (element.kind == Drawing::ElementKind::Gate && !element.bubble)
            shape.order.push_back(netlist.gateNumber(GateIndex(element.index)));
    return shape;
}

// Joins text without escaping, so types and pins must already be fit for XML. y ranks the gate and
// is not its number: fanOut's gates with y 0 to 17 become 1 to 18.
std::string gate(int y, std::string_view type, std::string_view pins) {
    return "<gate y='" + std::to_string(y) + "' type='" + std::string(type) + "'>" +
           std::string(pins) + "</gate>";
}

struct Case {
    const char *name;
    std::string body;
    bool bubbles;
    std::vector<std::uint32_t> columns;
    std::vector<std::uint32_t> order;
    std::uint32_t tracks;
    std::uint64_t stubs;
};

// One BUF drives net b and 17 NOTs read it. With its driver and 17 readers stubbed that gives the
// 18 stubs expected below; the unread outputs add none.
std::string fanOut() {
    std::string body = "<input id='a'/>" + gate(0, "BUF", "<input id='a'/><output id='b'/>");
    for (int i = 0; i < 17; ++i)
        body += gate(i + 1, "NOT", "<input id='b'/><output id='o" + std::to_string(i) + "'/>");
    return body;
}

TEST(Layout, SmallNetworks) {
    // Gates start in column 1. In the loop, b is wired from column 1 to 2, while a, which leads
    // back, takes a stub at each end and the undriven x one at its reader: 3 stubs and 1 track.
    // The undriven u is read twice and so gives 2 stubs. In the long edge, a is wired to gate 1
    // but reaches gate 3, in column 3, by stubs.
    const std::vector<Case> cases{
        {"chain",
         "<input id='a'/>" + gate(1, "NOT", "<input id='a'/><output id='b'/>") +
             gate(2, "BUF", "<input id='b'/><output id='c'/>") + "<output id='c'/>",
         false,
         {1, 2},
         {1, 2},
         1,
         0},
        {"fan-out over 16: stubs",
         fanOut(),
         false,
         {1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         1,
         18},
        {"loop",
         gate(1, "AND", "<input id='a'/><input id='x'/><output id='b'/>") +
             gate(2, "NOT", "<input id='b'/><output id='a'/>"),
         false,
         {1, 2},
         {1, 2},
         1,
         3},
        {"a gate reading one net twice",
         "<input id='a'/>" + gate(1, "AND", "<input id='a'/><input id='a'/><output id='b'/>") +
             "<output id='b'/>",
         false,
         {1},
         {1},
         1,
         0},
        {"two drivers in one column",
         "<input id='a'/>" + gate(1, "BUF", "<input id='a'/><output id='n'/>") +
             gate(2, "BUF", "<input id='a'/><output id='n'/>") + "<output id='n'/>",
         false,
         {1, 1},
         {1, 2},
         1,
         0},
        {"a net with no driver",
         gate(1, "AND", "<input id='u'/><input id='u'/><output id='o'/>"),
         false,
         {1},
         {1},
         0,
         2},
        {"gates without pins", gate(2, "X", "") + gate(1, "Y", ""), false, {1, 1}, {1, 2}, 0, 0},
        {"an empty network", "", false, {}, {}, 0, 0},
        {"a long edge becomes stubs",
         "<input id='a'/>" + gate(1, "NOT", "<input id='a'/><output id='b'/>") +
             gate(2, "NOT", "<input id='b'/><output id='c'/>") +
             gate(3, "AND", "<input id='a'/><input id='c'/><output id='d'/>") + "<output id='d'/>",
         false,
         {1, 2, 3},
         {1, 2, 3},
         1,
         2},
        {"a bubble",
         "<input id='a'/><input id='b'/>" + gate(1, "NOT", "<input id='a'/><output id='na'/>") +
             gate(2, "AND", "<input id='na'/><input id='b'/><output id='o'/>") + "<output id='o'/>",
         true,
         {1, 1},
         {2},
         1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Document document = Document::parse("<network>" + c.body + "</network>");
        const Netlist netlist = Netlist::fromDocument(document);
        const Drawing drawing = layoutNetwork(netlist, {.bubbles = c.bubbles});
        const Shape shape = shapeOf(drawing);
        EXPECT_EQ(shape.columns, c.columns);
        EXPECT_EQ(shape.order, c.order);
        EXPECT_EQ(shape.tracks, c.tracks);
        EXPECT_EQ(shape.stubs, c.stubs);
        EXPECT_EQ(drawingFaults(drawing), std::vector<std::string>{});
        std::ostringstream svg;
        EXPECT_NO_THROW(writeSvg(drawing, svg));
    }
}

TEST(Layout, NetlistWhereTheMapFailsThrowsOrNumbersInDocumentOrder) {
    // Each document the map cannot number: by default the map's failure, on request the gates
    // numbered in document order with their nets as written.
    const struct {
        const char *name;
        std::string body;
        bool convertError; ///< else a missing attribute
    } cases[] = {
        {"a y that is no whole number",
         gate(2, "A", "<input id='a'/><output id='b'/>") +
             "<gate y='1.5' type='B'><input id='b'/><output id='c'/></gate>",
         true},
        {"a gate without y",
         gate(2, "A", "<input id='a'/><output id='b'/>") +
             "<gate type='B'><input id='b'/><output id='c'/></gate>",
         false},
        {"a gate without type",
         gate(2, "A", "<input id='a'/><output id='b'/>") +
             "<gate y='1'><input id='b'/><output id='c'/></gate>",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Document document = Document::parse("<network>" + c.body + "</network>");
        // The kind of exception tells the causes apart: a y that cannot be converted, or an
        // attribute that is absent.
        if (c.convertError)
            EXPECT_THROW(Netlist::fromDocument(document), EConvertError);
        else
            EXPECT_THROW(Netlist::fromDocument(document), EVariantError);
        const Netlist netlist =
            Netlist::fromDocument(document, Netlist::WhenMapFails::NumberInDocumentOrder);
        // One gate the map cannot number drops the map's numbers for all: the first gate has y 2
        // in each case, yet is number 1 because it stands first.
        EXPECT_FALSE(netlist.mapNumbered());
        ASSERT_EQ(netlist.gateCount(), 2u);
        EXPECT_EQ(netlist.gateNumber(GateIndex(0)), 1u);
        EXPECT_EQ(netlist.gateNumber(GateIndex(1)), 2u);
        EXPECT_EQ(netlist.gateNumbered(2), GateIndex(1));
        EXPECT_EQ(netlist.netCount(), 3u);
        const Drawing drawing = layoutNetwork(netlist);
        EXPECT_EQ(drawingFaults(drawing), std::vector<std::string>{});
    }
    // Asking for document order changes nothing while the map succeeds: the first gate keeps
    // number 2, from its y.
    const Document fine = Document::parse("<network>" + gate(2, "A", "<output id='a'/>") +
                                          gate(1, "B", "<input id='a'/>") + "</network>");
    const Netlist mapped =
        Netlist::fromDocument(fine, Netlist::WhenMapFails::NumberInDocumentOrder);
    EXPECT_TRUE(mapped.mapNumbered());
    EXPECT_EQ(mapped.gateNumber(GateIndex(0)), 2u);
}

TEST(Layout, PinsStandInTheirDirectionsOrder) {
    // Inputs and outputs listed in any order: each side's pins top to bottom in document order.
    const Document document = Document::parse(
        "<network>" +
        gate(1, "X",
             "<output id='p'/><input id='a'/><output id='q'/><input id='b'/><input id='c'/>") +
        gate(2, "Y", "<input id='d'/><input id='e'/><output id='r'/>") + "</network>");
    const Netlist netlist = Netlist::fromDocument(document);
    // Terminals are numbered in document order and ranks count per direction. Gate 1 lists p, a,
    // q, b, c, so p and a are both 0, q and b both 1, and c is 2; gate 2 starts again with d 0, e
    // 1, r 0.
    const std::vector<std::uint32_t> ranks{0, 0, 1, 1, 2, 0, 1, 0};
    for (const Terminal t : Netlist::terminalsBetween(
             Terminal(0), Terminal(static_cast<std::uint32_t>(netlist.pinCount()))))
        EXPECT_EQ(netlist.pinRank(t), ranks[t]) << "pin " << t;
    EXPECT_EQ(netlist.gateInputCount(GateIndex(0)), 3u);
    EXPECT_EQ(netlist.gateOutputCount(GateIndex(0)), 2u);
    const Drawing drawing = layoutNetwork(netlist);
    const auto yOf = [&](std::uint32_t t) { return drawing.terminalPosition(Terminal(t)).y; };
    // y grows downwards. Terminals 1, 3 and 4 are the inputs a, b, c, and 0 and 2 the outputs p,
    // q; the two sides are compared apart.
    EXPECT_LT(yOf(1), yOf(3));
    EXPECT_LT(yOf(3), yOf(4));
    EXPECT_LT(yOf(0), yOf(2));
    EXPECT_EQ(svgFaults(document, drawing, DrawingScope::Whole), std::vector<std::string>{});
}

/// `count` pins of one direction with the ids `prefix`0, `prefix`1, ...
std::string pins(std::string_view direction, int count, std::string_view prefix) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<" + std::string(direction) + " id='" + std::string(prefix) + std::to_string(i) +
                "'/>";
    return text;
}

/// `count` gates of `type` (each of its own type `type`0, `type`1, ... when `ownTypes`), gate i
/// with 1 + i % 7 pins: an input "<prefix>i" and outputs, so that gates begin at every place
/// among 64 pins.
std::string gatesOfManySizes(int count, std::string_view type, std::string_view prefix,
                             bool ownTypes = false) {
    std::string body;
    // With prefix p, gate 2 reads p2 and drives p3_0 and p3_1. Seven gates in a row hold 1 + 2 +
    // ... + 7 = 28 pins, and multiples of 28 taken modulo 64 give every multiple of 4 within 16
    // rounds; the starts inside a round cover all four remainders, so 112 gates begin at every
    // place. The y values repeat between calls, and different prefixes keep the nets apart.
    for (int i = 0; i < count; ++i)
        body += gate(i, ownTypes ? std::string(type) + std::to_string(i) : std::string(type),
                     "<input id='" + std::string(prefix) + std::to_string(i) + "'/>" +
                         pins("output", i % 7, std::string(prefix) + std::to_string(i + 1) + "_"));
    return body;
}

TEST(Layout, NetlistAnswersAsTheDocumentReads) {
    // Every query of the netlist against what the document says, read straight from it: each
    // terminal's gate or port, direction, net and rank; each gate's type and pin counts; each
    // net's drivers and readers in terminal order. The cases hold what the netlist keeps in
    // short form with a table for the exceptions: pins in blocks of 64, gates without pins,
    // counts past a byte, types past 256.
    const std::string wideGate = gate(1, "AND", pins("input", 300, "w") + "<output id='wo'/>") +
                                 gate(2, "AND", pins("input", 255, "w") + "<output id='wp'/>") +
                                 gate(3, "AND", pins("input", 254, "w") + "<output id='wq'/>");
    std::string manyDrivers;
    // All 300 gates drive n but only the first 255 drive m, which puts one net past the byte limit
    // and one exactly at it.
    for (int i = 0; i < 300; ++i)
        manyDrivers += gate(i, "BUF",
                            i < 255 ? "<input id='a'/><output id='n'/><output id='m'/>"
                                    : "<input id='a'/><output id='n'/>");
    // In the case of many types, T0 to T299 pass 256 before T5 comes back as an already known type
    // and NAND arrives as the 301st.
    const std::vector<std::pair<const char *, std::string>> cases{
        {"gates without pins among gates with pins",
         gate(1, "X", "") + gate(2, "AND", "<input id='a'/><input id='b'/><output id='c'/>") +
             gate(3, "Y", "") + gate(4, "Y", "") +
             gate(5, "NOT", "<input id='c'/><output id='d'/>") + gate(6, "Z", "") +
             gatesOfManySizes(40, "BUF", "p") + gate(7, "Z", "") +
             gatesOfManySizes(40, "BUF", "q")},
        {"gates without pins after the last with pins",
         gatesOfManySizes(30, "BUF", "p") + gate(1, "X", "") + gate(2, "Y", "")},
        {"gates beginning at every place of a 64-pin block",
         "<input id='p0'/>" + gatesOfManySizes(200, "OR", "p") + "<output id='p200'/>"},
        {"gates with 254, 255 and 300 inputs", gatesOfManySizes(20, "BUF", "p") + wideGate},
        {"nets with 255 and 300 drivers", "<input id='a'/>" + manyDrivers + "<output id='n'/>"},
        {"more than 256 types", gatesOfManySizes(300, "T", "p", true) +
                                    gate(1, "T5", "<input id='x'/>") +
                                    gate(2, "NAND", "<input id='x'/><output id='y'/>")},
        {"inputs after outputs",
         gate(1, "X", "<output id='p'/><input id='a'/><output id='q'/><input id='b'/>") +
             gate(2, "Y", "<input id='d'/><output id='r'/>") + gate(3, "Z", "") +
             gate(4, "X", "<output id='s'/>" + pins("input", 260, "i")) +
             gate(5, "Y", "<input id='e'/><output id='f'/><input id='g'/>")},
        {"all of it together",
         gate(1, "X", "") + wideGate + gatesOfManySizes(270, "T", "p", true) + gate(3, "Z", "") +
             gate(4, "X", "<output id='s'/>" + pins("input", 260, "i")) + manyDrivers},
    };
    for (const auto &[name, body] : cases) {
        SCOPED_TRACE(name);
        const Document document = Document::parse("<network>" + body + "</network>");
        const Netlist netlist = Netlist::fromDocument(document);

        struct Place {
            // Index of the gate for a pin, of the port for a network input or output; inputs and
            // outputs are counted separately.
            std::uint32_t owner;
            bool drives;
            std::string id;
            std::uint32_t rank;
        };
        std::vector<Place> pinPlaces, inputPlaces, outputPlaces;
        std::vector<std::string_view> types;
        std::vector<std::uint32_t> inputCounts, outputCounts;
        // A missing id reads as an empty one; both stand for a terminal without a net.
        const auto idOf = [&](Document::Node node) {
            return std::string(document.attribute(node, "id").value_or(""));
        };
        const Document::Node root = document.root();
        for (std::size_t i = 0; i < document.childCount(root); ++i) {
            const Document::Node child = document.child(root, i);
            // Seen from the nets the directions turn round: a network input drives its net like a
            // gate's output pin, and a network output reads like an input pin.
            if (child.kind == Document::Kind::Input)
                inputPlaces.push_back(
                    {static_cast<std::uint32_t>(inputPlaces.size()), true, idOf(child), 0});
            else if (child.kind == Document::Kind::Output)
                outputPlaces.push_back(
                    {static_cast<std::uint32_t>(outputPlaces.size()), false, idOf(child), 0});
            if (child.kind != Document::Kind::Gate)
                continue;
            std::uint32_t counts[2] = {0, 0}; // inputs, outputs
            for (std::size_t p = 0; p < document.childCount(child); ++p) {
                const Document::Node pin = document.child(child, p);
                const bool drives = pin.kind == Document::Kind::OutputPin;
                // drives picks the counter, false the inputs and true the outputs, and the value
                // before the increment is the rank. types.size() is this gate's index only because
                // its type is added after the pin loop.
                pinPlaces.push_back({static_cast<std::uint32_t>(types.size()), drives, idOf(pin),
                                     counts[drives]++});
            }
            types.push_back(document.attribute(child, "type").value_or(""));
            inputCounts.push_back(counts[0]);
            outputCounts.push_back(counts[1]);
        }
        // The netlist is expected to number all gate pins first, then the network's inputs, then
        // its outputs, wherever they stand in the document; places is indexed by that number.
        std::vector<Place> places = pinPlaces;
        places.insert(places.end(), inputPlaces.begin(), inputPlaces.end());
        places.insert(places.end(), outputPlaces.begin(), outputPlaces.end());

        // These stop the test on a mismatch, since the loops below use the netlist's counts to
        // index the expected lists.
        ASSERT_EQ(netlist.gateCount(), types.size());
        ASSERT_EQ(netlist.pinCount(), pinPlaces.size());
        ASSERT_EQ(netlist.terminalCount(), places.size());
        std::uint32_t faults = 0; // the first few are told, not thousands
        // Counts every mismatch but reports the first five of each case; a single report is enough
        // to fail the test.
        const auto expectEqual = [&](const auto &actual, const auto &expected, const char *what,
                                     std::size_t at) {
            if (actual != expected && ++faults <= 5)
                ADD_FAILURE() << what << " of " << at << ": " << ::testing::PrintToString(actual)
                              << ", expected " << ::testing::PrintToString(expected);
        };
        const GateSymbols symbols(netlist);
        for (std::uint32_t gate = 0; gate < netlist.gateCount(); ++gate) {
            expectEqual(netlist.gateType(GateIndex(gate)), types[gate], "type", gate);
            expectEqual(symbols.of(GateIndex(gate)), symbolOf(types[gate]), "symbol", gate);
            expectEqual(netlist.gateInputCount(GateIndex(gate)), inputCounts[gate], "inputs", gate);
            expectEqual(netlist.gateOutputCount(GateIndex(gate)), outputCounts[gate], "outputs",
                        gate);
        }
        std::map<std::string, std::pair<std::vector<Terminal>, std::vector<Terminal>>> netsById;
        for (std::uint32_t number = 0; number < places.size(); ++number) {
            const Terminal t(number);
            const Place &place = places[t];
            // A number below pinCount is a pin and has a gate; the rest are ports, so each kind
            // needs its own query.
            const std::uint32_t owner =
                t < netlist.pinCount() ? netlist.gateOfPin(t).value() : netlist.portOf(t).value();
            expectEqual(owner, place.owner, "owner", t);
            expectEqual(netlist.drives(t), place.drives, "direction", t);
            if (t < netlist.pinCount()) {
                expectEqual(netlist.pinRank(t), place.rank, "rank", t);
                expectEqual(netlist.firstPin(GateIndex(place.owner)) <= t &&
                                t < netlist.endPin(GateIndex(place.owner)),
                            true, "pins of its gate", t);
            }
            // Skipping here keeps the empty id out of netsById, whose size is compared with the
            // number of nets below.
            if (place.id.empty()) {
                expectEqual(netlist.netOf(t), none, "no net", t);
                continue;
            }
            expectEqual(netlist.netOf(t) < netlist.netCount(), true, "net", t);
            expectEqual(netlist.netId(NetIndex(netlist.netOf(t))), std::string_view(place.id),
                        "net", t);
            auto &[drivers, readers] = netsById[place.id];
            (place.drives ? drivers : readers).push_back(t);
        }
        // This has to precede the loop, where the index operator would add an entry for an id the
        // document lacks.
        ASSERT_EQ(netlist.netCount(), netsById.size());
        for (std::uint32_t net = 0; net < netlist.netCount(); ++net) {
            const auto &[drivers, readers] = netsById[std::string(netlist.netId(NetIndex(net)))];
            const auto driversOf = netlist.drivers(NetIndex(net)),
                       readersOf = netlist.readers(NetIndex(net));
            expectEqual(std::vector<Terminal>(driversOf.begin(), driversOf.end()), drivers,
                        "drivers", net);
            expectEqual(std::vector<Terminal>(readersOf.begin(), readersOf.end()), readers,
                        "readers", net);
        }

        const Drawing drawing = layoutNetwork(netlist);
        EXPECT_EQ(firstOf(drawingFaults(drawing)), std::vector<std::string>{});
        EXPECT_EQ(firstOf(svgFaults(document, drawing, DrawingScope::Whole)),
                  std::vector<std::string>{});
    }
}

TEST(Layout, SymbolsOfTypes) {
    // Letter case is ignored, names wrapped as in $_NOT_ are accepted, BUFF equals BUF, and an
    // unknown or empty type falls back to a box.
    const std::vector<std::pair<std::string_view, Symbol>> cases{
        {"AND", Symbol::And},  {"nand", Symbol::Nand},  {"$_OR_", Symbol::Or},
        {"Nor", Symbol::Nor},  {"$_XOR_", Symbol::Xor}, {"XNOR", Symbol::Xnor},
        {"not", Symbol::Not},  {"$_NOT_", Symbol::Not}, {"BUF", Symbol::Buf},
        {"BUFF", Symbol::Buf}, {"DFF", Symbol::Box},    {"", Symbol::Box},
    };
    for (const auto &[type, symbol] : cases)
        EXPECT_EQ(symbolOf(type), symbol) << type;
}

TEST(Layout, FailsAsTheMapDoes) {
    const Document document =
        Document::parse("<n><gate y='1' type='A'/><gate y='x' type='B'/></n>");
    EXPECT_THROW(Netlist::fromDocument(document), EConvertError);
}

TEST(Layout, QueriesFindWhatIsDrawn) {
    const Document document = Document::parse("<network><input id='a'/>" +
                                              gate(1, "NOT", "<input id='a'/><output id='b'/>") +
                                              "<output id='b'/></network>");
    const Netlist netlist = Netlist::fromDocument(document);
    const Drawing drawing = layoutNetwork(netlist);
    const std::uint32_t element = drawing.elementOfGate(GateIndex(0));
    const Rect box = drawing.element(ElementIndex(element)).box;
    EXPECT_EQ(drawing.elementAt({box.x + 1, box.y + 1}), element);
    EXPECT_EQ(drawing.elementAt({box.x - 100, box.y}), none);
    // The NOT gate lists its input first, so the next terminal is the output driving b.
    const Terminal out(netlist.firstPin(GateIndex(0)) + 1);
    EXPECT_EQ(drawing.terminalAt(drawing.terminalPosition(out), 1), out);
    std::vector<Segment> segments;
    drawing.segmentsOfNet(NetIndex(netlist.netNamed("b")), segments);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(drawing.netAt(segments[0].to, 0), netlist.netNamed("b"));
    std::vector<ElementIndex> found;
    drawing.elementsIn(drawing.bounds(), found);
    EXPECT_EQ(found.size(), drawing.elements().size());
}

// Reads a circuit in the format its extension names and writes it out as a network document with y
// taken from the gate levels, so circuits go through the same parser as handwritten documents. The
// format is dereferenced unchecked: the extension must be a known one.
Document circuit(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    const auto network = convert::readNetwork(in, *convert::formatOfExtension(path));
    std::ostringstream document;
    convert::writeDocument(network, network.positions(convert::YMode::Level), document);
    return Document::parse(document.str());
}

/// The rule reader's findings on the SVG of `drawing`, one line each.
std::vector<std::string> svgFaults(const Document &document, const Drawing &drawing,
                                   DrawingScope scope) {
    // Goes through the written text and not the drawing in memory, so it also covers errors of the
    // SVG writer that drawingFaults cannot see. scope tells the checker whether the document is
    // drawn whole or as a cone.
    std::ostringstream svg;
    writeSvg(drawing, svg);
    std::vector<std::string> lines;
    for (const auto &ruleBreak : checkDrawing(document, svg.str(), scope))
        lines.push_back(formatBreak(ruleBreak));
    return lines;
}

/// The values of `attribute` in `svg`, in order.
std::vector<std::string> attributeValues(const std::string &svg, const std::string &attribute) {
    std::vector<std::string> values;
    // The leading space and the equals sign keep a name from matching inside a longer one: gate
    // does not match data-gate. This is a plain text search that returns values as written, with
    // escapes left in.
    const std::string key = ' ' + attribute + "=\"";
    for (auto at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1)) {
        const auto from = at + key.size();
        values.push_back(svg.substr(from, svg.find('"', from) - from));
    }
    return values;
}

TEST(Layout, PartOfADrawingHoldsWhatMeetsTheArea) {
    const Document document = circuit(sourcePath("tests/data/circuits/iscas85/c7552.bench"));
    const Netlist netlist = Netlist::fromDocument(document);
    const Drawing drawing = layoutNetwork(netlist);
    const Rect middle = drawing.element(ElementIndex(drawing.elements().size() / 2)).box;
    const Rect area{middle.x - 150, middle.y - 100, 300, 200};
    std::ostringstream out;
    writeSvg(drawing, out, area);
    const std::string svg = out.str();

    std::vector<ElementIndex> inArea;
    drawing.elementsIn(area, inArea);
    std::vector<std::string> expectedGates;
    for (const std::uint32_t e : inArea)
        if (drawing.element(ElementIndex(e)).kind == Drawing::ElementKind::Gate)
            expectedGates.push_back(std::to_string(
                netlist.gateNumber(GateIndex(drawing.element(ElementIndex(e)).index))));
    std::vector<std::string> gates = attributeValues(svg, "data-gate");
    // Numbers are sorted as text, 10 before 9, which does no harm since both lists are sorted
    // alike. Sorting drops the order but not duplicates, so a gate written twice fails.
    std::sort(expectedGates.begin(), expectedGates.end());
    std::sort(gates.begin(), gates.end());
    EXPECT_FALSE(gates.empty());
    EXPECT_EQ(gates, expectedGates);
    EXPECT_EQ(attributeValues(svg, "viewBox").front(),
              std::to_string(area.x) + ' ' + std::to_string(area.y) + ' ' +
                  std::to_string(area.width) + ' ' + std::to_string(area.height));
    // The part must take less than a tenth of the whole drawing's size, which rules out writing
    // everything and leaving the viewBox to clip it.
    EXPECT_LT(svg.size() * 10, [&] {
        std::ostringstream whole;
        writeSvg(drawing, whole);
        return whole.str().size();
    }());
    EXPECT_NO_THROW(Document::parse(svg)) << "not well-formed";
}

/// The ISCAS and EPFL circuits of the repository, each a test of its own so that they run side by
/// side.
std::vector<std::filesystem::path> circuitFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto *folder : {"iscas85", "epfl"})
        for (const auto &entry : std::filesystem::directory_iterator(
                 std::filesystem::path(QUENDRAL_CIRCUITS_DIR) / folder))
            if (entry.path().extension() == ".bench" || entry.path().extension() == ".aig")
                files.push_back(entry.path());
    // Directory order is unspecified; sorting gives the same list of tests on each run.
    std::sort(files.begin(), files.end());
    return files;
}

class Circuit : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(Circuit, KeepsTheRules) {
    // The circuit whole, with and without bubbles, its SVG read back by the rule reader; the
    // largest (hyp) as fan-in cones of depth 12 from some of its outputs, to keep the suite quick.
    const Document document = circuit(GetParam());
    const Netlist netlist = Netlist::fromDocument(document);
    // Above 100,000 gates the circuit is drawn as cones only, from outputs 0, 16, 32 and so on,
    // and the check of the gate count is skipped.
    const bool large = netlist.gateCount() > 100'000;
    for (const bool bubbles : {false, true}) {
        SCOPED_TRACE(bubbles ? "with bubbles" : "without bubbles");
        if (large) {
            for (std::uint32_t o = 0; o < netlist.outputCount(); o += 16) {
                const auto cone =
                    layoutCone(netlist, {netlist.netOf(netlist.outputTerminal(PortIndex(o)))}, 12,
                               ConeDirection::FanIn, {.bubbles = bubbles});
                EXPECT_EQ(drawingFaults(cone), std::vector<std::string>{});
                EXPECT_EQ(firstOf(svgFaults(document, cone, DrawingScope::Cone)),
                          std::vector<std::string>{});
            }
            continue;
        }
        const Drawing drawing = layoutNetwork(netlist, {.bubbles = bubbles});
        // Bubbles are elements of kind Gate as well, so the count must equal the number of gates
        // with and without them; a gate left out or drawn twice shows here.
        std::size_t drawnGates = 0;
        for (const auto &element : drawing.elements())
            drawnGates += element.kind == Drawing::ElementKind::Gate;
        EXPECT_EQ(drawnGates, netlist.gateCount());
        EXPECT_EQ(firstOf(drawingFaults(drawing)), std::vector<std::string>{});
        EXPECT_EQ(firstOf(svgFaults(document, drawing, DrawingScope::Whole)),
                  std::vector<std::string>{});
    }
}

// The file's stem becomes the test's name. GoogleTest needs these unique and made of letters,
// digits and underscores, so two circuits may not share a stem, not even across folders or
// extensions.
INSTANTIATE_TEST_SUITE_P(Layout, Circuit, ::testing::ValuesIn(circuitFiles()),
                         [](const auto &info) { return info.param.stem().string(); });

TEST(Layout, FuzzInputsKeepTheRules) {
    // The layout fuzz target's seeds and the inputs that once broke a rule, drawn whole.
    const auto fuzzDir = std::filesystem::path(QUENDRAL_SOURCE_DIR) / "tests" / "fuzz";
    for (const auto *folder : {"corpus", "regressions"})
        for (const auto &entry : std::filesystem::directory_iterator(fuzzDir / folder / "layout")) {
            // Names the input in a failure's message. The inputs must be ones the map can number,
            // since an exception from fromDocument would fail the test.
            SCOPED_TRACE(entry.path().string());
            const Document document = Document::parse(quendral::testing::readFile(entry.path()));
            const Netlist netlist = Netlist::fromDocument(document);
            for (const bool bubbles : {false, true}) {
                const Drawing drawing = layoutNetwork(netlist, {.bubbles = bubbles});
                EXPECT_EQ(firstOf(drawingFaults(drawing)), std::vector<std::string>{});
                EXPECT_EQ(firstOf(svgFaults(document, drawing, DrawingScope::Whole)),
                          std::vector<std::string>{});
            }
        }
}

TEST(Layout, ConesKeepTheRules) {
    // Cones of c17 and c7552 from nets and gates, each way, read back as cone drawings.
    for (const auto *name : {"c17.bench", "c7552.bench"}) {
        SCOPED_TRACE(name);
        const Document document =
            circuit(std::filesystem::path(QUENDRAL_CIRCUITS_DIR) / "iscas85" / name);
        const Netlist netlist = Netlist::fromDocument(document);
        for (const auto direction :
             {ConeDirection::FanIn, ConeDirection::FanOut, ConeDirection::Both})
            for (std::uint32_t gate = 0; gate < netlist.gateCount(); gate += 97) {
                // The start has two parts, a net and a gate, and the net is left empty here. Cones
                // of depth 4 start at gates 0, 97, 194 and so on; a circuit of fewer than 98 gates
                // gives only those of gate 0.
                const auto cone =
                    layoutCone(netlist, {NetIndex::nothing(), GateIndex(gate)}, 4, direction, {});
                EXPECT_EQ(firstOf(svgFaults(document, cone, DrawingScope::Cone)),
                          std::vector<std::string>{});
            }
    }
}

/// A chain of `gates` NOT gates, closed into a loop when asked.
std::string chain(std::size_t gates, bool loop) {
    // Gate i reads net n<i> and drives the next one. Three gates give n0 to n3 with n0 as network
    // input; as a loop the last gate drives n0 again, so there is no network input and n3 does not
    // exist.
    std::string body = loop ? "" : "<input id='n0'/>";
    for (std::size_t i = 0; i < gates; ++i)
        body += "<gate y='" + std::to_string(i) + "' type='NOT'><input id='n" + std::to_string(i) +
                "'/><output id='n" + std::to_string(loop && i + 1 == gates ? 0 : i + 1) +
                "'/></gate>";
    return "<network>" + body + "</network>";
}

/// A loop-free network of AND and NOT gates, each reading random nets made before it (NOTs
/// read by one gate become bubbles), with the gates written in the document in their own order
/// or backwards; `y` keeps their map numbers the same either way.
std::string randomNetwork(bool backwards) {
    // The fixed seed makes both calls draw the same gates, without which comparing the two
    // document orders would mean nothing.
    std::mt19937 random(7);
    std::vector<std::string> gates;
    constexpr int inputs = 8, count = 300;
    std::string body;
    for (int i = 0; i < inputs; ++i)
        body += "<input id='n" + std::to_string(i) + "'/>";
    // Picks from 0 to net - 1, so a gate cannot read its own output or a later one, and no loop
    // can arise.
    const auto earlier = [&](int net) {
        return "<input id='n" + std::to_string(std::uniform_int_distribution(0, net - 1)(random)) +
               "'/>";
    };
    // net serves as the output's id and as y. Of the nets 8 to 307 the multiples of 3, from 9 to
    // 306, make 100 NOTs; the other 200 gates are ANDs, which may read one net twice.
    for (int net = inputs; net < inputs + count; ++net) {
        const bool isNot = net % 3 == 0;
        gates.push_back(gate(net, isNot ? "NOT" : "AND",
                             earlier(net) + (isNot ? "" : earlier(net)) + "<output id='n" +
                                 std::to_string(net) + "'/>"));
    }
    // Only the place in the document changes; ids and y stay with their gate, so gate number 1 is
    // the one driving n8 either way.
    if (backwards)
        std::reverse(gates.begin(), gates.end());
    for (const auto &g : gates)
        body += g;
    return "<network>" + body + "<output id='n" + std::to_string(inputs + count - 1) +
           "'/></network>";
}

TEST(Layout, ConesCountOnlyTheReadersTheyDraw) {
    // Net n has 30 readers in the network, too many to wire; a cone of one of them holds
    // only that one, so its driver and reader are joined by a wire.
    std::string body =
        "<network><input id='a'/>" + gate(1, "NOT", "<input id='a'/><output id='n'/>");
    for (int i = 0; i < 30; ++i)
        body += gate(2 + i, "BUF", "<input id='n'/><output id='r" + std::to_string(i) + "'/>");
    const Document document = Document::parse(body + "</network>");
    const Netlist netlist = Netlist::fromDocument(document);
    // Gate 0 lists its input first, so the next terminal is its output, the driver of n; gate 1 is
    // the first of the 30 readers.
    const Terminal driven(netlist.firstPin(GateIndex(0)) + 1);
    const Terminal read = netlist.firstPin(GateIndex(1));
    const Drawing whole = layoutNetwork(netlist);
    EXPECT_EQ(whole.pinState(driven), Drawing::PinState::Stubbed);
    const Drawing cone =
        layoutCone(netlist, {NetIndex::nothing(), GateIndex(1)}, 1, ConeDirection::FanIn);
    EXPECT_EQ(cone.pinState(read), Drawing::PinState::Wired);
    EXPECT_EQ(cone.pinState(driven), Drawing::PinState::Stubbed); // its other readers are elsewhere
    // The driver counts as stubbed in both drawings, so its state cannot show the wire; a track
    // for the net does.
    EXPECT_NE(cone.trackOfNet(netlist.netOf(read)), none);
}

TEST(Layout, ColumnsDoNotDependOnTheGatesDocumentOrder) {
    // Gates written after their drivers are levelled in one pass; others by a search for loops.
    for (const bool bubbles : {false, true}) {
        const Document inOrder = Document::parse(randomNetwork(false));
        const Document backwards = Document::parse(randomNetwork(true));
        const Netlist inOrderNetlist = Netlist::fromDocument(inOrder);
        const Netlist backwardsNetlist = Netlist::fromDocument(backwards);
        // Shapes are matched by gate number, which the document order leaves alone. Only the
        // columns are compared; order, tracks and stubs are not.
        const Shape expected = shapeOf(layoutNetwork(inOrderNetlist, {.bubbles = bubbles}));
        const Shape actual = shapeOf(layoutNetwork(backwardsNetlist, {.bubbles = bubbles}));
        EXPECT_EQ(actual.columns, expected.columns) << "bubbles " << bubbles;
        EXPECT_GT(*std::max_element(expected.columns.begin(), expected.columns.end()), 5u);
    }
}

TEST(Layout, MillionGateChainAndLoopNeedNoDeepRecursion) {
    for (const bool loop : {false, true}) {
        // One nested call per gate would go a million deep here and exhaust a stack of usual size.
        const Document document = Document::parse(chain(1'000'000, loop));
        const Netlist netlist = Netlist::fromDocument(document);
        const Drawing drawing = layoutNetwork(netlist);
        // A column for each gate and one at either side for the network's inputs and outputs,
        // present even in the loop, which has neither.
        EXPECT_EQ(drawing.columns().size(), 1'000'002u);
        EXPECT_EQ(statisticsOf(drawing).maxTracks, 1u);
    }
}

} // namespace
} // namespace quendral::testing

#include "DrawingRules.h"

#include <SvgRules.h>
#include <TestSupport.h>

#include <quendral/layout/Layout.h>
#include <quendral/layout/Svg.h>
#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>

#include <Readers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quendral::testing {
namespace {

using namespace layout;

/// The column of each gate, by number; the stubbed terminals' count; the most tracks.
struct Shape {
    std::vector<std::uint32_t> columns;
    std::vector<std::uint32_t> order; ///< gate numbers, column after column, top to bottom
    std::uint32_t tracks;
    std::uint64_t stubs;
};

std::vector<std::string> svgFaults(const Document &document, const Drawing &drawing,
                                   DrawingScope scope);

Shape shapeOf(const Drawing &drawing) {
    Shape shape{{}, {}, statisticsOf(drawing).maxTracks, statisticsOf(drawing).stubs};
    const Netlist &netlist = drawing.netlist();
    for (std::uint32_t number = 1; number <= netlist.gateCount(); ++number) {
        const std::uint32_t element = drawing.elementOfGate(netlist.gateNumbered(number));
        shape.columns.push_back(element == none ? none : drawing.element(element).column);
    }
    for (const auto &element : drawing.elements())
        if (element.kind == Drawing::ElementKind::Gate && !element.bubble)
            shape.order.push_back(netlist.gateNumber(element.index));
    return shape;
}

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

std::string fanOut() {
    std::string body = "<input id='a'/>" + gate(0, "BUF", "<input id='a'/><output id='b'/>");
    for (int i = 0; i < 17; ++i)
        body += gate(i + 1, "NOT", "<input id='b'/><output id='o" + std::to_string(i) + "'/>");
    return body;
}

TEST(Layout, SmallNetworks) {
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

TEST(Layout, PinsStandInTheirDirectionsOrder) {
    // Inputs and outputs listed in any order: each side's pins top to bottom in document order.
    const Document document = Document::parse(
        "<network>" +
        gate(1, "X",
             "<output id='p'/><input id='a'/><output id='q'/><input id='b'/><input id='c'/>") +
        gate(2, "Y", "<input id='d'/><input id='e'/><output id='r'/>") + "</network>");
    const Netlist netlist = Netlist::fromDocument(document);
    const std::vector<std::uint32_t> ranks{0, 0, 1, 1, 2, 0, 1, 0};
    for (Terminal t = 0; t < netlist.pinCount(); ++t)
        EXPECT_EQ(netlist.pinRank(t), ranks[t]) << "pin " << t;
    EXPECT_EQ(netlist.gateInputCount(0), 3u);
    EXPECT_EQ(netlist.gateOutputCount(0), 2u);
    const Drawing drawing = layoutNetwork(netlist);
    EXPECT_LT(drawing.terminalPosition(1).y, drawing.terminalPosition(3).y);
    EXPECT_LT(drawing.terminalPosition(3).y, drawing.terminalPosition(4).y);
    EXPECT_LT(drawing.terminalPosition(0).y, drawing.terminalPosition(2).y);
    EXPECT_EQ(svgFaults(document, drawing, DrawingScope::Whole), std::vector<std::string>{});
}

TEST(Layout, SymbolsOfTypes) {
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
    const std::uint32_t element = drawing.elementOfGate(0);
    const Rect box = drawing.element(element).box;
    EXPECT_EQ(drawing.elementAt({box.x + 1, box.y + 1}), element);
    EXPECT_EQ(drawing.elementAt({box.x - 100, box.y}), none);
    const Terminal out = netlist.firstPin(0) + 1;
    EXPECT_EQ(drawing.terminalAt(drawing.terminalPosition(out), 1), out);
    std::vector<Segment> segments;
    drawing.segmentsOfNet(netlist.netNamed("b"), segments);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(drawing.netAt(segments[0].to, 0), netlist.netNamed("b"));
    std::vector<std::uint32_t> found;
    drawing.elementsIn(drawing.bounds(), found);
    EXPECT_EQ(found.size(), drawing.elements().size());
}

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
    const Rect middle = drawing.element(drawing.elements().size() / 2).box;
    const Rect area{middle.x - 150, middle.y - 100, 300, 200};
    std::ostringstream out;
    writeSvg(drawing, out, area);
    const std::string svg = out.str();

    std::vector<std::uint32_t> inArea;
    drawing.elementsIn(area, inArea);
    std::vector<std::string> expectedGates;
    for (const std::uint32_t e : inArea)
        if (drawing.element(e).kind == Drawing::ElementKind::Gate)
            expectedGates.push_back(std::to_string(netlist.gateNumber(drawing.element(e).index)));
    std::vector<std::string> gates = attributeValues(svg, "data-gate");
    std::sort(expectedGates.begin(), expectedGates.end());
    std::sort(gates.begin(), gates.end());
    EXPECT_FALSE(gates.empty());
    EXPECT_EQ(gates, expectedGates);
    EXPECT_EQ(attributeValues(svg, "viewBox").front(),
              std::to_string(area.x) + ' ' + std::to_string(area.y) + ' ' +
                  std::to_string(area.width) + ' ' + std::to_string(area.height));
    EXPECT_LT(svg.size() * 10, [&] {
        std::ostringstream whole;
        writeSvg(drawing, whole);
        return whole.str().size();
    }());
    EXPECT_NO_THROW(Document::parse(svg)) << "not well-formed";
}

/// At most the first few of `faults`, so that a broken drawing does not flood the log.
std::vector<std::string> firstOf(std::vector<std::string> faults) {
    faults.resize(std::min<std::size_t>(faults.size(), 5));
    return faults;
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
    std::sort(files.begin(), files.end());
    return files;
}

class Circuit : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(Circuit, KeepsTheRules) {
    // The circuit whole, with and without bubbles, its SVG read back by the rule reader; the
    // largest (hyp) as fan-in cones of depth 12 from some of its outputs, to keep the suite quick.
    const Document document = circuit(GetParam());
    const Netlist netlist = Netlist::fromDocument(document);
    const bool large = netlist.gateCount() > 100'000;
    for (const bool bubbles : {false, true}) {
        SCOPED_TRACE(bubbles ? "with bubbles" : "without bubbles");
        if (large) {
            for (std::uint32_t o = 0; o < netlist.outputCount(); o += 16) {
                const auto cone =
                    layoutCone(netlist, {netlist.netOf(netlist.outputTerminal(o)), none}, 12,
                               ConeDirection::FanIn, {.bubbles = bubbles});
                EXPECT_EQ(drawingFaults(cone), std::vector<std::string>{});
                EXPECT_EQ(firstOf(svgFaults(document, cone, DrawingScope::Cone)),
                          std::vector<std::string>{});
            }
            continue;
        }
        const Drawing drawing = layoutNetwork(netlist, {.bubbles = bubbles});
        std::size_t drawnGates = 0;
        for (const auto &element : drawing.elements())
            drawnGates += element.kind == Drawing::ElementKind::Gate;
        EXPECT_EQ(drawnGates, netlist.gateCount());
        EXPECT_EQ(firstOf(drawingFaults(drawing)), std::vector<std::string>{});
        EXPECT_EQ(firstOf(svgFaults(document, drawing, DrawingScope::Whole)),
                  std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Layout, Circuit, ::testing::ValuesIn(circuitFiles()),
                         [](const auto &info) { return info.param.stem().string(); });

TEST(Layout, FuzzInputsKeepTheRules) {
    // The layout fuzz target's seeds and the inputs that once broke a rule, drawn whole.
    const auto fuzzDir = std::filesystem::path(QUENDRAL_SOURCE_DIR) / "tests" / "fuzz";
    for (const auto *folder : {"corpus", "regressions"})
        for (const auto &entry : std::filesystem::directory_iterator(fuzzDir / folder / "layout")) {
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
                const auto cone = layoutCone(netlist, {none, gate}, 4, direction, {});
                EXPECT_EQ(firstOf(svgFaults(document, cone, DrawingScope::Cone)),
                          std::vector<std::string>{});
            }
    }
}

/// A chain of `gates` NOT gates, closed into a loop when asked.
std::string chain(std::size_t gates, bool loop) {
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
    std::mt19937 random(7);
    std::vector<std::string> gates;
    constexpr int inputs = 8, count = 300;
    std::string body;
    for (int i = 0; i < inputs; ++i)
        body += "<input id='n" + std::to_string(i) + "'/>";
    const auto earlier = [&](int net) {
        return "<input id='n" + std::to_string(std::uniform_int_distribution(0, net - 1)(random)) +
               "'/>";
    };
    for (int net = inputs; net < inputs + count; ++net) {
        const bool isNot = net % 3 == 0;
        gates.push_back(gate(net, isNot ? "NOT" : "AND",
                             earlier(net) + (isNot ? "" : earlier(net)) + "<output id='n" +
                                 std::to_string(net) + "'/>"));
    }
    if (backwards)
        std::reverse(gates.begin(), gates.end());
    for (const auto &g : gates)
        body += g;
    return "<network>" + body + "<output id='n" + std::to_string(inputs + count - 1) +
           "'/></network>";
}

TEST(Layout, ColumnsDoNotDependOnTheGatesDocumentOrder) {
    // Gates written after their drivers are levelled in one pass; others by a search for loops.
    for (const bool bubbles : {false, true}) {
        const Document inOrder = Document::parse(randomNetwork(false));
        const Document backwards = Document::parse(randomNetwork(true));
        const Netlist inOrderNetlist = Netlist::fromDocument(inOrder);
        const Netlist backwardsNetlist = Netlist::fromDocument(backwards);
        const Shape expected = shapeOf(layoutNetwork(inOrderNetlist, {.bubbles = bubbles}));
        const Shape actual = shapeOf(layoutNetwork(backwardsNetlist, {.bubbles = bubbles}));
        EXPECT_EQ(actual.columns, expected.columns) << "bubbles " << bubbles;
        EXPECT_GT(*std::max_element(expected.columns.begin(), expected.columns.end()), 5u);
    }
}

TEST(Layout, MillionGateChainAndLoopNeedNoDeepRecursion) {
    for (const bool loop : {false, true}) {
        const Document document = Document::parse(chain(1'000'000, loop));
        const Netlist netlist = Netlist::fromDocument(document);
        const Drawing drawing = layoutNetwork(netlist);
        EXPECT_EQ(drawing.columns().size(), 1'000'002u);
        EXPECT_EQ(statisticsOf(drawing).maxTracks, 1u);
    }
}

} // namespace
} // namespace quendral::testing

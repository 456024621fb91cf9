// Nets without a driver or with several, loops, flip-flops and latches, re-evaluation after a
// change, and the explanation of a value.
#include "SimSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quendral::sim {
namespace {

using testing::fromNetlist;
using testing::fromXml;

constexpr std::uint64_t all = ~std::uint64_t{0};
// Each of the 64 bit positions is a vector of its own. A vector whose value is X has its bit set
// in `unknown` and clear in `bits`, so words can be compared mask by mask.
const Word zero = Word::known(0), one = Word::known(all), unknown = Word::allUnknown();

std::string gate(std::string_view type, std::vector<std::string> inputs, std::string output) {
    // Counts on across calls, so gates put together into one network get different y values.
    static int y = 0;
    std::string xml = "<gate y=\"" + std::to_string(++y) + "\" type=\"" + std::string(type) + "\">";
    for (const std::string &input : inputs)
        xml += "<input id=\"" + input + "\"/>";
    return xml + "<output id=\"" + output + "\"/></gate>";
}

std::string network(std::vector<std::string> inputs, std::string body,
                    std::vector<std::string> outputs) {
    std::string xml = "<network>";
    for (const std::string &input : inputs)
        xml += "<input id=\"" + input + "\"/>";
    xml += body;
    for (const std::string &output : outputs)
        xml += "<output id=\"" + output + "\"/>";
    return xml + "</network>";
}

struct NetCase {
    const char *name;
    std::string xml;
    std::vector<std::pair<std::string, Word>> inputs;
    std::vector<std::pair<std::string, Word>> expected;
};

class Nets : public ::testing::TestWithParam<NetCase> {};

// Each case is evaluated twice, once by update() after the inputs are set and once by
// evaluateAll() on a second simulator, so a net that only one of them gets right shows up.
TEST_P(Nets, TakeTheirValues) {
    const NetCase &c = GetParam();
    auto sim = fromXml(c.xml);
    for (const auto &[id, value] : c.inputs)
        sim->set(id, value);
    sim->simulator.update();
    for (const auto &[id, value] : c.expected) {
        EXPECT_EQ(sim->net(id).bits, value.bits) << c.name << ": " << id;
        EXPECT_EQ(sim->net(id).unknown, value.unknown) << c.name << ": " << id;
    }
    // The same from scratch.
    auto fresh = fromXml(c.xml);
    for (const auto &[id, value] : c.inputs)
        fresh->set(id, value);
    fresh->simulator.evaluateAll();
    for (const auto &[id, value] : c.expected)
        EXPECT_EQ(fresh->net(id), value) << c.name << " evaluated whole: " << id;
}

// Drivers of one net that agree give their value and others X: 1100 and 1010 agree on 1 in vector
// 3 and on 0 in vector 0, so m is 1000 with X in 0110. A loop has a known value only where its
// inputs decide it. For the cross-coupled NANDs vector 0 has s at 0 and sets q, vector 1 has r at
// 0 and clears it, vector 2 has both at 1 and leaves X, and from vector 3 on both are 0 and both
// outputs 1.
std::vector<NetCase> netCases() {
    const Word mixed{0x0F, 0xF0}; // 1 in vectors 0-3, X in 4-7, 0 above
    // In the loop through several gates, vector 2 has a at 1 and b at 0, so w and z only pass X
    // round to each other. In vector 0 b forces w to 1, and in vectors 1 and 3 a at 0 forces z to
    // 0.
    return {
        {"undriven",
         network({"a"}, gate("AND", {"a", "u"}, "y"), {"y"}),
         {{"a", Word::known(0xFF)}},
         {{"u", unknown}, {"y", Word{0, 0xFF}}}},
        {"agreeing drivers",
         network({"a", "b"}, gate("BUF", {"a"}, "m") + gate("BUF", {"b"}, "m"), {"m"}),
         {{"a", Word::known(0b1100)}, {"b", Word::known(0b1010)}},
         {{"m", Word{0b1000, 0b0110}}}},
        {"input and gate drive one net",
         network({"a", "b"}, gate("NOT", {"b"}, "a"), {"a"}),
         {{"a", Word::known(0b01)}, {"b", Word::known(0b10)}},
         {{"a", Word{0b01, ~std::uint64_t{0b11}}}}},
        {"drivers with X",
         network({"a", "b"}, gate("BUF", {"a"}, "m") + gate("BUF", {"b"}, "m"), {"m"}),
         {{"a", mixed}, {"b", Word::known(0x0F)}},
         {{"m", Word{0x0F, 0xF0}}}},
        {"oscillating loop",
         network({"a"}, gate("NOT", {"y"}, "y"), {"y"}),
         {{"a", zero}},
         {{"y", unknown}}},
        {"AND loop decided by its input",
         network({"a"}, gate("AND", {"a", "y"}, "y"), {"y"}),
         {{"a", Word::known(0b01)}},
         {{"y", Word{0, 0b01}}}},
        {"cross-coupled NANDs",
         network({"s", "r"},
                 gate("NAND", {"s", "qn"}, "q") + gate("NAND", {"r", "q"}, "qn") +
                     gate("NOT", {"q"}, "after"),
                 {"q", "after"}),
         {{"s", Word::known(0b110)}, {"r", Word::known(0b101)}},
         {{"q", Word{~std::uint64_t{0b110}, 0b100}},
          {"qn", Word{~std::uint64_t{0b101}, 0b100}},
          {"after", Word{0b010, 0b100}}}},
        {"loop through several gates",
         network({"a", "b"},
                 gate("OR", {"b", "z"}, "w") + gate("BUF", {"w"}, "v") +
                     gate("AND", {"a", "v"}, "z"),
                 {"z"}),
         {{"a", Word::known(0b0101)}, {"b", Word::known(0b0011)}},
         {{"z", Word{0b0001, 0b0100}}, {"w", Word{0b0011, 0b0100}}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, Nets, ::testing::ValuesIn(netCases()),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

/// One flip-flop or latch of `type` with pins named as its parts, clocked over rows of pin
/// values and the state expected after each clock.
struct StorageCase {
    std::string type;
    // The order is that of the gate's input pins and of the characters in each step, and it
    // differs between types.
    std::vector<std::string> pins;
    std::vector<std::pair<std::string, char>> steps; // a character per pin, the state after
};

class StorageTypes : public ::testing::TestWithParam<StorageCase> {};

TEST_P(StorageTypes, TakeTheirNextState) {
    const StorageCase &c = GetParam();
    auto sim = fromXml(network(c.pins, gate(c.type, c.pins, "q"), {"q"}), InitialState::Zero);
    EXPECT_TRUE(sim->circuit.unknownTypes().empty()) << c.type;
    EXPECT_EQ(sim->output("q"), zero);
    // The state carries over from row to row, so the rows of a case cannot be reordered: a row
    // that expects the state to hold relies on the one before.
    for (const auto &[pins, state] : c.steps) {
        for (std::size_t i = 0; i < c.pins.size(); ++i)
            sim->set(c.pins[i], pins[i] == 'x' ? unknown : pins[i] == '1' ? one : zero);
        // update() has to bring the pins' values in before clock() takes the next state. The clock
        // pin's own level plays no part: $_DFF_P_ takes d in its first row with c at 0.
        sim->simulator.update();
        sim->simulator.clock();
        EXPECT_EQ(logicChar(sim->output("q").at(0)), state) << c.type << " after " << pins;
    }
}

// X on a control pin gives a known state only when both of its values lead to the same one:
// $_SDFF_PP0_ with r at x takes 0 for d at 0 and X for d at 1. The reset of $_SDFFE_PN1N_ acts
// with the enable off (0001 gives 1), that of $_SDFFCE_PP1P_ needs it (0010 stays 0). Where set
// and reset are both active, reset wins, as in 0110 of $_DFFSR_PPP_.
std::vector<StorageCase> storageCases() {
    return {
        {"DFF", {"d"}, {{"1", '1'}, {"0", '0'}, {"x", 'x'}, {"1", '1'}}},
        {"$_FF_", {"d"}, {{"1", '1'}, {"0", '0'}}},
        {"$_DFF_P_", {"d", "c"}, {{"10", '1'}, {"01", '0'}}},
        {"$_DFF_NP1_", {"d", "c", "r"}, {{"00", '0'}, {"001", '1'}, {"101", '1'}, {"000", '0'}}},
        {"$_DFFE_PN_", {"d", "c", "e"}, {{"101", '0'}, {"100", '1'}, {"001", '1'}, {"00x", 'x'}}},
        {"$_DFFE_PP0P_", {"d", "c", "r", "e"}, {{"1001", '1'}, {"1011", '0'}, {"1000", '0'}}},
        {"$_SDFFE_PN1N_", {"d", "c", "r", "e"}, {{"0001", '1'}, {"0010", '0'}, {"1011", '0'}}},
        {"$_SDFFCE_PP1P_", {"d", "c", "r", "e"}, {{"0010", '0'}, {"0011", '1'}, {"0001", '0'}}},
        {"$_SDFF_PP0_",
         {"d", "c", "r"},
         {{"100", '1'}, {"101", '0'}, {"1x0", '1'}, {"00x", '0'}, {"10x", 'x'}}},
        {"$_DFFSR_PPP_", {"c", "s", "r", "d"}, {{"0100", '1'}, {"0110", '0'}, {"0001", '1'}}},
        {"$_DFFSRE_PNPP_",
         {"c", "s", "r", "e", "d"},
         {{"01011", '1'}, {"01000", '1'}, {"00000", '1'}, {"01100", '0'}}},
        {"$_ALDFF_PP_", {"d", "c", "l", "ad"}, {{"0011", '1'}, {"0001", '0'}, {"1010", '0'}}},
        {"$_ALDFFE_PPN_", {"d", "c", "l", "ad", "e"}, {{"10001", '0'}, {"10000", '1'}}},
        {"$_DLATCH_N_", {"e", "d"}, {{"01", '1'}, {"10", '1'}, {"00", '0'}}},
        {"$_DLATCH_PP1_", {"e", "r", "d"}, {{"100", '0'}, {"010", '1'}, {"001", '1'}}},
        {"$_DLATCHSR_PPP_", {"e", "s", "r", "d"}, {{"0100", '1'}, {"0110", '0'}, {"1001", '1'}}},
        {"$_SR_PN_", {"s", "r"}, {{"01", '0'}, {"11", '1'}, {"01", '1'}, {"10", '0'}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, StorageTypes, ::testing::ValuesIn(storageCases()),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Sequential, BenchCounterCountsFromZeroAndStaysUnknownFromX) {
    const std::string counter = "INPUT(en)\nOUTPUT(q0)\nOUTPUT(q1)\n"
                                "q0 = DFF(d0)\nq1 = DFF(d1)\nd0 = XOR(q0, en)\n"
                                "c0 = AND(q0, en)\nd1 = XOR(q1, c0)\n";
    auto sim = fromNetlist(counter, "counter.bench", InitialState::Zero);
    sim->set("en", Word::known(0b01)); // vector 0 counts, vector 1 holds
    sim->simulator.update();
    const int expected[] = {0, 1, 2, 3, 0, 1};
    // The outputs are read before clock(), so the first pass sees the start state 0. No update()
    // is called between cycles, which means that clock() also has to carry the new state through
    // the gates. Vector 1 has en at 0 and its bit stays clear throughout.
    for (const int count : expected) {
        EXPECT_EQ(sim->output("q0").bits & 1, std::uint64_t(count & 1)) << count;
        EXPECT_EQ(sim->output("q1").bits & 1, std::uint64_t(count >> 1)) << count;
        EXPECT_EQ(sim->output("q0").bits & 2, 0u);
        EXPECT_EQ(sim->output("q0").unknown, 0u);
        sim->simulator.clock();
    }
    // reset() goes back to the initial state the simulator was built with, here zero.
    sim->simulator.reset();
    EXPECT_EQ(sim->output("q0"), zero);
    auto fromX = fromNetlist(counter, "counter.bench");
    fromX->set("en", one);
    fromX->simulator.update();
    // An unknown q0 makes both the XOR and the carry unknown, so clocking cannot bring the counter
    // out of X.
    fromX->simulator.clock();
    EXPECT_EQ(fromX->output("q1"), unknown);
}

TEST(Sequential, ShiftRegisterWithSynchronousReset) {
    // Three Yosys flip-flops with an active-high reset to 0, in a chain.
    auto sim = fromXml(network({"d", "clk", "rst"},
                               gate("$_SDFF_PP0_", {"d", "clk", "rst"}, "s1") +
                                   gate("$_SDFF_PP0_", {"s1", "clk", "rst"}, "s2") +
                                   gate("$_SDFF_PP0_", {"s2", "clk", "rst"}, "s3"),
                               {"s3"}));
    sim->set("rst", one);
    sim->set("clk", zero);
    sim->simulator.update();
    EXPECT_EQ(sim->output("s3"), unknown);
    sim->simulator.clock();
    EXPECT_EQ(sim->net("s1"), zero);
    sim->set("rst", zero);
    const char pattern[] = "1101";
    std::string seen;
    // A bit needs three clocks to reach s3, so the first two cycles show the reset's zeros and the
    // last five show the first five bits sent in, 11011.
    for (int cycle = 0; cycle < 7; ++cycle) {
        sim->set("d", pattern[cycle % 4] == '1' ? one : zero);
        sim->simulator.update();
        sim->simulator.clock();
        seen += logicChar(sim->output("s3").at(5));
    }
    EXPECT_EQ(seen, "0011011"); // the reset cleared every stage
}

/// Random settings of the inputs of a real circuit, one input at a time: the values after
/// each update are those of evaluating everything again, and a change reaches only its fan-out.
TEST(Incremental, AgreesWithWholeEvaluationOnRealCircuits) {
    for (const char *file : {"iscas85/c432.bench", "iscas85/c6288.bench", "epfl/int2float.aig"}) {
        auto sim = testing::fromFile(std::string(QUENDRAL_CIRCUITS_DIR) + "/" + file);
        auto whole = testing::fromFile(std::string(QUENDRAL_CIRCUITS_DIR) + "/" + file);
        std::mt19937_64 random(7);
        const std::size_t inputs = sim->circuit.inputCount();
        std::size_t smallest = sim->circuit.netCount();
        for (int round = 0; round < 40; ++round) {
            const auto input = InputIndex{static_cast<std::uint32_t>(random() % inputs)};
            // Every fifth round drives X into a random set of the 64 vectors; `fixed` below keeps
            // the two masks from overlapping.
            const Word value = round % 5 == 4 ? Word{0, random()} : Word::known(random());
            const Word fixed{value.bits & ~value.unknown, value.unknown};
            sim->simulator.setInput(input, fixed);
            const std::size_t evaluated = sim->simulator.update();
            // The first rounds are left out of the smallest count, as they start from a circuit in
            // which few inputs have been set.
            if (round > 20)
                smallest = std::min(smallest, evaluated);
            whole->simulator.setInput(input, fixed);
            whole->simulator.evaluateAll();
            for (std::uint32_t n = 0; n < sim->circuit.netCount(); ++n)
                ASSERT_EQ(sim->simulator.net(NetIndex{n}), whole->simulator.net(NetIndex{n}))
                    << file << " round " << round << " net " << sim->circuit.netId(NetIndex{n});
        }
        // At least one update has to get by with fewer evaluations than there are gates, or
        // update() would be evaluating everything.
        EXPECT_LT(smallest, sim->circuit.gateCount()) << file;
    }
}

TEST(Incremental, ListsTheChangedNets) {
    auto sim = fromXml(
        network({"a", "b"}, gate("AND", {"a", "b"}, "c") + gate("NOT", {"b"}, "d"), {"c", "d"}));
    sim->set("a", one);
    sim->set("b", zero);
    sim->simulator.update();
    // Forgets the changes of the first evaluation, so that the list below holds only what the
    // second one did.
    sim->simulator.clearChanges();
    sim->set("a", zero);
    sim->simulator.update();
    ASSERT_EQ(sim->simulator.changedNets().size(), 1u); // c stays 0
    EXPECT_EQ(sim->circuit.netId(sim->simulator.changedNets()[0]), "a");
    sim->simulator.clearChanges();
    sim->set("b", one);
    // Both gates read b and are evaluated, though c stays 0 because a is 0; evaluated gates and
    // changed nets are counted apart.
    EXPECT_EQ(sim->simulator.update(), 2u);
    std::vector<std::string> changed;
    for (const NetIndex net : sim->simulator.changedNets())
        changed.emplace_back(sim->circuit.netId(net));
    EXPECT_EQ(changed, (std::vector<std::string>{"b", "d"}));
}

/// A chain of a few hundred thousand gates, and a loop as long, evaluate without recursion.
TEST(Scale, LongChainAndLongLoop) {
    constexpr int length = 200000;
    std::string body;
    body.reserve(std::size_t{length} * 80);
    for (int i = 0; i < length; ++i)
        body += "<gate y=\"" + std::to_string(i) + "\" type=\"NOT\"><input id=\"n" +
                std::to_string(i) + "\"/><output id=\"n" + std::to_string(i + 1) + "\"/></gate>";
    // Copied before the closing gate is added, since the chain and the ring share the inverters
    // and differ in what drives n0.
    std::string loop = body;
    body += "<gate y=\"-1\" type=\"BUF\"><input id=\"a\"/><output id=\"n0\"/></gate>";
    auto chain = fromXml(network({"a"}, body, {"n" + std::to_string(length)}));
    chain->set("a", Word::known(0b10));
    chain->simulator.update();
    // An even number of inverters gives the value of a back unchanged.
    EXPECT_EQ(chain->output("n" + std::to_string(length)), Word::known(0b10));
    loop += "<gate y=\"-1\" type=\"AND\"><input id=\"a\"/><input id=\"n" + std::to_string(length) +
            "\"/><output id=\"n0\"/></gate>";
    auto ring = fromXml(network({"a"}, loop, {"n1"}));
    EXPECT_EQ(ring->circuit.loopGateCount(), std::size_t{length} + 1);
    ring->set("a", Word::known(0b10));
    ring->simulator.update();
    // Where a is 0 the AND puts 0 on n0, which makes n1 1. Where a is 1 an even number of
    // inversions would hold either value, so nothing decides the ring.
    EXPECT_EQ(ring->output("n1"), (Word{~std::uint64_t{0b10}, 0b10})); // X where a is 1
}

TEST(Why, ListsTheControllingValues) {
    auto sim = fromXml(network({"a", "b", "c"},
                               gate("AND", {"a", "b"}, "p") + gate("OR", {"p", "c"}, "q") +
                                   gate("XOR", {"a", "u"}, "r"),
                               {"q", "r"}));
    sim->set("a", Word::known(0b01));
    sim->set("b", one);
    sim->set("c", zero);
    sim->simulator.update();
    // Writes each reason as net=value, then < and the position in the list of the reason it
    // explains. In the first case a=1<1 means that a explains entry 1, which is p; q has no parent
    // and is followed by a space alone.
    const auto explain = [&](std::string_view id, unsigned vector) {
        std::string text;
        for (const Reason &reason : sim->simulator.why(sim->circuit.netNamed(id), vector)) {
            text += std::string(sim->circuit.netId(reason.net)) + "=" + logicChar(reason.value);
            text += reason.parent == Circuit::none ? std::string(" ")
                                                   : "<" + std::to_string(reason.parent) + " ";
        }
        return text;
    };
    EXPECT_EQ(explain("q", 0), "q=1 p=1<0 a=1<1 b=1<1 "); // OR at 1: one input
    EXPECT_EQ(explain("q", 1), "q=0 p=0<0 c=0<0 a=0<1 "); // AND at 0: one input
    EXPECT_EQ(explain("r", 0), "r=x u=x<0 ");             // the X that caused it
}

} // namespace
} // namespace quendral::sim

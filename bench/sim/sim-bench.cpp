// sim-bench: times the simulator on networks, and prints its figures.
//
//   sim-bench FILE...        network description documents or netlists quendral-convert reads
//
// For each file: the processor time to read it (on this thread: a converter's writer thread is
// not counted) and compile it, a full evaluation of 64 random vectors
// with 0/1 values and with a quarter of the inputs' values X (median of repeated runs, one
// core, processor time of the thread), one input toggled and only its fan-out evaluated again
// (median over inputs, with the gates evaluated), and the bytes of values per net beyond the
// netlist.

#include <quendral/map/Document.h>
#include <quendral/netlist/Netlist.h>
#include <quendral/sim/Circuit.h>
#include <quendral/sim/Simulator.h>

#include <quendral/convert/Conversion.h>
#include <quendral/convert/NetworkFile.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quendral;
/// Processor time of this thread: on a machine shared with other work, wall time overstates.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

Document readNetwork(const std::string &path) {
    return convert::readNetworkFile(path).document;
}

void setRandomInputs(sim::Simulator &simulator, std::mt19937_64 &random, bool withUnknowns) {
    for (std::uint32_t i = 0; i < simulator.circuit().inputCount(); ++i) {
        const std::uint64_t unknown = withUnknowns ? random() & random() : 0;
        simulator.setInput(sim::InputIndex{i}, sim::Word{random() & ~unknown, unknown});
    }
}

double fullEvaluation(sim::Simulator &simulator, std::mt19937_64 &random, bool withUnknowns) {
    std::vector<double> times;
    for (int run = 0; run < 15; ++run) {
        setRandomInputs(simulator, random, withUnknowns);
        const double start = threadSeconds();
        simulator.evaluateAll();
        times.push_back(threadSeconds() - start);
    }
    return median(times);
}

void bench(const std::string &path) {
    double start = threadSeconds();
    const Document document = readNetwork(path);
    const netlist::Netlist netlist = netlist::Netlist::fromDocument(document);
    const double reading = threadSeconds() - start;
    start = threadSeconds();
    const sim::Circuit circuit = sim::Circuit::compile(netlist);
    const double compiling = threadSeconds() - start;
    sim::Simulator simulator(circuit);
    std::mt19937_64 random(1);
    const double known = fullEvaluation(simulator, random, false);
    const double unknown = fullEvaluation(simulator, random, true);
    // One input toggled at a time.
    setRandomInputs(simulator, random, false);
    simulator.evaluateAll();
    std::vector<double> toggles, evaluated;
    const std::uint32_t inputs = static_cast<std::uint32_t>(circuit.inputCount());
    for (std::uint32_t k = 0; k < std::min<std::uint32_t>(inputs, 64); ++k) {
        const sim::InputIndex input{static_cast<std::uint32_t>(random() % inputs)};
        const sim::Word old = simulator.input(input);
        simulator.setInput(input, sim::Word::known(~old.bits));
        const double toggleStart = threadSeconds();
        evaluated.push_back(static_cast<double>(simulator.update()));
        toggles.push_back(threadSeconds() - toggleStart);
    }
    const double nets = static_cast<double>(circuit.netCount());
    std::printf("| %s | %zu | %zu | %.3f s | %.1f ms | %.2f ms | %.2f ms | %.3f ms (%.0f gates) | "
                "%.1f B | %.1f B |\n",
                path.substr(path.rfind('/') + 1).c_str(), circuit.gateCount(), circuit.netCount(),
                reading, compiling * 1e3, known * 1e3, unknown * 1e3, median(toggles) * 1e3,
                median(evaluated), static_cast<double>(simulator.bytesUsed()) / nets,
                static_cast<double>(circuit.bytesUsed()) / nets);
}

} // namespace

int main(int argc, char **argv) {
    std::printf("| network | gates | nets | read | compile | 64 vectors 0/1 | 64 vectors with X | "
                "one input toggled | values per net | compiled form per net |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int i = 1; i < argc; ++i)
        bench(argv[i]);
}

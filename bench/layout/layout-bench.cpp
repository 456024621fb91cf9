// layout-bench: times the layout of a network after it is read, and prints its figures.
//
//   layout-bench FILE...        network description documents
//
// For each file: the time to read it, to make the netlist and the drawing (the layout proper),
// the bytes they hold per gate beyond the parsed document, crossings in the map's order and after
// the sweeps, the most tracks in one channel, stubs, the time to write the SVG (to memory), and
// the slowest cone of depth 12 from each network output.

#include <quendral/layout/Layout.h>
#include <quendral/layout/Svg.h>
#include <quendral/map/Document.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Processor time of this process so far: on a machine shared with other work, the figure that
/// wall time overstates.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// A stream that only counts what is written to it.
class CountingBuffer : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    std::streamsize xsputn(const char *, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
    int overflow(int c) override {
        ++count;
        return c;
    }
};

/// The process's resident and peak resident memory in MiB, from /proc.
std::pair<double, double> memoryMiB() {
    std::FILE *status = std::fopen("/proc/self/status", "r");
    double resident = 0, peak = 0;
    if (!status)
        return {0, 0};
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        long kib = 0;
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1)
            resident = kib / 1024.0;
        else if (std::sscanf(line, "VmHWM: %ld", &kib) == 1)
            peak = kib / 1024.0;
    }
    std::fclose(status);
    return {resident, peak};
}

void measure(const char *path) {
    using namespace quendral;
    auto start = Clock::now();
    const Document document = Document::open(path);
    const double reading = secondsSince(start);
    const auto afterReading = memoryMiB();

    start = Clock::now();
    double processorStart = processorSeconds();
    const layout::Netlist netlist = layout::Netlist::fromDocument(document);
    const double netlistTime = secondsSince(start);
    const double netlistProcessor = processorSeconds() - processorStart;
    const auto afterNetlist = memoryMiB();
    start = Clock::now();
    processorStart = processorSeconds();
    const layout::Drawing drawing = layout::layoutNetwork(netlist);
    const double layoutTime = secondsSince(start);
    const double layoutProcessor = processorSeconds() - processorStart;
    const auto afterLayout = memoryMiB();
    const double gates = static_cast<double>(netlist.gateCount());
    const auto after = layout::statisticsOf(drawing);
    const auto before = layout::statisticsOf(layout::layoutNetwork(netlist, {.sweeps = 0}));

    start = Clock::now();
    CountingBuffer counter;
    std::ostream sink(&counter);
    layout::writeSvg(drawing, sink);
    const double svgTime = secondsSince(start);

    double slowestCone = 0;
    std::size_t largestCone = 0;
    const std::uint32_t cones = std::min<std::uint32_t>(128, netlist.outputCount());
    for (std::uint32_t output = 0; output < cones; ++output) {
        const std::uint32_t net = netlist.netOf(netlist.outputTerminal(layout::PortIndex(output)));
        if (net == layout::none)
            continue;
        start = Clock::now();
        const auto cone =
            layout::layoutCone(netlist, {layout::NetIndex(net)}, 12, layout::ConeDirection::FanIn);
        slowestCone = std::max(slowestCone, secondsSince(start));
        largestCone = std::max(largestCone, cone.elements().size());
    }

    std::printf("%s: %zu gates, %zu nets, %zu columns\n", path, netlist.gateCount(),
                netlist.netCount(), drawing.columns().size());
    std::printf("  read %.3f s; layout %.3f s (netlist %.3f s + drawing %.3f s); processor time "
                "%.3f s (%.3f s + %.3f s)\n",
                reading, netlistTime + layoutTime, netlistTime, layoutTime,
                netlistProcessor + layoutProcessor, netlistProcessor, layoutProcessor);
    std::printf("  bytes per gate beyond the document: %.1f (netlist %.1f + drawing %.1f)\n",
                (netlist.bytesUsed() + drawing.bytesUsed()) / gates, netlist.bytesUsed() / gates,
                drawing.bytesUsed() / gates);
    std::printf("  memory: %.1f MiB resident after reading, %.1f MiB after the netlist (peak "
                "%.1f MiB), %.1f MiB after the layout (peak %.1f MiB)\n",
                afterReading.first, afterNetlist.first, afterNetlist.second, afterLayout.first,
                afterLayout.second);
    std::printf("  crossings: %llu in y order, %llu after the sweeps (%.2f %%)\n",
                static_cast<unsigned long long>(before.crossings),
                static_cast<unsigned long long>(after.crossings),
                before.crossings ? 100.0 * after.crossings / before.crossings : 0.0);
    std::printf("  crossings of wired connections only: %llu in y order, %llu after the sweeps "
                "(%.2f %%)\n",
                static_cast<unsigned long long>(before.wiredCrossings),
                static_cast<unsigned long long>(after.wiredCrossings),
                before.wiredCrossings ? 100.0 * after.wiredCrossings / before.wiredCrossings : 0.0);
    std::printf("  max tracks per channel: %u; stubs %llu; wired nets %llu\n", after.maxTracks,
                static_cast<unsigned long long>(after.stubs),
                static_cast<unsigned long long>(after.wiredNets));
    std::printf("  SVG: %.3f s, %zu bytes (%.0f per gate)\n", svgTime, counter.count,
                counter.count / gates);
    std::printf(
        "  cone depth 12 (fan-in) from each of the first %u outputs: slowest %.2f ms, largest %zu "
        "elements\n",
        cones, slowestCone * 1000, largestCone);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: layout-bench FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        measure(argv[i]);
}

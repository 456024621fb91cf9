// One input toggled in the window → its new colours painted, on a large network (offscreen):
// the real window, its simulation turned on, the drawing at the near level on an input's tag.
// Each toggle cycles one input (taken in turn); the time runs from the click's handler to the
// frame that paints the new values. Meanwhile a timer ticking every millisecond records the
// longest gap in the window's event loop: how long the window did not answer, and beside it the
// most processor time the window's thread used between two ticks (on a busy machine a gap also
// counts waiting for a processor). Prints the median, the 95th percentile and the worst toggle,
// the longest gap, and the first evaluation (compiling the network included), next to their
// goals.
// Usage: view_toggle FILE [TOGGLES] (a document or a netlist).
#include "SchematicView.h"
#include "Simulation.h"
#include "ValuesPane.h"
#include "ViewWindow.h"
#include "ui_ValuesPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace quendral;
using namespace quendral::view;

namespace {

/// The processor time the calling thread has used, in milliseconds.
double threadMilliseconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

/// The longest gap between two turns of the event loop, and the most processor time the
/// thread used between two turns, in milliseconds.
struct Gap {
    double wall = 0;
    double processor = 0;
    void widen(const Gap &other) {
        wall = std::max(wall, other.wall);
        processor = std::max(processor, other.processor);
    }
};

/// Runs the event loop until `signal` of `sender` comes and `done` holds; returns the longest
/// gap between two turns of the loop meanwhile. `start` runs inside the loop's watch, so that
/// nothing it causes can come before the loop listens.
template <typename Sender, typename Signal, typename Start, typename Done>
Gap waitFor(const Sender *sender, Signal signal, Start start, Done done) {
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QElapsedTimer since;
    since.start();
    double usedBefore = threadMilliseconds();
    Gap longest;
    auto turn = [&] {
        const double used = threadMilliseconds();
        longest.widen({static_cast<double>(since.nsecsElapsed()) / 1e6, used - usedBefore});
        since.restart();
        usedBefore = used;
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, turn);
    tick.start(1);
    start();
    loop.exec();
    turn();
    return longest;
}

template <typename Sender, typename Signal> Gap waitFor(const Sender *sender, Signal signal) {
    return waitFor(
        sender, signal, [] {}, [] { return true; });
}

double percentile(std::vector<double> times, std::size_t percent) {
    std::ranges::sort(times);
    return times[std::min(times.size() - 1, times.size() * percent / 100)];
}

struct Toggles {
    std::vector<double> times;
    Gap longestGap;
};

/// Cycles the inputs in turn, `count` times, each with the drawing at the near level on it.
Toggles measureToggles(ViewWindow &window, int count) {
    Simulation &simulation = window.simulation();
    auto &view = window.schematic();
    const auto &loaded = *window.shown();
    const auto &netlist = *loaded.netlist;
    Toggles toggles;
    for (int toggle = 0; toggle < count; ++toggle) {
        const layout::PortIndex input(static_cast<std::uint32_t>(toggle) %
                                      static_cast<std::uint32_t>(netlist.inputCount()));
        view.centreOnElement(loaded.drawing->elementOf(netlist.inputTerminal(input)));
        view.repaint();
        const auto before = simulation.values();
        QElapsedTimer timer;
        timer.start();
        // Done at the first frame that paints values newer than those before the click.
        const Gap gap = waitFor(
            &view, &SchematicView::painted, [&] { simulation.cycleInput(input); },
            [&] { return view.values() != before && !simulation.isBusy(); });
        toggles.times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        toggles.longestGap.widen(gap);
    }
    return toggles;
}

void report(const char *what, const Toggles &toggles) {
    std::printf("%s  median %6.2f ms (goal <= 50)  95%% %6.2f ms  max %6.2f ms; longest gap in "
                "the event loop %6.2f ms (at most %.2f ms of processor time)\n",
                what, percentile(toggles.times, 50), percentile(toggles.times, 95),
                percentile(toggles.times, 100), toggles.longestGap.wall,
                toggles.longestGap.processor);
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: view_toggle FILE [TOGGLES]\n");
        return 2;
    }
    const int toggles = argc > 2 ? std::atoi(argv[2]) : 40;
    ViewWindow window;
    window.resize(1280, 800);
    window.show();
    waitFor(
        &window, &ViewWindow::loadFinished,
        [&] { window.openFile(QString::fromLocal8Bit(argv[1])); }, [] { return true; });
    const auto loaded = window.shown();
    if (!loaded || loaded->netlist->inputCount() == 0) {
        std::fprintf(stderr, "view_toggle: no network with inputs in %s\n", argv[1]);
        return 2;
    }
    Simulation &simulation = window.simulation();
    QElapsedTimer first;
    first.start();
    const Gap firstStall = waitFor(
        &simulation, &Simulation::valuesChanged,
        [&] { window.valuesPane().ui().actionSimulate->setChecked(true); }, [] { return true; });
    const double firstMs = static_cast<double>(first.nsecsElapsed()) / 1e6;

    const auto &netlist = *loaded->netlist;
    std::printf("%s: %zu gates, %zu nets, %zu inputs\n", argv[1], netlist.gateCount(),
                netlist.netCount(), netlist.inputCount());
    std::printf("first values (compiling included)  %8.1f ms, the event loop's longest gap "
                "meanwhile %6.2f ms (at most %.2f ms of processor time)\n",
                firstMs, firstStall.wall, firstStall.processor);
    report("toggle → painted", measureToggles(window, toggles));
    // With the first output chosen, each job also explains its value (the why chain).
    if (netlist.outputCount() > 0) {
        window.selection().chooseNet(netlist.netOf(netlist.outputTerminal(layout::PortIndex(0))));
        report("the same, an output explained", measureToggles(window, toggles));
    }
    return 0;
}

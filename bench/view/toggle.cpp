// One input toggled in the window → its new colours painted, on a large network (offscreen):
// the real window, its simulation turned on, the drawing at the near level on an input's tag.
// Each toggle cycles one input (taken in turn); the time runs from the click's handler to the
// frame that paints the new values. Meanwhile a timer ticking every millisecond records the
// longest gap in the window's event loop: how long the window did not answer. Prints the
// median, the 95th percentile and the worst toggle, the longest gap, and the first evaluation
// (compiling the network included), next to their goals.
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
#include <vector>

using namespace quendral;
using namespace quendral::view;

namespace {

/// Runs the event loop until `signal` of `sender` comes and `done` holds; returns the longest
/// gap between two turns of the loop meanwhile, in milliseconds. `start` runs inside the loop's
/// watch, so that nothing it causes can come before the loop listens.
template <typename Sender, typename Signal, typename Start, typename Done>
double waitFor(const Sender *sender, Signal signal, Start start, Done done) {
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QElapsedTimer since;
    since.start();
    double longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    tick.start(1);
    start();
    loop.exec();
    return std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6);
}

template <typename Sender, typename Signal> double waitFor(const Sender *sender, Signal signal) {
    return waitFor(
        sender, signal, [] {}, [] { return true; });
}

double percentile(std::vector<double> times, std::size_t percent) {
    std::ranges::sort(times);
    return times[std::min(times.size() - 1, times.size() * percent / 100)];
}

struct Toggles {
    std::vector<double> times;
    double longestGap = 0;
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
        const double gap = waitFor(
            &view, &SchematicView::painted, [&] { simulation.cycleInput(input); },
            [&] { return view.values() != before && !simulation.isBusy(); });
        toggles.times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        toggles.longestGap = std::max(toggles.longestGap, gap);
    }
    return toggles;
}

void report(const char *what, const Toggles &toggles) {
    std::printf("%s  median %6.2f ms (goal <= 50)  95%% %6.2f ms  max %6.2f ms; longest gap in "
                "the event loop %6.2f ms\n",
                what, percentile(toggles.times, 50), percentile(toggles.times, 95),
                percentile(toggles.times, 100), toggles.longestGap);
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
    const double firstStall = waitFor(
        &simulation, &Simulation::valuesChanged,
        [&] { window.valuesPane().ui().actionSimulate->setChecked(true); }, [] { return true; });
    const double firstMs = static_cast<double>(first.nsecsElapsed()) / 1e6;

    const auto &netlist = *loaded->netlist;
    std::printf("%s: %zu gates, %zu nets, %zu inputs\n", argv[1], netlist.gateCount(),
                netlist.netCount(), netlist.inputCount());
    std::printf("first values (compiling included)  %8.1f ms, the event loop's longest gap "
                "meanwhile %6.2f ms\n",
                firstMs, firstStall);
    report("toggle → painted", measureToggles(window, toggles));
    // With the first output chosen, each job also explains its value (the why chain).
    if (netlist.outputCount() > 0) {
        window.selection().chooseNet(netlist.netOf(netlist.outputTerminal(layout::PortIndex(0))));
        report("the same, an output explained", measureToggles(window, toggles));
    }
    return 0;
}

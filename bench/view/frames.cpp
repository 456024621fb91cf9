// Frame times of the schematic window on a large network (offscreen): a script of pans and zooms
// at the three levels of detail over populated places (each step centred on a gate taken evenly
// along the drawing, then nudged by a fraction of the window as a drag would), then the whole
// drawing. Prints the median, the 95th percentile and the full view's time, each next to its
// goal. Usage: view_frames FILE (a document or a netlist).
#include "SchematicView.h"
#include "Selection.h"
#include "WholeNetwork.h"

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace quendral::view;

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: view_frames FILE\n");
        return 2;
    }
    const std::atomic_bool cancel = false;
    std::shared_ptr<const Loaded> loaded = loadNetwork(argv[1], cancel).loaded;
    Selection selection;
    SchematicView view(selection);
    view.resize(1280, 800);
    view.setDrawing(
        loaded, std::shared_ptr<const quendral::layout::Drawing>(loaded, loaded->drawing.get()));
    // The gates' centres, in drawing order: every step lands where something is drawn.
    std::vector<QPointF> gates;
    for (const auto &element : loaded->drawing->elements())
        if (element.kind == quendral::layout::Drawing::ElementKind::Gate)
            gates.emplace_back(element.box.x + element.box.width / 2.0,
                               element.box.y + element.box.height / 2.0);
    if (gates.empty()) {
        std::fprintf(stderr, "view_frames: the network has no gates\n");
        return 2;
    }

    std::vector<double> frames;
    const char *names[] = {"far", "middle", "near"};
    const double scales[] = {0.02, 0.4, 2.5};
    for (int level = 0; level < 3; ++level) {
        std::vector<double> times;
        for (int step = 0; step < 60; ++step) {
            // A jump to a gate every tenth step, pans of a quarter window between, and a zoom
            // step now and then.
            const QPointF gate =
                gates[gates.size() * static_cast<std::size_t>(step / 10 * 10) / 60 % gates.size()];
            const double scale = scales[level] * (step % 10 == 5 ? 1.25 : 1.0);
            const QPointF pan(320.0 / scale * (step % 10), 200.0 / scale * ((step % 4) - 1.5));
            view.setPlace(scale, gate + pan);
            view.grab();
            times.push_back(view.lastFrameMilliseconds());
        }
        std::ranges::sort(times);
        std::printf("%-6s  median %6.2f ms  95%% %6.2f ms  max %6.2f ms\n", names[level],
                    times[times.size() / 2], times[times.size() * 95 / 100], times.back());
        frames.insert(frames.end(), times.begin(), times.end());
    }
    std::ranges::sort(frames);
    view.fit();
    view.grab();
    std::printf("all     median %6.2f ms (goal <= 16)  95%% %6.2f ms (goal <= 33)\n",
                frames[frames.size() / 2], frames[frames.size() * 95 / 100]);
    std::printf("full view %6.2f ms (goal <= 50)\n", view.lastFrameMilliseconds());
    return 0;
}

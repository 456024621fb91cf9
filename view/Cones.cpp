/*
 * Opens schematic tabs, among them cones around the selected gate or net. openCone() reads the
 * selection and the depth on the window's thread and has runAside() compute the layout on a
 * worker. A watcher brings the drawing back to the window's thread, where addSchematic() puts it
 * in a new tab, unless another network is shown by then. Every view made here shares the window's
 * selection and simulated values.
 */
#include "ViewWindow.h"

#include "Aside.h"
#include "DrawingPoints.h"
#include "SchematicView.h"
#include "ui_ViewWindow.h"

#include <Application.h>
#include <MessageBox.h>

#include <QFutureWatcher>
#include <QSpinBox>

namespace quendral::view {

using layout::none;

void ViewWindow::connectSchematic(SchematicView *view) {
    connect(view, &SchematicView::gateClicked, this,
            [this, view](std::uint32_t gate) { selection_.chooseGate(gate, view); });
    connect(view, &SchematicView::netClicked, this,
            [this, view](std::uint32_t net) { selection_.chooseNet(net, view); });
    connect(view, &SchematicView::emptyClicked, this, [this, view] { selection_.clear(view); });
    connect(view, &SchematicView::stubClicked, this, &ViewWindow::offerStubJump);
    connect(view, &SchematicView::inputClicked, this,
            [this](layout::PortIndex input) { simulation_->cycleInput(input); });
    connect(view, &SchematicView::problemClicked, this, &ViewWindow::problemMarkClicked);
    connect(view, &SchematicView::placeMoved, this, [this, view] {
        // Views in background tabs can report moves too; only the current one may change the zoom
        // shown.
        if (view == currentSchematic())
            showZoom();
    });
}

SchematicView *ViewWindow::addSchematic(const QString &title,
                                        std::shared_ptr<const layout::Drawing> drawing) {
    auto *view = new SchematicView(selection_, this);
    // Connected before the view becomes current and gets its drawing, so that signals it sends
    // meanwhile already reach the window.
    connectSchematic(view);
    ui_->tabs->setCurrentIndex(ui_->tabs->addTab(view, title));
    view->setDrawing(shown_, std::move(drawing));
    view->setValues(schematic_->values()); // the whole network's values, shared
    return view;
}

void ViewWindow::openCone(layout::ConeDirection direction) {
    if (!shown_)
        return;
    layout::ConeStart start{layout::NetIndex(selection_.net()),
                            layout::GateIndex(selection_.gate())};
    if (start.net == none && start.gate == none) {
        MessageBox::showError(QStringLiteral("Quendral-view"),
                              tr("Nejprve vyberte hradlo nebo síť."));
        return;
    }
    const auto &netlist = *shown_->netlist;
    // When both a gate and a net are set, the title names the gate.
    const QString from =
        start.gate != none ? tr("hradlo %1").arg(netlist.gateNumber(layout::GateIndex(start.gate)))
                           : tr("síť %1").arg(textOf(netlist.netId(layout::NetIndex(start.net))));
    const QString kind = direction == layout::ConeDirection::FanIn    ? tr("Kužel vstupů")
                         : direction == layout::ConeDirection::FanOut ? tr("Kužel výstupů")
                                                                      : tr("Kužel");
    const int depth = coneDepth_->value();
    // The worker's copy keeps the network alive even if the window replaces shown_ before the
    // layout is done.
    const auto shown = shown_;
    auto future = runAside([shown, start, depth, direction] {
        return std::shared_ptr<const layout::Drawing>(std::make_shared<layout::Drawing>(
            layout::layoutCone(*shown->netlist, start, depth, direction)));
    });
    auto *watcher = new QFutureWatcher<std::shared_ptr<const layout::Drawing>>(this);
    // Connected before setFuture(), so that a job that ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, shown, kind, from, depth] {
                takeOver();
                // The watcher is still sending its signal, so it is deleted only later, from the
                // event loop; result() stays usable below.
                watcher->deleteLater();
                // The captured pointer keeps the old network alive, so its address cannot be
                // reused and comparing pointers is enough.
                if (shown != shown_)
                    return; // another network came meanwhile
                // result() rethrows what the layout threw, so it is taken inside the guard.
                TApplication::guard([&] {
                    addSchematic(QStringLiteral("%1: %2 (%3)").arg(kind, from).arg(depth),
                                 watcher->result());
                });
            });
    watcher->setFuture(future);
}

} // namespace quendral::view

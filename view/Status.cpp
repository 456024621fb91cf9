/*
 * Writes the three permanent labels of the status bar: what is chosen, the size of the network and
 * the zoom. makeStatusBar creates the labels and has to run before the show methods, which use
 * them unchecked. From then on a changed selection renews the first label and a changed tab the
 * last. Each method works its text out afresh from the current state and clears its label when
 * there is no network or drawing.
 */
#include "ViewWindow.h"

#include "DrawingPoints.h"
#include "SchematicView.h"
#include "ui_ViewWindow.h"

#include <QLabel>
#include <QStatusBar>

#include <cmath>

namespace quendral::view {

using layout::none;

void ViewWindow::makeStatusBar() {
    auto label = [this](const char *name) {
        auto *made = new QLabel(this);
        made->setObjectName(QString::fromLatin1(name));
        statusBar()->addPermanentWidget(made);
        return made;
    };
    chosenLabel_ = label("statusChosen");
    countsLabel_ = label("statusCounts");
    zoomLabel_ = label("statusZoom");
    connect(&selection_, &Selection::changed, this, &ViewWindow::showChosen);
    connect(ui_->tabs, &QTabWidget::currentChanged, this, &ViewWindow::showZoom);
}

void ViewWindow::showCounts() {
    if (!shown_) {
        countsLabel_->clear();
        return;
    }
    const auto &netlist = *shown_->netlist;
    QString text = tr("Hradla: %1  Sítě: %2  Vstupy: %3  Výstupy: %4")
                       .arg(netlist.gateCount())
                       .arg(netlist.netCount())
                       .arg(netlist.inputCount())
                       .arg(netlist.outputCount());
    // The number of problems is added only while listingFor_ is null.
    if (listingFor_ == nullptr)
        text += tr("  Problémy: %1").arg(shown_->problems.size());
    countsLabel_->setText(text);
}

namespace {

/// What a fitted view shows when that is not the whole drawing.
QString fittedPart(const SchematicView &view) {
    const auto fitted = view.fittedColumns();
    if (!fitted || fitted->whole())
        return {};
    // A free function has no tr of its own; calling ViewWindow's keeps the text in that class's
    // translation context.
    return ViewWindow::tr(", celá je příliš široká: nejhustší část, sloupce %1–%2 z %3")
        .arg(fitted->first + 1)
        .arg(fitted->end)
        .arg(fitted->count);
}

} // namespace

void ViewWindow::showZoom() {
    const SchematicView *view = currentSchematic();
    if (view->drawing() == nullptr) {
        zoomLabel_->clear();
        return;
    }
    const QString level = view->level() == SchematicView::Level::Near     ? tr("symboly")
                          : view->level() == SchematicView::Level::Middle ? tr("obrysy")
                                                                          : tr("hustota");
    const double percent = view->scale() * 100;
    // From 10 % up the number is rounded to a whole one, below that it keeps two significant
    // digits: a scale of 0.256 gives 26, and 0.0123 gives 1.2 rather than a bare 1.
    zoomLabel_->setText(tr("Zvětšení: %1 % (%2)")
                            .arg(percent >= 10 ? QString::number(std::lround(percent))
                                               : QString::number(percent, 'g', 2))
                            .arg(level) +
                        fittedPart(*view));
}

void ViewWindow::showChosen() {
    if (!shown_) {
        chosenLabel_->clear();
        return;
    }
    const auto &netlist = *shown_->netlist;
    // The gate is looked at first; Selection holds no net beside it. The label shows the netlist's
    // gate number, not the index used for choosing.
    if (const std::uint32_t gate = selection_.gate(); gate != none) {
        chosenLabel_->setText(tr("Hradlo %1 (%2)")
                                  .arg(netlist.gateNumber(layout::GateIndex(gate)))
                                  .arg(textOf(netlist.gateType(layout::GateIndex(gate)))));
        return;
    }
    const std::uint32_t net = selection_.net();
    if (net == none) {
        chosenLabel_->clear();
        return;
    }
    QString driver = tr("bez budiče");
    if (!netlist.drivers(layout::NetIndex(net)).empty()) {
        // Only the first driver is named, even if the net has several. One that is not a gate pin
        // is shown as a network input.
        const layout::Terminal first = netlist.drivers(layout::NetIndex(net)).front();
        driver = netlist.terminalKind(first) == layout::Netlist::TerminalKind::GatePin
                     ? tr("budí hradlo %1").arg(netlist.gateNumber(netlist.gateOfPin(first)))
                     : tr("budí vstup sítě");
    }
    // Both texts go in with a single arg call, so a percent sign and digit within the net's name
    // are not taken for a place to fill.
    chosenLabel_->setText(
        tr("Síť %1, %2").arg(textOf(netlist.netId(layout::NetIndex(net))), driver));
}

} // namespace quendral::view

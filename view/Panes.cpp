#include "ViewWindow.h"

#include "DrawingPoints.h"
#include "SchematicView.h"
#include "ui_ViewWindow.h"

#include <QMenu>

namespace quendral::view {

using layout::none;

SchematicView *ViewWindow::currentSchematic() const {
    auto *view = qobject_cast<SchematicView *>(ui_->tabs->currentWidget());
    return view != nullptr ? view : schematic_;
}

void ViewWindow::followSelection(const QObject *origin) {
    if (!shown_)
        return;
    const auto &drawing = *shown_->drawing;
    const auto &netlist = *shown_->netlist;
    const std::uint32_t gate = selection_.gate();
    const std::uint32_t net = selection_.net();
    if (origin != schematic_) {
        std::uint32_t element = none;
        if (gate != none)
            element = drawing.elementOfGate(layout::GateIndex(gate));
        else if (net != none && !netlist.drivers(layout::NetIndex(net)).empty()) {
            element = drawing.elementOf(netlist.drivers(layout::NetIndex(net)).front());
        }
        if (element != none)
            schematic_->centreOnElement(element);
    }
    if (gate != none && origin != ui_->map)
        scrollMapToGate(gate);
    if (origin != ui_->netList)
        showNetInList(net);
    // A gate chosen among the ends keeps the list of its net, so that the next end is a click
    // away; any other choice shows the ends of the chosen net (or none).
    if (origin != ui_->netEnds)
        netEnds_.setNet(net);
    // A problem row and its mark stay chosen together only while the choice is theirs.
    if (origin != ui_->problemTable && !choosingFromMark_ && schematic_->chosenProblem() != none) {
        schematic_->setChosenProblem(none);
        ui_->problemTable->selectionModel()->clear();
    }
}

void ViewWindow::showNetInList(std::uint32_t net) {
    // The list's own signals stay on, so that it repaints the rows it leaves; netChosen() does
    // not take them for a choice of the user's.
    movingNetList_ = true;
    auto *list = ui_->netList;
    const int row = net != none ? nets_.rowOfNet(net) : -1;
    if (row < 0) {
        list->selectionModel()->clear();
    } else {
        list->selectionModel()->setCurrentIndex(nets_.index(row),
                                                QItemSelectionModel::ClearAndSelect);
        list->scrollTo(nets_.index(row));
    }
    movingNetList_ = false;
}

void ViewWindow::scrollMapToGate(std::uint32_t gate) {
    const auto &lines = shown_->mapLines.gateLine;
    const std::uint32_t number = shown_->netlist->gateNumber(layout::GateIndex(gate));
    if (number == 0 || number > lines.size())
        return;
    const int line = static_cast<int>(lines[number - 1]);
    if (line >= ui_->map->lines() - 1)
        return; // not in the pane yet: done when the map is complete
    movingMapCursor_ = true;
    ui_->map->setCursorPosition(line, 0);
    ui_->map->setFirstVisibleLine(std::max(0, line - 1));
    movingMapCursor_ = false;
}

void ViewWindow::mapCursorMoved(int line) {
    if (movingMapCursor_ || !shown_)
        return;
    const std::uint32_t number =
        shown_->mapLines.gateNumberAtLine(static_cast<std::uint32_t>(line));
    if (number == 0)
        return;
    // The block of a gate ends where the next block (or the outputs) begins.
    const auto &netlist = *shown_->netlist;
    const std::uint32_t gate = netlist.gateNumbered(number);
    const std::uint32_t pins =
        netlist.endPin(layout::GateIndex(gate)) - netlist.firstPin(layout::GateIndex(gate));
    if (static_cast<std::uint32_t>(line) > shown_->mapLines.gateLine[number - 1] + pins)
        return;
    selection_.chooseGate(gate, ui_->map);
}

void ViewWindow::problemChosen(const QModelIndex &index) {
    if (!index.isValid() || !shown_)
        return;
    const auto row = static_cast<std::uint32_t>(index.row());
    const ProblemList::Entry &problem = shown_->problems[row];
    // The choice is the row's (and its mark's) even when the click was on the mark; the
    // drawing then stays where the user clicked.
    const QObject *origin = choosingFromMark_ ? static_cast<QObject *>(schematic_)
                                              : static_cast<QObject *>(ui_->problemTable);
    schematic_->setChosenProblem(row);
    const ProblemTarget &target = problem.target;
    const bool aboutNet =
        problem.code == problemCode::undrivenNet || problem.code == problemCode::multipleDrivers ||
        problem.code == problemCode::unreadOutput || problem.code == problemCode::unusedInput;
    if (target.net != none && (aboutNet || target.gate == none))
        selection_.chooseNet(target.net, origin);
    else if (target.gate != none)
        selection_.chooseGate(target.gate, origin);
    else
        selection_.clear(origin); // an element the map skips: nothing of it is drawn
}

void ViewWindow::problemMarkClicked(std::uint32_t problem) {
    if (!shown_ || problem >= shown_->problems.size())
        return;
    choosingFromMark_ = true;
    const QModelIndex index = problems_.index(static_cast<int>(problem), 0);
    ui_->problemTable->setCurrentIndex(index);
    ui_->problemTable->scrollTo(index);
    problemChosen(index); // also when the row was the current one already
    choosingFromMark_ = false;
}

void ViewWindow::netChosen(const QModelIndex &index) {
    if (index.isValid() && !movingNetList_)
        selection_.chooseNet(index.data(Qt::UserRole).toUInt(), ui_->netList);
}

void ViewWindow::netEndChosen(const QModelIndex &index) {
    if (!index.isValid() || !shown_)
        return;
    const auto &netlist = *shown_->netlist;
    const layout::Terminal terminal = netEnds_.terminalAt(index.row());
    if (netlist.terminalKind(terminal) == layout::Netlist::TerminalKind::GatePin) {
        selection_.chooseGate(netlist.gateOfPin(terminal), ui_->netEnds);
        return;
    }
    // A port is no choice of its own: the drawing goes there, the net stays chosen.
    if (const std::uint32_t element = shown_->drawing->elementOf(terminal); element != none)
        schematic_->centreOnElement(element);
}

void ViewWindow::jumpTo(SchematicView &view, std::uint32_t element) {
    view.centreOnElement(element);
    const auto chosen = view.drawing()->element(layout::ElementIndex(element));
    if (chosen.kind == layout::Drawing::ElementKind::Gate)
        selection_.chooseGate(chosen.index, &view); // the map and the lists follow
}

void ViewWindow::offerStubJump(std::uint32_t net, layout::Terminal terminal, QPoint where) {
    auto *view = qobject_cast<SchematicView *>(sender());
    if (view == nullptr)
        view = schematic_;
    selection_.chooseNet(net, view);
    const auto &drawing = *view->drawing();
    const auto &netlist = drawing.netlist();
    QMenu menu(this);
    menu.addSection(tr("Síť %1").arg(textOf(netlist.netId(layout::NetIndex(net)))));
    constexpr int most = 20;
    int offered = 0;
    auto offer = [&](layout::Terminal other) {
        if (other == terminal || offered >= most || !drawing.isDrawn(other))
            return;
        const std::uint32_t element = drawing.elementOf(other);
        if (element == none)
            return;
        const QString name = view->describe(element).section(QLatin1Char('\n'), 0, 0);
        menu.addAction(tr("Přejít na %1").arg(name), view,
                       [this, view, element] { jumpTo(*view, element); });
        ++offered;
    };
    for (const auto other : netlist.drivers(layout::NetIndex(net)))
        offer(other);
    for (const auto other : netlist.readers(layout::NetIndex(net)))
        offer(other);
    if (offered > 0)
        menu.exec(where);
}

} // namespace quendral::view

/*
 * Ties the simulation to the window: toolbar actions become requests to simulation_, and its
 * valuesChanged signal brings results back through showValues to the schematic tabs and the values
 * pane. The checked state of actionSimulate is the on/off switch, and simulate brings the
 * simulation into line with it and with shown_. makeSimulation creates the objects and connections
 * the other methods rely on, so it has to run before them. A truth table is computed aside and
 * becomes a tab of its own.
 */
#include "ViewWindow.h"

#include "Aside.h"
#include "SchematicView.h"
#include "Simulation.h"
#include "TruthTable.h"
#include "ValuesPane.h"
#include "ui_ValuesPane.h"
#include "ui_ViewWindow.h"

#include <MessageBox.h>

#include <QDockWidget>
#include <QFutureWatcher>
#include <QStatusBar>
#include <QToolBar>

namespace quendral::view {

using layout::none;

namespace {

/// The net a chosen gate's value is asked about: its first output's.
std::uint32_t outputNetOf(const layout::Netlist &netlist, std::uint32_t gate) {
    for (const layout::Terminal pin : netlist.pins(layout::GateIndex(gate)))
        if (netlist.drives(pin))
            return netlist.netOf(pin);
    // No pin of the gate drives a net, so there is no value to explain.
    return none;
}

} // namespace

void ViewWindow::makeSimulation() {
    simulation_ = new Simulation(this);
    valuesPane_ = new ValuesPane(*simulation_, this);
    auto *dock = new QDockWidget(tr("Hodnoty"), this);
    // QMainWindow saves and restores docks and toolbars by object name, so this name and the bar's
    // below must stay as they are for a stored layout to match.
    dock->setObjectName(QStringLiteral("valuesDock"));
    dock->setWidget(valuesPane_);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    ui_->menuView->addAction(dock->toggleViewAction());

    auto &pane = valuesPane_->ui();
    auto *bar = new QToolBar(tr("Simulace"), this);
    bar->setObjectName(QStringLiteral("simulationBar"));
    bar->addActions({pane.actionSimulate, pane.actionRandom, pane.actionStep, pane.actionReset});
    addToolBar(bar);
    // The keys work wherever the focus is, even with the bar hidden.
    addActions({pane.actionSimulate, pane.actionRandom, pane.actionStep, pane.actionReset});

    connect(pane.actionSimulate, &QAction::toggled, this, [this, dock](bool on) {
        if (on) {
            dock->show();
            dock->raise();
        }
        simulate(on);
    });
    connect(pane.actionRandom, &QAction::triggered, simulation_, &Simulation::randomInputs);
    connect(pane.actionStep, &QAction::triggered, simulation_, &Simulation::step);
    connect(pane.actionReset, &QAction::triggered, simulation_, &Simulation::reset);
    connect(pane.actionTruthTable, &QAction::triggered, this, &ViewWindow::openTruthTable);
    connect(simulation_, &Simulation::valuesChanged, this, &ViewWindow::showValues);
    connect(simulation_, &Simulation::failed, this, [this](const QString &reason) {
        // Unchecking emits toggled, which runs simulate(false) and so empties the views before the
        // message appears.
        valuesPane_->ui().actionSimulate->setChecked(false);
        MessageBox::showError(QStringLiteral("Quendral-view"),
                              tr("Síť nelze simulovat.\n%1").arg(reason));
    });
    connect(&selection_, &Selection::changed, this, [this] {
        // A chosen net is explained itself, a chosen gate through its output net. With nothing
        // chosen, none goes on to both calls and ends the explanation.
        std::uint32_t net = selection_.net();
        if (net == none && selection_.gate() != none && shown_ != nullptr)
            net = outputNetOf(*shown_->netlist, selection_.gate());
        simulation_->explain(net);
        valuesPane_->showChosenNet(net);
    });
    connect(valuesPane_, &ValuesPane::gateWanted, this, &ViewWindow::showGate);
}

void ViewWindow::simulate(bool on) {
    if (on && shown_ != nullptr) {
        // Compared by pointer: asking again for the network already simulated keeps its inputs and
        // flip-flop states instead of starting over. A fresh start knows no explained net, so the
        // chosen one is passed on.
        if (simulation_->loaded() != shown_) {
            simulation_->start(shown_);
            simulation_->explain(selection_.net());
        }
    } else {
        simulation_->stop();
    }
    // Right after a start or stop the values are null, so this takes the old ones off the drawings
    // without waiting for a job.
    showValues();
}

// Applies the switch to whatever shown_ is now: checked, a different network is started and the
// same one runs on; unchecked, the simulation stops.
void ViewWindow::restartSimulation() {
    simulate(valuesPane_->ui().actionSimulate->isChecked());
}

void ViewWindow::showValues() {
    const auto &values = simulation_->values();
    // Tabs of another kind, such as a truth table, fail the cast and are passed over.
    for (int tab = 0; tab < ui_->tabs->count(); ++tab)
        if (auto *view = qobject_cast<SchematicView *>(ui_->tabs->widget(tab)))
            view->setValues(values);
    valuesPane_->showState();
}

void ViewWindow::showGate(std::uint32_t gate) {
    // Only shown: choosing it would end the explanation of the chosen net.
    SchematicView *view = currentSchematic();
    std::uint32_t element = view->drawing()->elementOfGate(layout::GateIndex(gate));
    // The current drawing may lack the gate. Then the first tab is brought forward and searched
    // with its own element numbering, as an element index holds for one drawing only.
    if (element == none) {
        view = schematic_;
        ui_->tabs->setCurrentIndex(0);
        element = view->drawing()->elementOfGate(layout::GateIndex(gate));
    }
    if (element != none)
        view->centreOnElement(element);
}

void ViewWindow::openTruthTable() {
    const auto circuit = simulation_->circuit();
    if (circuit == nullptr)
        return; // not compiled yet: the action is on again once it is
    // Not null here, because circuit() gives a circuit only once there are values.
    const auto &values = simulation_->values();
    if (circuit->inputCount() > truthTableInputs || values->sequential) {
        MessageBox::showError(
            QStringLiteral("Quendral-view"),
            values->sequential
                ? tr("Síť má klopné obvody; pravdivostní tabulka je jen pro kombinační sítě.")
                : tr("Síť má %1 vstupů; pravdivostní tabulka je jen pro sítě s nejvýše %2 "
                     "vstupy.")
                      .arg(circuit->inputCount())
                      .arg(truthTableInputs));
        return;
    }
    const auto loaded = simulation_->loaded();
    auto *watcher = new QFutureWatcher<TruthRows>(this);
    // The captured loaded keeps its network alive, so no later network can have the same address
    // and pass the comparison with shown_ by chance. Switching the simulation off meanwhile does
    // not discard the table, since the job has its own hold on the circuit.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, loaded, circuit] {
        takeOver();
        watcher->deleteLater();
        if (loaded != shown_)
            return; // another network came meanwhile
        auto *table = new TruthTable(loaded, circuit, watcher->result(), this);
        table->setObjectName(QStringLiteral("truthTable"));
        ui_->tabs->setCurrentIndex(ui_->tabs->addTab(table, tr("Pravdivostní tabulka")));
    });
    watcher->setFuture(runAside([circuit] { return makeTruthRows(*circuit); }));
}

} // namespace quendral::view

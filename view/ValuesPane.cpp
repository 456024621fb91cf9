/*
 * Shows a running simulation in one pane: the input and output values, the chosen net's value and
 * the reasons for it. The port models store only a row count and ask the Simulation for ids and
 * values whenever a view does, while the explanation model keeps the result it was given. Edits
 * and clicks on inputs go back to the Simulation. The pane connects to no signal of the
 * Simulation, so showState() has to be called after each start, stop or new result; it decides
 * whether the port lists are rebuilt or merely repainted.
 */
#include "ValuesPane.h"

#include "DrawingPoints.h"
#include "ui_ValuesPane.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include <algorithm>

namespace quendral::view {

using layout::none;

namespace {

QString valueText(sim::Logic value) {
    return value == sim::Logic::Zero  ? QStringLiteral("0")
           : value == sim::Logic::One ? QStringLiteral("1")
                                      : QStringLiteral("X");
}

/// The value a typed text stands for: 0, 1, x or X.
std::optional<sim::Logic> valueOfText(const QString &text) {
    // Spaces around the text and its case do not matter: " X " is read as x. Other text, the empty
    // one included, gives no value, and setData() then refuses the edit.
    const QString typed = text.trimmed().toLower();
    if (typed == QLatin1String("0"))
        return sim::Logic::Zero;
    if (typed == QLatin1String("1"))
        return sim::Logic::One;
    if (typed == QLatin1String("x"))
        return sim::Logic::Unknown;
    return std::nullopt;
}

} // namespace

// The inputs and outputs -----------------------------------------------------------------------

PortValuesModel::PortValuesModel(Simulation &simulation, bool inputs, QObject *parent)
    : QAbstractTableModel(parent), simulation_(simulation), inputs_(inputs) {}

void PortValuesModel::reset() {
    // The row count changes between begin and end, so that the views drop their old indexes
    // together with it. Without a network there are no rows, which keeps views from asking idAt()
    // for a network that is not there.
    beginResetModel();
    const auto &loaded = simulation_.loaded();
    rows_ = loaded == nullptr ? 0
                              : static_cast<int>(inputs_ ? loaded->netlist->inputCount()
                                                         : loaded->netlist->outputCount());
    endResetModel();
}

void PortValuesModel::refresh() {
    // Only the value column is announced, since ids stay the same until reset(). With no rows,
    // rows_ - 1 would not name a cell.
    if (rows_ > 0)
        emit dataChanged(index(0, 1), index(rows_ - 1, 1), {Qt::DisplayRole});
}

int PortValuesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_;
}

int PortValuesModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 2;
}

QString PortValuesModel::idAt(int row) const {
    // Needs a loaded network. The row is the port's number; a port without a net is shown as a
    // dash.
    const auto &netlist = *simulation_.loaded()->netlist;
    const layout::PortIndex port(static_cast<std::uint32_t>(row));
    const layout::NetIndex net =
        netlist.netOf(inputs_ ? netlist.inputTerminal(port) : netlist.outputTerminal(port));
    return net.isNone() ? QStringLiteral("—") : textOf(netlist.netId(net));
}

sim::Logic PortValuesModel::valueAt(int row) const {
    const auto port = static_cast<std::uint32_t>(row);
    if (inputs_)
        return simulation_.input(layout::PortIndex(port)); // as set, before it is evaluated
    // Outputs come from the last evaluation. Until there is one, or if it holds fewer outputs than
    // the row asks for, the value is unknown.
    const auto &values = simulation_.values();
    return values != nullptr && port < values->outputs.size() ? values->outputs[port]
                                                              : sim::Logic::Unknown;
}

QVariant PortValuesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_)
        return {};
    // The edit role returns the same text, so an editor opens with the current value.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return index.column() == 0 ? idAt(index.row()) : valueText(valueAt(index.row()));
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return int(Qt::AlignCenter);
    return {};
}

bool PortValuesModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Only the value column of the inputs list can be changed; flags() offers editing for the same
    // cells.
    if (!inputs_ || role != Qt::EditRole || index.column() != 1 || index.row() >= rows_)
        return false;
    const auto typed = valueOfText(value.toString());
    // Refused text leaves the input as it was.
    if (!typed)
        return false;
    simulation_.setInput(layout::PortIndex(static_cast<std::uint32_t>(index.row())), *typed);
    // Only the edited cell is announced here. The outputs that depend on it are announced by
    // refresh().
    emit dataChanged(index, index, {Qt::DisplayRole});
    return true;
}

Qt::ItemFlags PortValuesModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (inputs_ && index.column() == 1)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant PortValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 1)
        return tr("Hodnota");
    return inputs_ ? tr("Vstup") : tr("Výstup");
}

QString PortValuesModel::text() const {
    QString text;
    for (int row = 0; row < rows_; ++row)
        text += idAt(row) + QLatin1Char('\t') + valueText(valueAt(row)) + QLatin1Char('\n');
    return text;
}

// The explanation ------------------------------------------------------------------------------

void WhyModel::setValues(std::shared_ptr<const Loaded> loaded,
                         std::shared_ptr<const SimulatedValues> values) {
    // Network and values are replaced together, as the entries hold net and gate numbers that mean
    // something only in that network.
    beginResetModel();
    loaded_ = std::move(loaded);
    values_ = std::move(values);
    depth_.clear();
    if (values_ != nullptr) {
        // An entry comes after the one that needed it.
        depth_.reserve(values_->why.size());
        // Since a parent's index is smaller than the entry's own, its depth is already in the
        // list. Parents none, 0, 1, 0 give the depths 0, 1, 2, 1.
        for (const sim::Reason &reason : values_->why)
            depth_.push_back(reason.parent == sim::Circuit::none ? 0 : depth_[reason.parent] + 1);
    }
    endResetModel();
}

int WhyModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || values_ == nullptr ? 0 : static_cast<int>(values_->why.size());
}

QString WhyModel::textAt(std::size_t row) const {
    // Needs values and a row within them, which data() checks before calling.
    const sim::Reason &reason = values_->why[row];
    const auto &netlist = *loaded_->netlist;
    const QString net =
        textOf(netlist.netId(layout::NetIndex(static_cast<std::uint32_t>(reason.net))));
    // Called only after checking that the entry has a gate, because the number and type are looked
    // up by its index.
    auto gate = [&] {
        const layout::GateIndex g(reason.gate);
        return tr("hradlo %1 %2").arg(netlist.gateNumber(g)).arg(textOf(netlist.gateType(g)));
    };
    QString source;
    // The cases that involve a gate name it if the entry has one and fall back to a general word
    // otherwise.
    switch (reason.source) {
    case sim::Circuit::SlotSource::Nothing:
        source = tr("nic ji nebudí");
        break;
    case sim::Circuit::SlotSource::Input:
        source = tr("vstup sítě");
        break;
    case sim::Circuit::SlotSource::Gate:
        source = reason.gate != sim::Circuit::none ? gate() : tr("hradlo");
        break;
    case sim::Circuit::SlotSource::Storage:
        source = reason.gate != sim::Circuit::none ? tr("stav: %1").arg(gate()) : tr("stav");
        break;
    case sim::Circuit::SlotSource::UnknownGate:
        source = reason.gate != sim::Circuit::none ? tr("neznámý typ: %1").arg(gate())
                                                   : tr("neznámý typ");
        break;
    case sim::Circuit::SlotSource::Drivers:
        source = tr("více budičů");
        break;
    }
    constexpr std::uint32_t deepest = 24; // deeper entries are not indented further
    // Two spaces a level: depth 3 gives 6 spaces, depth 24 and depth 30 both give 48.
    return QString(static_cast<int>(2 * std::min(depth_[row], deepest)), QLatin1Char(' ')) +
           QStringLiteral("%1 = %2  ← %3").arg(net, valueText(reason.value), source);
}

QVariant WhyModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || values_ == nullptr ||
        static_cast<std::size_t>(index.row()) >= values_->why.size())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole)
        return textAt(row);
    // Passed on unchecked, so an entry without a gate yields none; the pane filters it out when
    // the entry is activated.
    if (role == Qt::UserRole)
        return values_->why[row].gate;
    return {};
}

// The pane -------------------------------------------------------------------------------------

ValuesPane::ValuesPane(Simulation &simulation, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ValuesPane>()), simulation_(simulation),
      inputs_(simulation, true), outputs_(simulation, false) {
    ui_->setupUi(this);
    // A button takes its text, icon and enabled state from its default action, so showState() has
    // to switch only the actions.
    ui_->simulateButton->setDefaultAction(ui_->actionSimulate);
    ui_->randomButton->setDefaultAction(ui_->actionRandom);
    ui_->stepButton->setDefaultAction(ui_->actionStep);
    ui_->resetButton->setDefaultAction(ui_->actionReset);
    ui_->truthTableButton->setDefaultAction(ui_->actionTruthTable);
    ui_->inputTable->setModel(&inputs_);
    ui_->outputTable->setModel(&outputs_);
    ui_->whyList->setModel(&why_);
    addCopy(ui_->inputTable, inputs_);
    addCopy(ui_->outputTable, outputs_);
    // A click on the id column only selects the row; a click on the value steps it.
    connect(ui_->inputTable, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 1)
            simulation_.cycleInput(layout::PortIndex(static_cast<std::uint32_t>(index.row())));
    });
    connect(ui_->whyList, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        // The explanation marks a missing gate with the simulator's none and this test uses the
        // layout's, so the two must stay the same number.
        if (const std::uint32_t gate = index.data(Qt::UserRole).toUInt(); gate != none)
            emit gateWanted(gate);
    });
    // Gives labels, lists and actions their first state, before anything in the simulation has
    // changed.
    showState();
}

ValuesPane::~ValuesPane() = default;

// Gives a list a "copy all" action, in its context menu and on the copy shortcut. The model is
// captured by reference, so it must live as long as the pane, as the pane's own models do.
void ValuesPane::addCopy(QAbstractItemView *view, const PortValuesModel &model) {
    auto *copy = new QAction(tr("Kopírovat vše"), view);
    copy->setShortcut(QKeySequence::Copy);
    // Both lists have the same shortcut. Limiting it to the focused widget lets it copy that list;
    // with a window-wide context the two would be ambiguous.
    copy->setShortcutContext(Qt::WidgetShortcut);
    view->addAction(copy);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copy, &QAction::triggered, this,
            [&model] { QGuiApplication::clipboard()->setText(model.text()); });
}

void ValuesPane::showState() {
    const bool on = simulation_.isOn();
    // Resetting a model makes its view lose selection and place, so it happens only when the
    // network differs; new values alone repaint. The pointers can be compared because listed_
    // keeps the old network alive, so a new one cannot get its address.
    if (simulation_.loaded() != listed_) { // on, off, or another network
        listed_ = simulation_.loaded();
        inputs_.reset();
        outputs_.reset();
    } else {
        inputs_.refresh();
        outputs_.refresh();
    }
    const auto &values = simulation_.values();
    // The explanation is replaced each time, as its entries can differ with every result.
    why_.setValues(simulation_.loaded(), values);
    for (QAction *action : {ui_->actionRandom, ui_->actionReset, ui_->actionTruthTable})
        action->setEnabled(on);
    // Stepping needs a finished evaluation of a network that is sequential; the other actions need
    // only a running simulation.
    ui_->actionStep->setEnabled(on && values != nullptr && values->sequential);
    // One message at a time, the first that applies: switched off, being prepared, unknown gate
    // types. With none of them the label is hidden.
    QString state;
    if (!on)
        state = tr("Simulace je vypnutá (F9).");
    else if (values == nullptr)
        state = tr("Připravuji simulaci…");
    else if (!values->unknownTypes.isEmpty())
        state = tr("Neznámé typy hradel, jejich výstupy jsou X:\n%1").arg(values->unknownTypes);
    ui_->stateLabel->setText(state);
    ui_->stateLabel->setVisible(!state.isEmpty());
    // The chosen net's value may have changed with the result, though the net itself did not.
    ui_->chosenValue->setText(chosenText());
}

void ValuesPane::showChosenNet(std::uint32_t net) {
    // The net is remembered even while there are no values; showState() writes its value once they
    // arrive. It is an index into the loaded netlist, so it must be set anew before another
    // network's values are shown.
    chosenNet_ = net;
    ui_->chosenValue->setText(chosenText());
}

QString ValuesPane::chosenText() const {
    const auto &values = simulation_.values();
    // Without values the text says that no net is chosen, even if one is.
    if (chosenNet_ == none || values == nullptr)
        return tr("Vybraná síť: žádná");
    const QString id = textOf(simulation_.loaded()->netlist->netId(layout::NetIndex(chosenNet_)));
    // Anything but a plain 0 or 1 is written as X, as in the lists.
    const auto value = values->net(chosenNet_);
    const QString text = value == layout::NetValue::Zero  ? QStringLiteral("0")
                         : value == layout::NetValue::One ? QStringLiteral("1")
                                                          : QStringLiteral("X");
    return tr("Vybraná síť: %1 = %2").arg(id, text);
}

} // namespace quendral::view

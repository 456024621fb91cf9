#pragma once

#include "Simulation.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QWidget>

class QAbstractItemView;

#include <memory>
#include <vector>

namespace Ui {
class ValuesPane;
}

namespace quendral::view {

/// The network inputs (their values editable: a click cycles 0 → 1 → X, or type 0, 1 or x) or
/// the network outputs, with their simulated values.
class PortValuesModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    PortValuesModel(Simulation &simulation, bool inputs, QObject *parent = nullptr);
    /// The network changed, or the simulation started or stopped.
    void reset();
    /// The values changed.
    void refresh();
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Every row as "ID<tab>VALUE" lines.
    QString text() const;

private:
    QString idAt(int row) const;
    sim::Logic valueAt(int row) const;

    Simulation &simulation_;
    bool inputs_;
    int rows_ = 0;
};

/// The explanation of the chosen net's value, one entry a row, indented by how far it is from
/// the chosen net. The row's data (Qt::UserRole) is the gate behind it, or none.
class WhyModel final : public QAbstractListModel {
    Q_OBJECT
public:
    void setValues(std::shared_ptr<const Loaded> loaded,
                   std::shared_ptr<const SimulatedValues> values);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QString textAt(std::size_t row) const;

    std::shared_ptr<const Loaded> loaded_;
    std::shared_ptr<const SimulatedValues> values_;
    std::vector<std::uint32_t> depth_;
};

/// The "Hodnoty" pane: the simulation's buttons, the inputs and outputs with their values, the
/// chosen net's value and why it has it.
class ValuesPane final : public QWidget {
    Q_OBJECT
public:
    explicit ValuesPane(Simulation &simulation, QWidget *parent = nullptr);
    ~ValuesPane() override;

    /// Follows the simulation's start, stop and values.
    void showState();
    /// The chosen net (none: none chosen).
    void showChosenNet(std::uint32_t net);
    Ui::ValuesPane &ui() const noexcept { return *ui_; }
    const PortValuesModel &inputs() const noexcept { return inputs_; }
    const PortValuesModel &outputs() const noexcept { return outputs_; }
    const WhyModel &why() const noexcept { return why_; }

signals:
    /// An entry of the explanation was chosen: its gate.
    void gateWanted(std::uint32_t gate);

private:
    void addCopy(QAbstractItemView *view, const PortValuesModel &model);
    QString chosenText() const;

    std::unique_ptr<Ui::ValuesPane> ui_;
    Simulation &simulation_;
    PortValuesModel inputs_;
    PortValuesModel outputs_;
    WhyModel why_;
    std::uint32_t chosenNet_ = layout::none;
    std::shared_ptr<const Loaded> listed_; ///< the network whose ports the lists hold
};

} // namespace quendral::view

#pragma once

#include "Loaded.h"

#include <quendral/sim/Circuit.h>
#include <quendral/sim/Values.h>

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class TruthTable;
}

namespace quendral::view {

/// The most inputs a truth table is made for: 65,536 rows.
inline constexpr std::size_t truthTableInputs = 16;

/// The outputs of a combinational network for every combination of its inputs, row r giving
/// input i (the first the highest bit) bit inputs−1−i of r, as `quendral-sim --truth-table`
/// orders them. Kept as the simulator's words: 64 rows of an output in one.
struct TruthRows {
    std::size_t inputs = 0, outputs = 0;
    std::vector<sim::Word> words; ///< [block of 64 rows * outputs + output]

    std::size_t rowCount() const noexcept { return std::size_t{1} << inputs; }
    bool input(std::size_t row, std::size_t input) const noexcept {
        return (row >> (inputs - 1 - input) & 1) != 0;
    }
    sim::Logic output(std::size_t row, std::size_t output) const noexcept {
        return words[row / 64 * outputs + output].at(static_cast<unsigned>(row % 64));
    }
};

/// Simulates every input combination of `circuit` (at most truthTableInputs inputs, no
/// flip-flops or latches).
TruthRows makeTruthRows(const sim::Circuit &circuit);

/// The rows as CSV: a header of the input and output ids, then one line per row of 0, 1 and x,
/// as `quendral-sim --truth-table --csv` writes them.
std::string truthTableCsv(const sim::Circuit &circuit, const TruthRows &rows);

class TruthTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    TruthTableModel(std::shared_ptr<const sim::Circuit> circuit, TruthRows rows,
                    QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const TruthRows &rows() const noexcept { return rows_; }

private:
    std::shared_ptr<const sim::Circuit> circuit_;
    TruthRows rows_;
};

/// The "Pravdivostní tabulka" tab: the table and its export as CSV.
class TruthTable final : public QWidget {
    Q_OBJECT
public:
    /// `loaded` keeps the texts the circuit's ids view.
    TruthTable(std::shared_ptr<const Loaded> loaded, std::shared_ptr<const sim::Circuit> circuit,
               TruthRows rows, QWidget *parent = nullptr);
    ~TruthTable() override;
    /// Writes the CSV to `path`, whole or not at all. Throws std::runtime_error on failure.
    void exportCsv(const QString &path) const;
    Ui::TruthTable &ui() const noexcept { return *ui_; }

private:
    void chooseCsvFile();

    std::unique_ptr<Ui::TruthTable> ui_;
    std::shared_ptr<const Loaded> loaded_;
    std::shared_ptr<const sim::Circuit> circuit_;
    TruthTableModel model_;
};

} // namespace quendral::view

/*
 * Simulates a circuit for every combination of its inputs, shows the result as a table and writes
 * it as CSV. makeTruthRows runs the simulator once for each block of 64 rows and keeps its output
 * words packed; the model and the CSV writer unpack single bits from them on demand, so neither
 * simulates again. The tab keeps the circuit beside the model, because the rows hold values only
 * and the column names come from the circuit. The CSV and the table use the same column order:
 * inputs first, then outputs.
 */
#include "TruthTable.h"

#include "ui_TruthTable.h"

#include <Application.h>
#include <MessageBox.h>

#include <quendral/sim/Simulator.h>
#include <quendral/sim/TruthTable.h>

#include <QFileDialog>
#include <QSaveFile>

#include <stdexcept>

namespace quendral::view {

TruthRows makeTruthRows(const sim::Circuit &circuit) {
    TruthRows rows{circuit.inputCount(), circuit.outputCount(), {}};
    sim::Simulator simulator(circuit);
    // With 8 inputs there are 256 rows, so 4 blocks and 4 words for each output. With 3 inputs
    // there are 8 rows, still one full word for each output; its bits from 8 up are not read,
    // since readers stop at rowCount().
    const std::size_t count = rows.rowCount();
    rows.words.reserve((count + 63) / 64 * rows.outputs);
    for (std::size_t first = 0; first < count; first += 64) {
        sim::setTruthTableRows(simulator, first);
        // Must stand between setting the inputs and reading the outputs: the words read below
        // belong to the block set just above.
        simulator.update();
        // Pushing all outputs of a block before the next block gives the layout that
        // TruthRows::output() indexes. With 3 outputs, row 70 of output 1 is word 1 * 3 + 1 = 4,
        // bit 6.
        for (std::size_t o = 0; o < rows.outputs; ++o)
            rows.words.push_back(simulator.output(sim::OutputIndex(static_cast<std::uint32_t>(o))));
    }
    return rows;
}

std::string truthTableCsv(const sim::Circuit &circuit, const TruthRows &rows) {
    std::string csv;
    for (std::size_t i = 0; i < rows.inputs; ++i)
        csv += (i > 0 ? "," : "") + sim::csvField(circuit.inputId(sim::InputIndex(i)));
    // Counting the inputs too puts a comma between the last input and the first output, and none
    // at the start when there are no inputs.
    for (std::size_t o = 0; o < rows.outputs; ++o)
        csv +=
            (rows.inputs + o > 0 ? "," : "") + sim::csvField(circuit.outputId(sim::OutputIndex(o)));
    csv += '\n';
    const std::size_t columns = rows.inputs + rows.outputs;
    // A cell takes one character and one separator: 2 inputs and 1 output give 4 rows of 6
    // characters, 24 in all.
    csv.reserve(csv.size() + rows.rowCount() * 2 * columns);
    for (std::size_t row = 0; row < rows.rowCount(); ++row) {
        for (std::size_t i = 0; i < rows.inputs; ++i) {
            csv += rows.input(row, i) ? '1' : '0';
            csv += ',';
        }
        for (std::size_t o = 0; o < rows.outputs; ++o) {
            csv += sim::logicChar(rows.output(row, o));
            csv += ',';
        }
        // The comma after the last cell becomes the line end: "0,1,1," turns into "0,1,1" and a
        // newline. Without columns the last character is the previous line's end, so a newline is
        // added instead of overwriting it.
        if (columns > 0)
            csv.back() = '\n';
        else
            csv += '\n';
    }
    return csv;
}

// The model ------------------------------------------------------------------------------------

TruthTableModel::TruthTableModel(std::shared_ptr<const sim::Circuit> circuit, TruthRows rows,
                                 QObject *parent)
    : QAbstractTableModel(parent), circuit_(std::move(circuit)), rows_(std::move(rows)) {}

int TruthTableModel::rowCount(const QModelIndex &parent) const {
    // A table has no rows below a cell, so a valid parent has none; columnCount() does the same.
    return parent.isValid() ? 0 : static_cast<int>(rows_.rowCount());
}

int TruthTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.inputs + rows_.outputs);
}

QVariant TruthTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::BackgroundRole && column >= rows_.inputs)
        return QColor(0xF2, 0xF2, 0xF2); // the outputs apart from the inputs
    if (role != Qt::DisplayRole)
        return {};
    if (column < rows_.inputs)
        return rows_.input(row, column) ? QStringLiteral("1") : QStringLiteral("0");
    const sim::Logic value = rows_.output(row, column - rows_.inputs);
    // An unknown value is a capital X in the window, while the CSV takes its character from
    // logicChar().
    return value == sim::Logic::Unknown ? QStringLiteral("X")
                                        : QString(QLatin1Char(sim::logicChar(value)));
}

QVariant TruthTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 0, so the number written in binary is the row's inputs: row 5 of 3
    // inputs is 1, 0, 1.
    if (orientation == Qt::Vertical)
        return section;
    const auto column = static_cast<std::size_t>(section);
    const std::string_view id =
        column < rows_.inputs
            ? circuit_->inputId(sim::InputIndex(static_cast<std::uint32_t>(column)))
            : circuit_->outputId(
                  sim::OutputIndex(static_cast<std::uint32_t>(column - rows_.inputs)));
    // The id is a view that need not end in a zero byte, so its length is passed along.
    return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
}

// The tab --------------------------------------------------------------------------------------

TruthTable::TruthTable(std::shared_ptr<const Loaded> loaded,
                       std::shared_ptr<const sim::Circuit> circuit, TruthRows rows, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TruthTable>()), loaded_(std::move(loaded)),
      circuit_(circuit), model_(std::move(circuit), std::move(rows)) {
    ui_->setupUi(this);
    ui_->table->setModel(&model_);
    ui_->summary->setText(tr("%1 vstupů, %2 výstupů, %3 řádků")
                              .arg(model_.rows().inputs)
                              .arg(model_.rows().outputs)
                              .arg(model_.rows().rowCount()));
    connect(ui_->exportCsv, &QPushButton::clicked, this, &TruthTable::chooseCsvFile);
}

// Defined here, where Ui::TruthTable is complete, as the unique_ptr needs to delete it.
TruthTable::~TruthTable() = default;

void TruthTable::exportCsv(const QString &path) const {
    const std::string csv = truthTableCsv(*circuit_, model_.rows());
    QSaveFile file(path);
    // QSaveFile writes beside the target and replaces it only in commit(). A failed open, a short
    // write or a failed commit throws, and an existing file at the path keeps its content.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) !=
            static_cast<qint64>(csv.size()) ||
        !file.commit())
        throw std::runtime_error(
            tr("Soubor %1 nelze zapsat: %2").arg(path, file.errorString()).toStdString());
}

// Suggests the network's file name with another ending, e.g. "adder.bench" gives "adder.csv". An
// empty path means the dialog was cancelled.
void TruthTable::chooseCsvFile() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Exportovat pravdivostní tabulku"),
        QString::fromStdString(loaded_->path.stem().string()) + QStringLiteral(".csv"),
        tr("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // This runs as a slot, and an exception must not travel through Qt's event loop, so it ends
    // here as a message.
    try {
        exportCsv(path);
    } catch (const std::exception &failure) {
        MessageBox::showError(QStringLiteral("Quendral-view"),
                              QString::fromStdString(failure.what()));
    }
}

} // namespace quendral::view

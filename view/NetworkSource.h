#pragma once

#include <QString>
#include <QStringList>

namespace quendral::view {

/// A file to show and what reads it: for a Verilog netlist its Liberty libraries, its cells
/// files and its top module (none of them for any other file).
struct NetworkSource {
    QString path;
    QStringList liberty;
    QStringList cells;
    QString top; ///< empty: the one module that nothing instantiates

    bool hasLibraries() const { return !liberty.isEmpty() || !cells.isEmpty() || !top.isEmpty(); }
    bool operator==(const NetworkSource &) const = default;
};

} // namespace quendral::view

#pragma once

#include "NetworkSource.h"

#include <QDialog>

#include <memory>

class QListWidget;

namespace Ui {
class OpenWithLibrary;
}

namespace quendral::view {

/// "Otevřít s knihovnou…": a Verilog netlist with the Liberty libraries its cells come from, and
/// optionally Verilog files of cells and the top module. Files are chosen with the open dialog
/// (TOpenDialog, whose test seam answers for it).
class OpenWithLibrary final : public QDialog {
    Q_OBJECT
public:
    /// Starts with the netlist and libraries of `start`.
    OpenWithLibrary(const NetworkSource &start, QWidget *parent);
    ~OpenWithLibrary() override;

    /// The netlist and its libraries as chosen; the path made absolute.
    NetworkSource source() const;

private:
    void browseNetlist();
    /// Adds the files the user picks to `list` (a name filter of the open dialog's form).
    void addFiles(QListWidget &list, const QString &filter);
    void removeChosen(QListWidget &list);
    void updateOk();

    std::unique_ptr<Ui::OpenWithLibrary> ui_;
};

} // namespace quendral::view

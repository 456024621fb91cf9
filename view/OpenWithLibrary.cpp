/*
 * Shows a dialog that collects a netlist path, two lists of library files and a module name, and
 * hands them back as one `NetworkSource`. The constructor fills the widgets from a starting
 * source, and from then on the widgets hold the state: the buttons edit them and `source()` reads
 * them back. Accepting is possible only while the netlist path is not blank.
 */
#include "OpenWithLibrary.h"

#include "ui_OpenWithLibrary.h"

#include <OpenDialog.h>

#include <QFileInfo>
#include <QPushButton>

namespace quendral::view {

namespace {

QStringList entriesOf(const QListWidget &list) {
    QStringList entries;
    for (int row = 0; row < list.count(); ++row)
        entries.push_back(list.item(row)->text());
    return entries;
}

/// The open dialog's answer, starting beside `near` (a file or nothing).
QString pickFile(QWidget *parent, const QString &filter, const QString &near) {
    TOpenDialog dialog(parent);
    dialog.setNameFilters({filter, QCoreApplication::translate("quendral::view::OpenWithLibrary",
                                                               "Všechny soubory (*)")});
    if (!near.isEmpty())
        dialog.setDirectory(QFileInfo(near).absolutePath());
    return dialog.Execute() ? dialog.FileName() : QString();
}

} // namespace

// The texts are set before `textChanged` is connected, so the first state of the OK button comes
// from the direct `updateOk()` call at the end, not from the signal.
OpenWithLibrary::OpenWithLibrary(const NetworkSource &start, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::OpenWithLibrary>()) {
    ui_->setupUi(this);
    ui_->netlistPath->setText(start.path);
    ui_->libertyList->addItems(start.liberty);
    ui_->cellsList->addItems(start.cells);
    ui_->topModule->setText(start.top);
    connect(ui_->netlistBrowse, &QPushButton::clicked, this, &OpenWithLibrary::browseNetlist);
    connect(ui_->libertyAdd, &QPushButton::clicked, this,
            [this] { addFiles(*ui_->libertyList, tr("Knihovny Liberty (*.lib *.lib.gz)")); });
    connect(ui_->libertyRemove, &QPushButton::clicked, this,
            [this] { removeChosen(*ui_->libertyList); });
    connect(ui_->cellsAdd, &QPushButton::clicked, this,
            [this] { addFiles(*ui_->cellsList, tr("Buňky ve Verilogu (*.v *.sv *.vg)")); });
    connect(ui_->cellsRemove, &QPushButton::clicked, this,
            [this] { removeChosen(*ui_->cellsList); });
    connect(ui_->netlistPath, &QLineEdit::textChanged, this, &OpenWithLibrary::updateOk);
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateOk();
}

// Defined here because `unique_ptr` needs the complete `Ui::OpenWithLibrary` to delete it, and the
// header only declares that type.
OpenWithLibrary::~OpenWithLibrary() = default;

NetworkSource OpenWithLibrary::source() const {
    NetworkSource source;
    // A relative path typed by hand is resolved against the current directory.
    source.path = QFileInfo(ui_->netlistPath->text().trimmed()).absoluteFilePath();
    source.liberty = entriesOf(*ui_->libertyList);
    source.cells = entriesOf(*ui_->cellsList);
    source.top = ui_->topModule->text().trimmed();
    return source;
}

void OpenWithLibrary::browseNetlist() {
    const QString chosen =
        pickFile(this, tr("Netlisty ve Verilogu (*.v *.sv *.vg)"), ui_->netlistPath->text());
    if (!chosen.isEmpty())
        ui_->netlistPath->setText(chosen);
}

void OpenWithLibrary::addFiles(QListWidget &list, const QString &filter) {
    // The dialog opens beside the file added last, or beside the netlist while the list is still
    // empty.
    const QString near =
        list.count() > 0 ? list.item(list.count() - 1)->text() : ui_->netlistPath->text();
    const QString chosen = pickFile(this, filter, near);
    // A cancelled dialog gives an empty string; a path already in the list is not added twice.
    if (!chosen.isEmpty() && list.findItems(chosen, Qt::MatchExactly).isEmpty())
        list.addItem(chosen);
}

void OpenWithLibrary::removeChosen(QListWidget &list) {
    // Deleting a `QListWidgetItem` also takes it out of its list. `selectedItems()` returns its
    // own list of pointers, so the loop is not disturbed by the removals.
    qDeleteAll(list.selectedItems());
}

void OpenWithLibrary::updateOk() {
    ui_->buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!ui_->netlistPath->text().trimmed().isEmpty());
}

} // namespace quendral::view

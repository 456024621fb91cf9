#include "OpenDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>

namespace quendral {

std::optional<std::optional<QString>> TOpenDialog::s_nextAnswer;

TOpenDialog::TOpenDialog(QWidget *parent) : QFileDialog(parent) {
    setObjectName(QStringLiteral("OpenDialog1"));
    // Qt's own dialog on every desktop, so it behaves alike everywhere and tests can answer it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
}

bool TOpenDialog::Execute() {
    if (s_nextAnswer) {
        const auto answer = *std::exchange(s_nextAnswer, std::nullopt);
        if (!answer)
            return false;
        fileName_ = QFileInfo(*answer).absoluteFilePath();
        return true;
    }
    if (!fileName_.isEmpty())
        selectFile(fileName_);
    if (exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = QFileInfo(chosen.constFirst()).absoluteFilePath();
    return true;
}

void TOpenDialog::done(int result) {
    // A name typed into the file-name box opens its completion list, a popup window of its
    // own. Enter then closes the dialog, but the completer hides its list only once the box has
    // lost the keyboard focus, and on X11 the focus moves back to the main window later: the
    // list stayed open over the main window and took the next click there (the first click on
    // the load button did nothing). Such a list never outlives its dialog.
    for (QCompleter *completer : findChildren<QCompleter *>()) {
        if (QAbstractItemView *list = completer->popup(); list != nullptr && list->isVisible())
            list->hide();
    }
    QFileDialog::done(result);
}

void TOpenDialog::setNextFileName(const QString &fileName) {
    s_nextAnswer = std::optional<QString>(fileName);
}

void TOpenDialog::setNextCancel() {
    s_nextAnswer = std::optional<QString>();
}

} // namespace quendral

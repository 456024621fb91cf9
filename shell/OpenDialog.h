#pragma once

#include <QFileDialog>
#include <QString>

#include <optional>

namespace quendral {

/// The open-file dialog component of a window: no filter (all files), no title of its own, no
/// initial folder, resizable, and the chosen file need not exist. It remembers its last
/// confirmed choice in `FileName`, which its file-name box starts with next time.
class TOpenDialog final : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget *parent = nullptr);

    /// The last confirmed choice (a full path), or empty when there has been none.
    const QString &FileName() const noexcept { return fileName_; }

    /// Shows the dialog modally, starting from FileName. Returns whether the user confirmed;
    /// after a confirmation FileName is the chosen file's full path, after a cancel it stays.
    bool Execute();

    /// Test seam: the next Execute does not show the dialog but confirms `fileName`.
    static void setNextFileName(const QString &fileName);
    /// Test seam: the next Execute does not show the dialog but cancels.
    static void setNextCancel();

    /// Closes the dialog, and with it the file-name box's completion list.
    void done(int result) override;

private:
    QString fileName_;
    static std::optional<std::optional<QString>> s_nextAnswer;
};

} // namespace quendral

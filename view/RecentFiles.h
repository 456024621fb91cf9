#pragma once

#include <QObject>
#include <QString>

class QMenu;

namespace quendral::view {

/// The files shown last, newest first, kept in the settings and offered in a menu.
class RecentFiles final : public QObject {
    Q_OBJECT
public:
    /// Fills `menu` with the files kept so far.
    RecentFiles(QMenu &menu, QObject *parent);
    /// Puts `path` first.
    void add(const QString &path);

signals:
    /// The user chose `path` in the menu.
    void chosen(const QString &path);

private:
    void fillMenu();
    QMenu &menu_;
};

} // namespace quendral::view

#pragma once

#include "NetworkSource.h"

#include <QObject>
#include <QString>

class QMenu;

namespace quendral::view {

/// The files shown last, newest first, each with the libraries it was read with, kept in the
/// settings and offered in a menu.
class RecentFiles final : public QObject {
    Q_OBJECT
public:
    /// Fills `menu` with the files kept so far.
    RecentFiles(QMenu &menu, QObject *parent);
    /// Puts the file of `source` first, with its libraries (or none).
    void add(const NetworkSource &source);

signals:
    /// The user chose `source` in the menu.
    void chosen(const NetworkSource &source);

private:
    void fillMenu();
    QMenu &menu_;
};

} // namespace quendral::view

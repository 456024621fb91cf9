#pragma once

#include "NetworkSource.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

class QMenu;

namespace quendral::view {

/// The files shown last, newest first, each with the libraries it was read with, kept in the
/// settings and offered in a menu. The settings are written off the user-interface thread, one
/// change after another: writing them waits for the disk (the file is synced), which on a busy
/// machine held the window for tens of milliseconds.
class RecentFiles final : public QObject {
    Q_OBJECT
public:
    /// Fills `menu` with the files kept so far.
    RecentFiles(QMenu &menu, QObject *parent);
    /// Waits for the settings being written.
    ~RecentFiles() override;
    /// Puts the file of `source` first, with its libraries (or none); the menu follows once
    /// the settings are written.
    void add(const NetworkSource &source);

    /// What the settings keep: the files, newest first, and the libraries of those read with
    /// some.
    struct Kept {
        QStringList files;
        QVariantMap libraries;
    };

signals:
    /// The user chose `source` in the menu.
    void chosen(const NetworkSource &source);

private:
    void fillMenu(const Kept &kept);
    QMenu &menu_;
    QThreadPool writes_;
};

} // namespace quendral::view

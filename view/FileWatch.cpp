/*
 * Restarts a 300 ms timer at each change notice, so that a burst of writes ends in one changed()
 * once the file is quiet and present.
 */
#include "FileWatch.h"

#include <QFileInfo>

namespace quendral::view {

FileWatch::FileWatch(QObject *parent) : QObject(parent) {
    settleDelay_.setSingleShot(true);
    settleDelay_.setInterval(300);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settleDelay_.start(); });
    connect(&settleDelay_, &QTimer::timeout, this, [this] {
        if (QFileInfo::exists(path_))
            emit changed();
        else
            settleDelay_.start(); // replaced by an editor: wait until the new file is there
    });
}

void FileWatch::watch(const QString &path) {
    // Qt prints a warning when removePaths() gets an empty list.
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    path_ = path;
    watcher_.addPath(path);
}

} // namespace quendral::view

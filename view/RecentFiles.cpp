/*
 * Keeps the latest sources in QSettings and mirrors them in a menu. add() hands storeFirst() to a
 * one-thread pool; it rereads the stored lists, changes them and returns them as a Kept, from
 * which the finished watcher refills the menu. The file order and the libraries lie under two
 * keys, joined by path in sourceOf().
 */
#include "RecentFiles.h"

#include "Aside.h"

#include <QFutureWatcher>
#include <QMenu>
#include <QSettings>
#include <QVariantMap>

namespace quendral::view {

namespace {

constexpr int recentCount = 8;

const QString filesKey = QStringLiteral("recentFiles");
/// Per recent file read with libraries: its Liberty files, cells files and top module.
const QString librariesKey = QStringLiteral("recentLibraries");
const QString libertyKey = QStringLiteral("liberty");
const QString cellsKey = QStringLiteral("cells");
const QString topKey = QStringLiteral("top");

QSettings settings() {
    return QSettings(QStringLiteral("Quendral"), QStringLiteral("quendral-view"));
}

// A path without an entry gives an empty map, hence empty lists and an empty top, so
// hasLibraries() is false for it.
NetworkSource sourceOf(const QString &path, const QVariantMap &libraries) {
    const QVariantMap these = libraries.value(path).toMap();
    return {path, these.value(libertyKey).toStringList(), these.value(cellsKey).toStringList(),
            these.value(topKey).toString()};
}

RecentFiles::Kept keptIn(const QSettings &store) {
    return {store.value(filesKey).toStringList(), store.value(librariesKey).toMap()};
}

/// Puts the file of `source` first in the settings (read again, as another window may have
/// written them) and writes them; returns what they keep then.
RecentFiles::Kept storeFirst(const NetworkSource &source) {
    auto store = settings();
    QStringList files = store.value(filesKey).toStringList();
    // Removing before prepending keeps a path from appearing twice: with eight files listed,
    // adding one of them again drops none, while a new one makes nine and pushes out the last.
    files.removeAll(source.path);
    files.prepend(source.path);
    while (files.size() > recentCount)
        files.removeLast();
    // Libraries are kept for the files still listed only.
    const QVariantMap before = store.value(librariesKey).toMap();
    QVariantMap libraries;
    for (const QString &file : files)
        if (file != source.path && before.contains(file))
            libraries.insert(file, before.value(file));
    // The loop above skipped this path, so a file now read without libraries loses the ones kept
    // for it earlier.
    if (source.hasLibraries())
        libraries.insert(source.path, QVariantMap{{libertyKey, source.liberty},
                                                  {cellsKey, source.cells},
                                                  {topKey, source.top}});
    store.setValue(filesKey, files);
    store.setValue(librariesKey, libraries);
    store.sync();
    return {files, libraries};
}

} // namespace

RecentFiles::RecentFiles(QMenu &menu, QObject *parent) : QObject(parent), menu_(menu) {
    writes_.setMaxThreadCount(1); // in the order they were made
    fillMenu(keptIn(settings()));
}

RecentFiles::~RecentFiles() {
    writes_.waitForDone();
}

void RecentFiles::add(const NetworkSource &source) {
    // Each add() has its own watcher, connected before it gets the future so that a quick write is
    // not missed; it deletes itself once finished.
    auto *written = new QFutureWatcher<Kept>(this);
    connect(written, &QFutureWatcherBase::finished, this, [this, written] {
        takeOver();
        written->deleteLater();
        fillMenu(written->result());
    });
    // The task holds its own copy of the source, as it may run after add() has returned.
    written->setFuture(runAside([source] { return storeFirst(source); }, writes_));
}

void RecentFiles::fillMenu(const Kept &kept) {
    menu_.clear();
    for (const QString &file : kept.files) {
        const NetworkSource source = sourceOf(file, kept.libraries);
        QAction *action = menu_.addAction(file, this, [this, source] { emit chosen(source); });
        if (source.hasLibraries())
            action->setToolTip(
                tr("S knihovnami: %1")
                    .arg((source.liberty + source.cells).join(QStringLiteral(", "))));
    }
    menu_.setToolTipsVisible(true);
    menu_.setEnabled(!kept.files.isEmpty());
}

} // namespace quendral::view

#include "RecentFiles.h"

#include <QMenu>
#include <QSettings>

namespace quendral::view {

namespace {

constexpr int recentCount = 8;

QSettings settings() {
    return QSettings(QStringLiteral("Quendral"), QStringLiteral("quendral-view"));
}

} // namespace

RecentFiles::RecentFiles(QMenu &menu, QObject *parent) : QObject(parent), menu_(menu) {
    fillMenu();
}

void RecentFiles::add(const QString &path) {
    auto store = settings();
    QStringList files = store.value(QStringLiteral("recentFiles")).toStringList();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > recentCount)
        files.removeLast();
    store.setValue(QStringLiteral("recentFiles"), files);
    fillMenu();
}

void RecentFiles::fillMenu() {
    menu_.clear();
    const QStringList files = settings().value(QStringLiteral("recentFiles")).toStringList();
    for (const QString &file : files)
        menu_.addAction(file, this, [this, file] { emit chosen(file); });
    menu_.setEnabled(!files.isEmpty());
}

} // namespace quendral::view

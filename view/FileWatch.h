#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace quendral::view {

/// Watches the shown file and says when it has changed on disk and settled: a moment after the
/// last change, once a file of that name is there again (an editor may replace it).
class FileWatch final : public QObject {
    Q_OBJECT
public:
    explicit FileWatch(QObject *parent);
    /// Watches `path` instead of the file watched so far.
    void watch(const QString &path);

signals:
    void changed();

private:
    QFileSystemWatcher watcher_;
    QTimer settleDelay_;
    QString path_;
};

} // namespace quendral::view

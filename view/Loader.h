#pragma once

#include "Loaded.h"
#include "NetworkSource.h"

#include <Memo.h>

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QProgressDialog;
class QWidget;

namespace quendral::view {

/// What the listing gives the panes: the map's text in pieces of whole lines with an empty text
/// for the map pane that has room for all of them, the map lines and the problems.
struct PaneContents {
    std::vector<std::string> mapPieces;
    std::size_t mapBytes = 0;
    /// Made aside: making the store of a large map zeroes it, tens of milliseconds.
    TMemoText mapText;
    Listing listing;
    /// Why the map could not be listed (the gates are then numbered in document order); the map
    /// pane holds this text instead of the map. Empty when the map was listed.
    QString mapFailure;
};

/// Reads a file off the user-interface thread and delivers it twice: the network with its
/// drawing first (drawingReady), then what its panes show (listingReady). A newer reading
/// replaces the one under way; a reading that takes longer than a moment shows its progress in
/// a box over `window` that can stop it.
class Loader final : public QObject {
    Q_OBJECT
public:
    /// `window` carries the progress box; `makeMapText` makes the map pane's texts on the worker
    /// (the pane must outlive the Loader).
    Loader(QWidget *window, TMemo::TextMaker makeMapText);
    ~Loader() override;

    /// Starts reading the file of `source` (an absolute path) with its libraries, replacing any
    /// reading under way.
    void start(const NetworkSource &source);
    /// Stops the reading under way; no further signal comes from it but cancelled().
    void cancel();
    /// Stops the work aside too, as the window closes.
    void stopAll();
    bool isLoading() const noexcept { return loading_; }
    const QString &path() const noexcept { return source_.path; }
    const NetworkSource &source() const noexcept { return source_; }

signals:
    /// The network of path() is read and laid out.
    void drawingReady(std::shared_ptr<Loaded> loaded);
    /// The reading of path() failed before there was a drawing.
    void failed(const QString &path, const QString &reason);
    /// The map and the problems of `loaded` are made.
    void listingReady(const std::shared_ptr<Loaded> &loaded, PaneContents &panes);
    /// Making the map and the problems of `loaded` failed.
    void listingFailed(const std::shared_ptr<Loaded> &loaded, const QString &reason);
    /// The user stopped the reading (cancel()).
    void cancelled();

private:
    /// One delivery of a reading: the network (first), then its panes, or why it stopped.
    struct Outcome {
        std::shared_ptr<Loaded> loaded;
        std::shared_ptr<PaneContents> panes;
        QString failure;
        bool cancelled = false;
    };
    void deliver(int index);
    void showProgress();
    void closeProgress();

    QWidget *window_;
    TMemo::TextMaker makeMapText_;
    QFutureWatcher<Outcome> watcher_;
    std::shared_ptr<std::atomic_bool> cancel_;
    NetworkSource source_;
    bool loading_ = false;
    QTimer progressDelay_;
    QPointer<QProgressDialog> progress_;
};

} // namespace quendral::view

#include "Loader.h"

#include "Aside.h"
#include "Failures.h"

#include <Application.h>

#include <quendral/map/Listing.h>

#include <QFileInfo>
#include <QProgressDialog>
#include <QPromise>
#include <QThreadPool>

#include <functional>

namespace quendral::view {

namespace {

/// How long a reading runs before its progress shows.
constexpr int progressAfterMs = 300;

/// Collects the map's lines in pieces of whole lines for the map pane, which takes them a slice
/// at a time.
class PaneTextPieces final : public LineSink {
public:
    explicit PaneTextPieces(PaneContents &panes) : panes_(panes) {}
    void appendLine(std::string_view line) override {
        auto &pieces = panes_.mapPieces;
        if (pieces.empty() || pieces.back().size() >= pieceBytes) {
            pieces.emplace_back();
            pieces.back().reserve(pieceBytes + 256);
        }
        pieces.back() += line;
        pieces.back() += '\n';
        panes_.mapBytes += line.size() + 1;
    }

private:
    static constexpr std::size_t pieceBytes = std::size_t{1} << 16;
    PaneContents &panes_;
};

/// Why the map cannot number the gates of `loaded`, in the window's words.
QString mapFailureOf(const Loaded &loaded) {
    try {
        gateNumbers(*loaded.document);
    } catch (const std::exception &failure) {
        return failureReason(loaded.path, failure);
    }
    return {};
}

/// The network's problems, where its map's gates stand and the map's text for its pane.
void listForPanes(const Loaded &loaded, PaneContents &panes, const std::atomic_bool &cancel) {
    Listing &listing = panes.listing;
    listing.problems = checkLoaded(loaded, cancel);
    returnFreedMemory(); // what the check held for a while
    if (!loaded.netlist->mapNumbered()) {
        // The problems still show, with their places; the map pane says why there is no map.
        panes.mapFailure = mapFailureOf(loaded);
        const std::string text =
            Loader::tr("Mapu nelze sestavit: %1\nHradla jsou očíslována v pořadí dokumentu.\n")
                .arg(panes.mapFailure)
                .toStdString();
        panes.mapPieces.push_back(text);
        panes.mapBytes = text.size();
        return;
    }
    PaneTextPieces pieces(panes);
    listing.mapLines = listMap(loaded, pieces, cancel);
}

convert::VerilogOptions verilogOptionsOf(const NetworkSource &source) {
    convert::VerilogOptions verilog;
    for (const QString &file : source.liberty)
        verilog.liberty.push_back(file.toStdString());
    for (const QString &file : source.cells)
        verilog.cells.push_back(file.toStdString());
    verilog.top = source.top.toStdString();
    return verilog;
}

} // namespace

Loader::Loader(QWidget *window, TMemo::TextMaker makeMapText)
    : QObject(window), window_(window), makeMapText_(std::move(makeMapText)) {
    progressDelay_.setSingleShot(true);
    progressDelay_.setInterval(progressAfterMs);
    connect(&watcher_, &QFutureWatcher<Outcome>::resultReadyAt, this, &Loader::deliver);
    connect(&progressDelay_, &QTimer::timeout, this, &Loader::showProgress);
}

Loader::~Loader() {
    stopAll();
    watcher_.waitForFinished();
}

void Loader::start(const NetworkSource &source) {
    if (cancel_)
        cancel_->store(true);
    cancel_ = std::make_shared<std::atomic_bool>(false);
    source_ = source;
    loading_ = true;
    const std::filesystem::path file = source.path.toStdString();
    const convert::VerilogOptions verilog = verilogOptionsOf(source);
    auto cancel = cancel_;
    auto makeMapText = makeMapText_;
    // The drawing is shown as soon as the layout is ready; the map and the problems follow.
    // The work is made whole before it is handed to the pool (not inside QtConcurrent::run), so
    // that the hand-over mark covers all that the worker reads.
    auto promise = std::make_shared<QPromise<Outcome>>();
    watcher_.setFuture(promise->future());
    promise->start();
    std::function<void()> work = [promise, file, verilog, cancel, makeMapText] {
        const AsideWork aside;
        Outcome outcome;
        try {
            checkReadable(file);
            outcome.loaded = readNetwork(file, verilog, *cancel);
            handOver(); // the drawing is shown while the panes are made
            promise->addResult(outcome);
            auto panes = std::make_shared<PaneContents>();
            listForPanes(*outcome.loaded, *panes, *cancel);
            outcome.loaded->dropDocument();
            returnFreedMemory();
            stopIfCancelled(*cancel);
            // One byte spare: Scintilla grows its store, a copy of all of it, when an insertion
            // would fill it to the last byte.
            panes->mapText = makeMapText(panes->mapBytes + 1);
            outcome.panes = std::move(panes);
        } catch (const Cancelled &) {
            outcome.cancelled = true;
        } catch (const std::bad_alloc &) {
            outcome.failure = tr("Nedostatek paměti");
        } catch (const std::exception &failure) {
            outcome.failure =
                QString::fromStdString(withFullStop(failureReason(file, failure).toStdString()));
        }
        handOver();
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    handOver();
    QThreadPool::globalInstance()->start(std::move(work));
    if (!progress_)
        progressDelay_.start();
}

void Loader::cancel() {
    if (!loading_)
        return;
    cancel_->store(true);
    loading_ = false;
    closeProgress();
    emit cancelled();
}

void Loader::stopAll() {
    if (cancel_)
        cancel_->store(true);
}

void Loader::deliver(int index) {
    takeOver();
    Outcome outcome = watcher_.resultAt(index);
    if (outcome.cancelled)
        return; // a newer reading replaced this one, or the user stopped it
    if (index == 0) {
        if (!loading_)
            return; // abandoned
        loading_ = false;
        closeProgress();
        if (!outcome.loaded)
            emit failed(source_.path, outcome.failure);
        else
            emit drawingReady(std::move(outcome.loaded));
        return;
    }
    if (!outcome.panes)
        emit listingFailed(outcome.loaded, outcome.failure);
    else
        emit listingReady(outcome.loaded, *outcome.panes);
}

void Loader::showProgress() {
    if (!loading_)
        return;
    progress_ = new QProgressDialog(tr("Načítám %1…").arg(QFileInfo(source_.path).fileName()),
                                    tr("Zrušit"), 0, 0, window_);
    progress_->setWindowTitle(QStringLiteral("Quendral-view"));
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    connect(progress_, &QProgressDialog::canceled, this, &Loader::cancel);
    progress_->show();
}

void Loader::closeProgress() {
    progressDelay_.stop();
    if (progress_)
        progress_->close();
}

} // namespace quendral::view

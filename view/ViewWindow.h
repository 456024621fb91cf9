#pragma once

#include "Loaded.h"
#include "PaneModels.h"
#include "Selection.h"

#include <quendral/layout/Layout.h>

#include <Memo.h>

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>

class QProgressDialog;
class QSpinBox;

namespace Ui {
class ViewWindow;
}

namespace quendral::view {

class SchematicView;

/// The schematic window: the drawing of a network in the first tab (cones in further tabs), its
/// map, problems and nets in panes beside it, all sharing one selection. Files are read, laid
/// out, listed and checked off the user-interface thread.
class ViewWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewWindow(QWidget *parent = nullptr);
    ~ViewWindow() override;

    /// Starts reading `path`; the network shown so far stays until the new one is ready.
    /// `keepPlace` keeps the zoom and the place of the drawing where its gates still exist.
    void openFile(const QString &path, bool keepPlace = false);
    /// Reads the shown file again, keeping the place.
    void reload();
    /// Stops the reading under way; the network shown stays.
    void cancelLoading();
    bool isLoading() const noexcept { return loading_; }

    /// Opens a cone of the chosen gate or net in a tab of its own.
    void openCone(layout::ConeDirection direction);
    /// Writes `what` (0 the whole drawing, 1 the visible part, 2 the cone of the current tab) to
    /// `path`, SVG or PNG by its extension. Throws on failure.
    void exportTo(const QString &path, int what);
    /// The same for SVG, on a worker thread: the window answers meanwhile, and after a moment a
    /// progress box offers to stop. Ends with exportFinished().
    void exportSvgAside(const QString &path, int what);

    // For tests.
    SchematicView &schematic() const noexcept { return *schematic_; }
    Selection &selection() noexcept { return selection_; }
    const std::shared_ptr<const Loaded> &shown() const noexcept { return shown_; }
    Ui::ViewWindow &ui() const noexcept { return *ui_; }
    SchematicView *currentSchematic() const;

signals:
    /// A reading ended: shown (a new network is on screen) or not (failed or cancelled).
    void loadFinished(bool shown);
    /// An SVG export started from the menu has ended: written, stopped, or failed (its box shown).
    void exportFinished(bool written);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    /// What the listing gives the panes: the map's text ready for its pane, the map lines and
    /// the problems.
    struct PaneContents {
        TMemoText mapText;
        Listing listing;
    };
    /// A reading delivers twice: the network with its drawing (first), then its listing.
    struct Outcome {
        std::shared_ptr<Loaded> loaded;
        std::shared_ptr<PaneContents> panes;
        QString failure;
        bool cancelled = false;
    };
    /// Where the drawing looked before a reload: a gate near the centre, by its output net's id
    /// and its number, and its offset from the centre.
    struct Place {
        double scale = 0;
        QPointF centre;
        std::string netId;
        std::uint32_t gateNumber = 0;
        QPointF offset;
    };

    void connectActions();
    void connectPanes();
    void chooseFile();
    void stageDone(int index);
    void present(std::shared_ptr<Loaded> loaded);
    void presentListing(PaneContents &panes);
    Place placeOf() const;
    void restorePlace(const Place &place);
    void followSelection(const QObject *origin);
    void scrollMapToGate(std::uint32_t gate);
    void mapCursorMoved(int line);
    void problemChosen(const QModelIndex &index);
    void netChosen(const QModelIndex &index);
    void offerStubJump(std::uint32_t net, layout::Terminal terminal, QPoint where);
    void chooseExport();
    void addRecent(const QString &path);
    void fillRecentMenu();
    void watch(const QString &path);
    void connectSchematic(SchematicView *view);
    SchematicView *addSchematic(const QString &title,
                                std::shared_ptr<const layout::Drawing> drawing);
    void showFailure(const QString &path, const QString &reason);

    std::unique_ptr<Ui::ViewWindow> ui_;
    Selection selection_;
    SchematicView *schematic_ = nullptr;
    ProblemModel problems_;
    NetModel nets_;
    QSpinBox *coneDepth_ = nullptr;

    std::shared_ptr<const Loaded> shown_;
    std::shared_ptr<Loaded> listingFor_; ///< the shown network while its listing is made
    QString shownPath_;
    bool movingMapCursor_ = false;

    QFutureWatcher<Outcome> loader_;
    std::shared_ptr<std::atomic_bool> cancel_;
    QString loadingPath_;
    bool loading_ = false;
    bool keepPlace_ = false;
    Place placeBefore_;
    QTimer progressDelay_;
    QPointer<QProgressDialog> progress_;

    QFileSystemWatcher watcher_;
    QTimer reloadDelay_;
};

} // namespace quendral::view

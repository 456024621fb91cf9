#pragma once

#include "Export.h"
#include "Loaded.h"
#include "NetworkSource.h"
#include "PaneModels.h"
#include "Place.h"
#include "Selection.h"

#include <quendral/layout/Layout.h>

#include <Memo.h>

#include <QMainWindow>

#include <memory>

class QLabel;
class QSpinBox;

namespace Ui {
class ViewWindow;
}

namespace quendral {
class TFindDialog;
}

namespace quendral::view {

class FileWatch;
class FindBox;
class Loader;
class MapFeed;
class RecentFiles;
class SchematicView;
class Simulation;
class ValuesPane;
struct PaneContents;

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
    /// The same for a file read with libraries (a Verilog netlist's cells).
    void openSource(const NetworkSource &source, bool keepPlace = false);
    /// Reads the shown file again, keeping the place.
    void reload();
    /// Stops the reading under way; the network shown stays.
    void cancelLoading();
    bool isLoading() const noexcept;

    /// Opens a cone of the chosen gate or net in a tab of its own.
    void openCone(layout::ConeDirection direction);
    /// Writes `part` (a cone: of the current tab) to `path`, SVG or PNG by its extension. Throws
    /// on failure.
    void exportTo(const QString &path, ExportPart part);
    /// The same for SVG, on a worker thread: the window answers meanwhile, and after a moment a
    /// progress box offers to stop. Ends with exportFinished().
    void exportSvgAside(const QString &path, ExportPart part);

    // For tests.
    SchematicView &schematic() const noexcept { return *schematic_; }
    Selection &selection() noexcept { return selection_; }
    const std::shared_ptr<const Loaded> &shown() const noexcept { return shown_; }
    Ui::ViewWindow &ui() const noexcept { return *ui_; }
    SchematicView *currentSchematic() const;
    Simulation &simulation() const noexcept { return *simulation_; }
    ValuesPane &valuesPane() const noexcept { return *valuesPane_; }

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
    void connectActions();
    void connectPanes();
    void connectFind();
    /// Ctrl+F: the find box of the map while the map has the focus, else the gate or net box.
    void find();
    void chooseFile();
    /// "Otevřít s knihovnou…": a Verilog netlist with its libraries.
    void chooseWithLibrary();
    void connectLoader();
    void present(std::shared_ptr<Loaded> loaded);
    void presentListing(const std::shared_ptr<Loaded> &loaded, PaneContents &panes);
    void listingFailed(const std::shared_ptr<Loaded> &loaded, const QString &reason);
    void loadFailed(const QString &path, const QString &reason);
    void followSelection(const QObject *origin);
    void scrollMapToGate(std::uint32_t gate);
    /// Makes `net` the nets pane's chosen row (none: no row).
    void showNetInList(std::uint32_t net);
    void mapCursorMoved(int line);
    void problemChosen(const QModelIndex &index);
    /// Makes the problem of a clicked mark the chosen row, the drawing staying where it is.
    void problemMarkClicked(std::uint32_t problem);
    void netChosen(const QModelIndex &index);
    /// Goes to the gate (choosing it) or the port of a row of the chosen net's ends.
    void netEndChosen(const QModelIndex &index);
    /// Centres `view` on `element` and chooses it when it is a gate.
    void jumpTo(SchematicView &view, std::uint32_t element);
    void offerStubJump(std::uint32_t net, layout::Terminal terminal, QPoint where);
    void chooseExport();
    /// The view an export of `part` draws from.
    SchematicView &exportedView(ExportPart part) const;
    void connectSchematic(SchematicView *view);
    SchematicView *addSchematic(const QString &title,
                                std::shared_ptr<const layout::Drawing> drawing);
    void showFailure(const QString &path, const QString &reason);
    void makeStatusBar();
    // Simulation (Simulating.cpp).
    void makeSimulation();
    void simulate(bool on);
    /// A new network is shown: simulated from its start when the simulation is on.
    void restartSimulation();
    void showValues();
    /// Centres a drawing on `gate` without choosing it.
    void showGate(std::uint32_t gate);
    void openTruthTable();
    /// The shown network's counts of gates, nets, inputs, outputs and problems.
    void showCounts();
    void showZoom();
    void showChosen();

    std::unique_ptr<Ui::ViewWindow> ui_;
    Selection selection_;
    SchematicView *schematic_ = nullptr;
    ProblemModel problems_;
    NetModel nets_;
    NetEndsModel netEnds_;
    QSpinBox *coneDepth_ = nullptr;
    FindBox *findBox_ = nullptr;
    QLabel *countsLabel_ = nullptr;
    QLabel *zoomLabel_ = nullptr;
    QLabel *chosenLabel_ = nullptr;
    TFindDialog *mapFind_ = nullptr;

    std::shared_ptr<const Loaded> shown_;
    std::shared_ptr<Loaded> listingFor_; ///< the shown network while its listing is made
    QString shownPath_;
    NetworkSource shownSource_; ///< the shown file and the libraries it was read with
    bool movingMapCursor_ = false;
    bool movingNetList_ = false;
    bool choosingFromMark_ = false;

    Loader *loader_ = nullptr;
    MapFeed *mapFeed_ = nullptr;
    bool keepPlace_ = false;
    Place placeBefore_;
    RecentFiles *recent_ = nullptr;
    FileWatch *fileWatch_ = nullptr;
    Simulation *simulation_ = nullptr;
    ValuesPane *valuesPane_ = nullptr;
};

} // namespace quendral::view

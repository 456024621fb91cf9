/*
 * Runs the viewer's window around one shown network. A file to open goes to the loader, which
 * answers in two steps: the drawing first, which replaces what is shown, then the listing with the
 * map text, which fills the remaining panes. Between the two, listingFor_ names the network whose
 * listing is still awaited, so a late answer for a replaced one is dropped. What the user picks in
 * the drawing, the lists or the find box meets in selection_, whose indices mean something only in
 * the current netlist and so must be cleared before that netlist is swapped. SVG exports likewise
 * report back through a callback.
 */
#include "ViewWindow.h"

#include "FileWatch.h"
#include "FindBox.h"
#include "Help.h"
#include "Loader.h"
#include "MapFeed.h"
#include "OpenWithLibrary.h"
#include "RecentFiles.h"
#include "SchematicView.h"
#include "ui_ViewWindow.h"

#include <Application.h>
#include <FindDialog.h>
#include <MessageBox.h>
#include <OpenDialog.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

namespace quendral::view {

using layout::none;

namespace {

// One translatable string holds all the filters, parted by ";;", which chooseFile() splits on; a
// translation has to keep these separators and the patterns in brackets.
QString nameFilters() {
    return ViewWindow::tr("Všechny podporované soubory (*.xml *.bench *.aag *.aig *.blif *.json "
                          "*.v *.sv *.vg);;"
                          "Popisy hradlových sítí (*.xml);;"
                          "ISCAS bench (*.bench);;"
                          "AIGER (*.aag *.aig);;"
                          "BLIF (*.blif);;"
                          "Yosys JSON (*.json);;"
                          "Verilog (*.v *.sv *.vg);;"
                          "Všechny soubory (*)");
}

} // namespace

// The order matters: setupUi() makes the widgets, then come the models and helper objects that use
// them, and the connect functions run last because they use both.
ViewWindow::ViewWindow(QWidget *parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::ViewWindow>()) {
    ui_->setupUi(this);
    schematic_ = new SchematicView(selection_, this);
    connectSchematic(schematic_);
    // The network's own drawing is tab 0 and stays there: code below takes a tab index above 0 to
    // mean a cone.
    ui_->tabs->addTab(schematic_, tr("Síť"));
    // The style decides on which side a close button sits, so both sides are emptied to leave this
    // tab without one.
    ui_->tabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    ui_->tabs->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    ui_->map->setReadOnly(true);
    // A view gets its selection model together with its model, so this has to precede
    // connectPanes(), which connects to the selection models.
    ui_->problemTable->setModel(&problems_);
    ui_->problemTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui_->problemTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui_->netList->setModel(&nets_);
    ui_->netEnds->setModel(&netEnds_);
    // A dock the user has closed can be brought back through its entry in this menu.
    for (auto *dock : {ui_->mapDock, ui_->netDock, ui_->problemDock})
        ui_->menuView->addAction(dock->toggleViewAction());
    resizeDocks({ui_->mapDock, ui_->netDock}, {300, 300}, Qt::Horizontal);
    resizeDocks({ui_->problemDock}, {140}, Qt::Vertical);

    coneDepth_ = new QSpinBox(this);
    coneDepth_->setRange(1, 1000);
    coneDepth_->setValue(6);
    coneDepth_->setToolTip(tr("Hloubka kuželu"));
    ui_->coneBar->addWidget(new QLabel(tr(" Hloubka: "), this));
    ui_->coneBar->addWidget(coneDepth_);

    // The loader borrows the map pane's text maker, so the pane has to outlive it; the destructor
    // sees to that.
    loader_ = new Loader(this, ui_->map->textMaker());
    mapFeed_ = new MapFeed(*ui_->map, this);
    recent_ = new RecentFiles(*ui_->menuRecent, this);
    fileWatch_ = new FileWatch(this);
    connectActions();
    connectPanes();
    connectFind();
    connectLoader();
    makeStatusBar();
    makeSimulation();
}

// Left to Qt, the loader would be deleted among the window's children, possibly after the map
// pane. Deleting it here also takes it off the list of children, so it is not deleted twice.
ViewWindow::~ViewWindow() {
    delete loader_; // waits for the reading under way, which makes texts for the map pane
}

void ViewWindow::connectActions() {
    // Connects an action to a member function without arguments, run inside TApplication::guard;
    // the signal's checked flag is dropped. The handler is captured by value because the
    // connection outlives this call.
    auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this,
                [this, handler] { TApplication::guard([&] { (this->*handler)(); }); });
    };
    on(ui_->actionOpen, &ViewWindow::chooseFile);
    on(ui_->actionOpenWithLibrary, &ViewWindow::chooseWithLibrary);
    on(ui_->actionReload, &ViewWindow::reload);
    on(ui_->actionExport, &ViewWindow::chooseExport);
    connect(ui_->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui_->actionKeys, &QAction::triggered, this, [this] { showKeys(this); });
    connect(ui_->actionAbout, &QAction::triggered, this, [this] { showAbout(this); });
    // + and − zoom whatever has the focus, as long as no text field takes them as text.
    ui_->actionZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                     QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
    ui_->actionZoomOut->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::Key_Minus)});
    // The current drawing is looked up when the action fires, so the command reaches whichever tab
    // is in front at that moment.
    connect(ui_->actionFit, &QAction::triggered, this, [this] { currentSchematic()->fit(); });
    connect(ui_->actionZoomIn, &QAction::triggered, this, [this] {
        auto *view = currentSchematic();
        // The middle of the view is the fixed point of the zoom. Dividing by 2.0 keeps the half
        // pixel: a width of 801 gives 400.5.
        view->zoomBy(1.25, QPointF(view->width() / 2.0, view->height() / 2.0));
    });
    connect(ui_->actionZoomOut, &QAction::triggered, this, [this] {
        auto *view = currentSchematic();
        // The factor is the inverse of the one for zooming in (0.8 against 1.25), so one step in
        // and one step out cancel.
        view->zoomBy(1 / 1.25, QPointF(view->width() / 2.0, view->height() / 2.0));
    });
    connect(ui_->actionConeIn, &QAction::triggered, this,
            [this] { openCone(layout::ConeDirection::FanIn); });
    connect(ui_->actionConeOut, &QAction::triggered, this,
            [this] { openCone(layout::ConeDirection::FanOut); });
    connect(ui_->actionConeBoth, &QAction::triggered, this,
            [this] { openCone(layout::ConeDirection::Both); });
    // A click on a tab gives its drawing the keys, wherever they were (the tab bar takes none).
    connect(ui_->tabs, &QTabWidget::tabBarClicked, this, [this](int index) {
        // A click on the bar beside the tabs comes with index -1, for which widget() gives null.
        if (QWidget *drawing = ui_->tabs->widget(index))
            drawing->setFocus(Qt::MouseFocusReason);
    });
    connect(ui_->tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // Deleting the page also takes its tab out of the tab widget. Index 0 is refused because
        // schematic_ is used for as long as the window lives.
        if (index > 0)
            delete ui_->tabs->widget(index);
    });

    connect(recent_, &RecentFiles::chosen, this,
            [this](const NetworkSource &source) { openSource(source); });
    connect(fileWatch_, &FileWatch::changed, this, &ViewWindow::reload);
}

void ViewWindow::connectPanes() {
    connect(&selection_, &Selection::changed, this, &ViewWindow::followSelection);
    connect(ui_->map, &QsciScintilla::cursorPositionChanged, this,
            [this](int line, int) { mapCursorMoved(line); });
    // The change of row serves the keyboard, the click below serves a row that is already current
    // and so changes nothing. A click on another row triggers both, so problemChosen() has to bear
    // being called twice for the same row.
    connect(ui_->problemTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &index) { problemChosen(index); });
    connect(ui_->problemTable, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { problemChosen(index); });
    // Filtering changes which nets the list holds, so the chosen net is looked up in it again
    // afterwards.
    connect(ui_->netSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        nets_.setFilter(text);
        showNetInList(selection_.net());
    });
    connect(ui_->netList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) { netChosen(index); });
    connect(ui_->netList, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { netChosen(index); });
    // Moving through the ends with the arrow keys chooses nothing here; it takes a click or an
    // activation.
    connect(ui_->netEnds, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { netEndChosen(index); });
    connect(ui_->netEnds, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { netEndChosen(index); });
}

void ViewWindow::connectFind() {
    findBox_ = new FindBox(this);
    ui_->findBar->addWidget(findBox_);
    // The find box names itself as the origin of the choice, so followers of the selection can
    // tell that it came from there.
    connect(findBox_, &FindBox::gateFound, this,
            [this](std::uint32_t gate) { selection_.chooseGate(gate, findBox_); });
    connect(findBox_, &FindBox::netFound, this,
            [this](std::uint32_t net) { selection_.chooseNet(net, findBox_); });
    connect(findBox_, &FindBox::notFound, this, [this](const QString &text) {
        statusBar()->showMessage(tr("Nenalezeno: %1").arg(text), 5000);
    });
    // The map pane finds as the main program's pane does: F3 and Shift+F3 also while its box
    // is closed.
    mapFind_ = new TFindDialog(*ui_->map, this);
    connect(ui_->actionFind, &QAction::triggered, this, &ViewWindow::find);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, mapFind_,
            [this] { mapFind_->FindAgain(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated,
            mapFind_, [this] { mapFind_->FindAgain(false); });
}

// The focus decides what is searched: the map's text when the map or a widget inside it has the
// focus, otherwise gates and nets through the find box. isAncestorOf() is false for the widget
// itself, hence the separate comparison.
void ViewWindow::find() {
    const QWidget *focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == ui_->map || ui_->map->isAncestorOf(focus))) {
        mapFind_->Execute();
        return;
    }
    findBox_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it.
    findBox_->selectAll();
}

// Opening ------------------------------------------------------------------------------------

void ViewWindow::chooseFile() {
    TOpenDialog dialog(this);
    dialog.setNameFilters(nameFilters().split(QStringLiteral(";;")));
    // The dialog starts beside the shown file; before the first network it keeps its own default.
    if (!shownPath_.isEmpty())
        dialog.setDirectory(QFileInfo(shownPath_).absolutePath());
    if (dialog.Execute())
        openFile(dialog.FileName());
}

void ViewWindow::chooseWithLibrary() {
    OpenWithLibrary dialog(shownSource_, this);
    if (dialog.exec() == QDialog::Accepted)
        openSource(dialog.source());
}

// Reopens the full source, not just the path, so whatever else was chosen with the file applies
// again. Does nothing before a first network is shown.
void ViewWindow::reload() {
    if (!shownPath_.isEmpty())
        openSource(shownSource_, true);
}

void ViewWindow::openFile(const QString &path, bool keepPlace) {
    openSource({path, {}, {}, {}}, keepPlace);
}

// Starts reading and returns; the result arrives in present() or loadFailed(). The path is made
// absolute so that it can be compared with shownPath_.
void ViewWindow::openSource(const NetworkSource &source, bool keepPlace) {
    NetworkSource absolute = source;
    absolute.path = QFileInfo(source.path).absoluteFilePath();
    // The place is kept only when the same file is read again. For another file, or with nothing
    // shown, the request is ignored.
    keepPlace_ = keepPlace && shown_ != nullptr && shownPath_ == absolute.path;
    // The place is noted at the request, not when the new drawing arrives, so panning done during
    // the reading is not carried over.
    if (keepPlace_)
        placeBefore_ = placeOf(*schematic_);
    loader_->start(absolute);
}

void ViewWindow::cancelLoading() {
    loader_->cancel();
}

bool ViewWindow::isLoading() const noexcept {
    return loader_->isLoading();
}

void ViewWindow::connectLoader() {
    connect(loader_, &Loader::drawingReady, this, &ViewWindow::present);
    connect(loader_, &Loader::failed, this, &ViewWindow::loadFailed);
    connect(loader_, &Loader::listingReady, this, &ViewWindow::presentListing);
    connect(loader_, &Loader::listingFailed, this, &ViewWindow::listingFailed);
    // Cancelling shows no message, but it still ends the load for whoever waits for
    // loadFinished().
    connect(loader_, &Loader::cancelled, this, [this] { emit loadFinished(false); });
}

// Nothing shown is touched, so the previous network stays in the window.
void ViewWindow::loadFailed(const QString &path, const QString &reason) {
    showFailure(path, reason);
    emit loadFinished(false);
}

// Only the second step failed: the drawing stays and can be used, while the listing and the map
// stay away.
void ViewWindow::listingFailed(const std::shared_ptr<Loaded> &loaded, const QString &reason) {
    if (loaded != listingFor_)
        return; // for a network no longer shown
    listingFor_ = nullptr;
    showFailure(shownPath_, reason);
    emit loadFinished(false);
}

void ViewWindow::showFailure(const QString &path, const QString &reason) {
    const auto *application = TApplication::instance();
    MessageBox::showError(application != nullptr ? application->Title()
                                                 : QStringLiteral("Quendral-view"),
                          tr("Soubor %1 nelze zobrazit.\n%2").arg(path, reason));
}

// Swaps the shown network. Whatever needs the old netlist comes first, then shown_ changes, then
// the panes get the new network, and the old choice is restored last.
void ViewWindow::present(std::shared_ptr<Loaded> loaded) {
    // Cones are drawings of the old netlist: they go with it.
    while (ui_->tabs->count() > 1)
        delete ui_->tabs->widget(1);
    const bool keep = keepPlace_;
    // Indices may shift when the file has been edited, so the choice is remembered by net id or
    // gate number: a gate at index 4 is at 5 once another is put before it. The id is copied
    // because the old network may be freed below.
    const std::string chosenNet =
        selection_.net() != none
            ? std::string(shown_->netlist->netId(layout::NetIndex(selection_.net())))
            : "";
    // Here 0 means that no gate was chosen; the restoring below tests for it.
    const std::uint32_t chosenGate =
        selection_.gate() != none
            ? shown_->netlist->gateNumber(layout::GateIndex(selection_.gate()))
            : 0;
    // Done while shown_ is still the old network, as followers of the change may look up the old
    // indices.
    selection_.clear(this);

    // Has to precede the next line, which moves `loaded` away and leaves it empty.
    listingFor_ = loaded;
    shown_ = std::move(loaded);
    // shownPath_ still holds the previous path here, so the test must stay above its assignment. A
    // reload of the same file keeps the search.
    if (shownPath_ != loader_->path())
        ui_->netSearch->clear(); // a search in another network's nets
    shownPath_ = loader_->path();
    shownSource_ = loader_->source();
    // Points to the drawing but shares ownership of the whole network, so the network lives as
    // long as a view holds its drawing.
    const std::shared_ptr<const layout::Drawing> drawing(shown_, shown_->drawing.get());
    schematic_->setDrawing(shown_, drawing);
    if (keep)
        restorePlace(*schematic_, *shown_, placeBefore_);
    else
        schematic_->setFocus(); // the keys zoom and pan a newly opened network
    // The problems come with the listing; until presentListing() the table is empty.
    problems_.setLoaded(nullptr);
    nets_.setLoaded(shown_);
    netEnds_.setLoaded(shown_);
    findBox_->setLoaded(shown_);
    restartSimulation();
    showCounts();
    showZoom();
    statusBar()->showMessage(keep ? tr("Obnoveno") : tr("Načteno"), 5000);
    // The feed is stopped before the pane is emptied, or leftover slices of the old map could
    // follow into it. The editor ignores changes while read-only, so that is lifted around
    // clear().
    mapFeed_->stop();
    ui_->map->setReadOnly(false);
    ui_->map->clear();
    ui_->map->setReadOnly(true);

    setWindowTitle(QStringLiteral("%1 – Quendral-view").arg(QFileInfo(shownPath_).fileName()));
    // The file is watched at once, so that no change after it is shown goes unseen; the settings
    // file is written in a turn of its own, the window answering in between.
    fileWatch_->watch(shownPath_);
    // The source is captured by value, as shownSource_ may already be another one when the timer
    // fires.
    QTimer::singleShot(0, this, [this, source = shownSource_] { recent_->add(source); });
    // At most one of the two is set, since choosing a gate clears the net and the reverse. The
    // drawing is named as origin so that it need not follow the choice and leave the place just
    // restored.
    if (keep) {
        if (!chosenNet.empty())
            selection_.chooseNet(shown_->netlist->netNamed(chosenNet), schematic_);
        else if (chosenGate != 0)
            selection_.chooseGate(shown_->netlist->gateNumbered(chosenGate), schematic_);
    }
}

void ViewWindow::presentListing(const std::shared_ptr<Loaded> &loaded, PaneContents &panes) {
    if (loaded != listingFor_)
        return; // for a network no longer shown
    // listingFor_ and shown_ are the same object, so the listing installed here is what the
    // problem table reads through shown_ below.
    listingFor_->install(panes.listing);
    listingFor_ = nullptr;
    problems_.setLoaded(shown_);
    showCounts();
    // A missing map does not fail the load. The message has no time limit and stays until another
    // replaces it.
    if (!panes.mapFailure.isEmpty())
        statusBar()->showMessage(
            tr("Bez mapy, hradla v pořadí dokumentu: %1").arg(panes.mapFailure));
    // The map goes into its pane in slices, the window answering in between; the reading has
    // ended when all of it is in.
    movingMapCursor_ = true;
    // The text and its pieces are moved out of `panes`. A gate chosen before the map was complete
    // could not be scrolled to properly, so that is made up for at the end.
    mapFeed_->start(std::move(panes.mapText), std::move(panes.mapPieces), [this] {
        movingMapCursor_ = false;
        if (selection_.gate() != none)
            scrollMapToGate(selection_.gate());
        emit loadFinished(true);
    });
    movingMapCursor_ = false;
}

// Only the first URL counts, here and in dropEvent(): of several dropped files one is opened, and
// a remote address is not accepted.
void ViewWindow::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().front().isLocalFile())
        event->acceptProposedAction();
}

void ViewWindow::dropEvent(QDropEvent *event) {
    const auto urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile()) {
        openFile(urls.front().toLocalFile());
        event->acceptProposedAction();
    }
}

// Closing a window need not destroy it, so the loader is stopped here and not left to the
// destructor.
void ViewWindow::closeEvent(QCloseEvent *event) {
    loader_->stopAll();
    QMainWindow::closeEvent(event);
}

// Export ----------------------------------------------------------------------------------------

void ViewWindow::chooseExport() {
    if (!shown_)
        return;
    // The second argument tells whether a cone is in front. The suggested name loses only the last
    // suffix: "adder.v2.bench" gives "adder.v2".
    const auto choice =
        askExport(this, ui_->tabs->currentIndex() > 0, QFileInfo(shownPath_).completeBaseName());
    if (!choice)
        return;
    // A PNG is written before this function goes on and reports failure by exception; any other
    // path is exported as SVG, whose failure arrives later in a callback.
    if (!isPngPath(choice->path)) {
        exportSvgAside(choice->path, choice->part);
        return;
    }
    try {
        exportTo(choice->path, choice->part);
        statusBar()->showMessage(tr("Exportováno do %1").arg(choice->path), 8000);
    } catch (const std::exception &failure) {
        showFailure(choice->path, QString::fromStdString(withFullStop(failure.what())));
    }
}

// For a cone the answer depends on the tab in front at the time of the call; other parts are taken
// from the network's own drawing.
SchematicView &ViewWindow::exportedView(ExportPart part) const {
    return part == ExportPart::Cone ? *currentSchematic() : *schematic_;
}

void ViewWindow::exportTo(const QString &path, ExportPart part) {
    exportPicture(exportedView(part), path, part);
}

void ViewWindow::exportSvgAside(const QString &path, ExportPart part) {
    // The qualification is needed: inside the class the plain name finds this member, not the free
    // function. The callback captures the path by value because it may run after this call has
    // returned; an empty failure text means success.
    view::exportSvgAside(this, exportedView(part), path, part,
                         [this, path](const QString &failure) {
                             if (!failure.isEmpty())
                                 showFailure(path, failure);
                             emit exportFinished(failure.isEmpty());
                         });
}

} // namespace quendral::view

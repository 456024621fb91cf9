#include "ViewWindow.h"

#include "SchematicView.h"
#include "ui_ViewWindow.h"

#include <Application.h>
#include <MessageBox.h>
#include <OpenDialog.h>

#include <quendral/layout/Svg.h>

#include <WholeFile.h>

#include <QBuffer>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPromise>
#include <QSettings>
#include <QSpinBox>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <optional>
#include <sstream>
#include <streambuf>

namespace quendral::view {

using layout::none;

namespace {

constexpr int recentCount = 8;
/// How long a reading runs before its progress shows.
constexpr int progressAfterMs = 300;

QSettings settings() {
    return QSettings(QStringLiteral("Quendral"), QStringLiteral("quendral-view"));
}

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString nameFilters() {
    return QStringLiteral("Popisy hradlových sítí (*.xml);;"
                          "ISCAS bench (*.bench);;"
                          "AIGER (*.aag *.aig);;"
                          "BLIF (*.blif);;"
                          "Yosys JSON (*.json);;"
                          "Všechny soubory (*)");
}

/// Appends the map's lines to a text for the map pane, a block at a time.
class PaneTextLines final : public LineSink {
public:
    explicit PaneTextLines(TMemoText &text) : text_(text) { block_.reserve(blockBytes + 4096); }
    void appendLine(std::string_view line) override {
        block_ += line;
        block_ += '\n';
        if (block_.size() >= blockBytes)
            flush();
    }
    void flush() {
        text_.append(block_);
        block_.clear();
    }

private:
    static constexpr std::size_t blockBytes = std::size_t{1} << 20;
    TMemoText &text_;
    std::string block_;
};

/// The network's problems, where its map's gates stand and the map's text ready for its pane.
/// The text is counted first, so that the pane's store is made once at its full size and the
/// text is never held twice.
void listForPanes(const Loaded &loaded, const TMemo::TextMaker &maker, Listing &listing,
                  TMemoText &mapText, const std::atomic_bool &cancel) {
    listing.problems = checkLoaded(loaded, cancel);
    returnFreedMemory(); // what the check held for a while
    // One byte spare: Scintilla grows its store (a copy of all of it) when an insertion would
    // fill it to the last byte.
    mapText = maker(mapBytes(loaded, cancel) + 1);
    PaneTextLines lines(mapText);
    listing.mapLines = listMap(loaded, lines, cancel);
    lines.flush();
}

/// Passes writes on to another buffer until `stop` is set; then fails them.
class StoppableBuffer final : public std::streambuf {
public:
    StoppableBuffer(std::streambuf &target, const std::atomic_bool &stop)
        : target_(target), stop_(stop) {}

protected:
    int_type overflow(int_type c) override {
        if (stop_.load(std::memory_order_relaxed))
            return traits_type::eof();
        return traits_type::eq_int_type(c, traits_type::eof())
                   ? traits_type::not_eof(c)
                   : target_.sputc(static_cast<char>(c));
    }
    std::streamsize xsputn(const char *bytes, std::streamsize count) override {
        return stop_.load(std::memory_order_relaxed) ? 0 : target_.sputn(bytes, count);
    }
    int sync() override { return target_.pubsync(); }

private:
    std::streambuf &target_;
    const std::atomic_bool &stop_;
};

/// Writes the SVG of `drawing` (of `area` of it, when given) to `file`, whole or not at all.
/// Throws Cancelled when `stop` was set, std::runtime_error when the file cannot be written.
void writeSvgFile(const layout::Drawing &drawing, const std::string &file,
                  const std::optional<layout::Rect> &area, const std::atomic_bool &stop) {
    const int error = convert::writeWholeFile(file, [&](std::ostream &out) {
        StoppableBuffer buffer(*out.rdbuf(), stop);
        std::ostream stoppable(&buffer);
        try {
            if (area)
                layout::writeSvg(drawing, stoppable, *area);
            else
                layout::writeSvg(drawing, stoppable);
        } catch (const layout::SvgWriteError &) {
        }
        if (stop.load())
            throw Cancelled();
        if (!stoppable)
            out.setstate(std::ios::badbit);
    });
    if (error != 0)
        throw std::runtime_error("Soubor nelze zapsat");
}

} // namespace

ViewWindow::ViewWindow(QWidget *parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::ViewWindow>()) {
    ui_->setupUi(this);
    schematic_ = new SchematicView(selection_, this);
    connectSchematic(schematic_);
    ui_->tabs->addTab(schematic_, QStringLiteral("Síť"));
    ui_->tabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    ui_->tabs->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    ui_->map->setReadOnly(true);
    ui_->problemTable->setModel(&problems_);
    ui_->problemTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui_->problemTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui_->netList->setModel(&nets_);
    for (auto *dock : {ui_->mapDock, ui_->netDock, ui_->problemDock})
        ui_->menuView->addAction(dock->toggleViewAction());
    resizeDocks({ui_->mapDock, ui_->netDock}, {300, 300}, Qt::Horizontal);
    resizeDocks({ui_->problemDock}, {140}, Qt::Vertical);

    coneDepth_ = new QSpinBox(this);
    coneDepth_->setRange(1, 1000);
    coneDepth_->setValue(6);
    coneDepth_->setToolTip(QStringLiteral("Hloubka kuželu"));
    ui_->coneBar->addWidget(new QLabel(QStringLiteral(" Hloubka: "), this));
    ui_->coneBar->addWidget(coneDepth_);

    progressDelay_.setSingleShot(true);
    progressDelay_.setInterval(progressAfterMs);
    reloadDelay_.setSingleShot(true);
    reloadDelay_.setInterval(300);
    connectActions();
    connectPanes();
    fillRecentMenu();
}

ViewWindow::~ViewWindow() {
    if (cancel_)
        cancel_->store(true);
    loader_.waitForFinished();
}

void ViewWindow::connectActions() {
    auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this,
                [this, handler] { TApplication::guard([&] { (this->*handler)(); }); });
    };
    on(ui_->actionOpen, &ViewWindow::chooseFile);
    on(ui_->actionReload, &ViewWindow::reload);
    on(ui_->actionExport, &ViewWindow::chooseExport);
    connect(ui_->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui_->actionFit, &QAction::triggered, this, [this] { currentSchematic()->fit(); });
    connect(ui_->actionZoomIn, &QAction::triggered, this, [this] {
        auto *view = currentSchematic();
        view->zoomBy(1.25, QPointF(view->width() / 2.0, view->height() / 2.0));
    });
    connect(ui_->actionZoomOut, &QAction::triggered, this, [this] {
        auto *view = currentSchematic();
        view->zoomBy(1 / 1.25, QPointF(view->width() / 2.0, view->height() / 2.0));
    });
    connect(ui_->actionConeIn, &QAction::triggered, this,
            [this] { openCone(layout::ConeDirection::FanIn); });
    connect(ui_->actionConeOut, &QAction::triggered, this,
            [this] { openCone(layout::ConeDirection::FanOut); });
    connect(ui_->actionConeBoth, &QAction::triggered, this,
            [this] { openCone(layout::ConeDirection::Both); });
    connect(ui_->tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (index > 0)
            delete ui_->tabs->widget(index);
    });

    connect(&loader_, &QFutureWatcher<Outcome>::resultReadyAt, this, &ViewWindow::stageDone);
    connect(&progressDelay_, &QTimer::timeout, this, [this] {
        if (!loading_)
            return;
        progress_ = new QProgressDialog(
            QStringLiteral("Načítám %1…").arg(QFileInfo(loadingPath_).fileName()),
            QStringLiteral("Zrušit"), 0, 0, this);
        progress_->setWindowTitle(QStringLiteral("Quendral-view"));
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setMinimumDuration(0);
        progress_->setAttribute(Qt::WA_DeleteOnClose);
        connect(progress_, &QProgressDialog::canceled, this, &ViewWindow::cancelLoading);
        progress_->show();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reloadDelay_.start(); });
    connect(&reloadDelay_, &QTimer::timeout, this, [this] {
        if (QFileInfo::exists(shownPath_))
            reload();
        else
            reloadDelay_.start(); // replaced by an editor: wait until the new file is there
    });
}

void ViewWindow::connectPanes() {
    connect(&selection_, &Selection::changed, this, &ViewWindow::followSelection);
    connect(ui_->map, &QsciScintilla::cursorPositionChanged, this,
            [this](int line, int) { mapCursorMoved(line); });
    connect(ui_->problemTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &index) { problemChosen(index); });
    connect(ui_->problemTable, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { problemChosen(index); });
    connect(ui_->netSearch, &QLineEdit::textChanged, this,
            [this](const QString &text) { nets_.setFilter(text); });
    connect(ui_->netList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) { netChosen(index); });
    connect(ui_->netList, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { netChosen(index); });
}

// Opening ------------------------------------------------------------------------------------

void ViewWindow::chooseFile() {
    TOpenDialog dialog(this);
    dialog.setNameFilters(nameFilters().split(QStringLiteral(";;")));
    if (dialog.Execute())
        openFile(dialog.FileName());
}

void ViewWindow::reload() {
    if (!shownPath_.isEmpty())
        openFile(shownPath_, true);
}

void ViewWindow::openFile(const QString &path, bool keepPlace) {
    if (cancel_)
        cancel_->store(true);
    cancel_ = std::make_shared<std::atomic_bool>(false);
    loadingPath_ = QFileInfo(path).absoluteFilePath();
    loading_ = true;
    keepPlace_ = keepPlace && shown_ != nullptr && shownPath_ == loadingPath_;
    if (keepPlace_)
        placeBefore_ = placeOf();
    const std::filesystem::path file = loadingPath_.toStdString();
    auto cancel = cancel_;
    const TMemo::TextMaker maker = ui_->map->textMaker();
    // The drawing is shown as soon as the layout is ready; the map and the problems follow.
    loader_.setFuture(QtConcurrent::run([file, cancel, maker](QPromise<Outcome> &promise) {
        Outcome outcome;
        try {
            outcome.loaded = readNetwork(file, *cancel);
            promise.addResult(outcome);
            auto panes = std::make_shared<PaneContents>();
            listForPanes(*outcome.loaded, maker, panes->listing, panes->mapText, *cancel);
            outcome.loaded->dropDocument();
            returnFreedMemory();
            outcome.panes = std::move(panes);
        } catch (const Cancelled &) {
            outcome.cancelled = true;
        } catch (const std::bad_alloc &) {
            outcome.failure = QStringLiteral("Nedostatek paměti");
        } catch (const std::exception &failure) {
            outcome.failure = QString::fromStdString(withFullStop(failure.what()));
        }
        promise.addResult(std::move(outcome));
    }));
    if (!progress_)
        progressDelay_.start();
}

void ViewWindow::cancelLoading() {
    if (!loading_)
        return;
    cancel_->store(true);
    loading_ = false;
    progressDelay_.stop();
    if (progress_)
        progress_->close();
    emit loadFinished(false);
}

void ViewWindow::stageDone(int index) {
    Outcome outcome = loader_.resultAt(index);
    if (outcome.cancelled)
        return; // a newer reading replaced this one, or the user stopped it
    if (index == 0) {
        if (!loading_)
            return; // abandoned
        loading_ = false;
        progressDelay_.stop();
        if (progress_)
            progress_->close();
        if (!outcome.loaded) {
            showFailure(loadingPath_, outcome.failure);
            emit loadFinished(false);
            return;
        }
        present(std::move(outcome.loaded));
        return;
    }
    if (outcome.loaded != listingFor_)
        return; // for a network no longer shown
    if (!outcome.panes) {
        listingFor_ = nullptr;
        showFailure(shownPath_, outcome.failure);
        emit loadFinished(false);
        return;
    }
    presentListing(*outcome.panes);
    emit loadFinished(true);
}

void ViewWindow::showFailure(const QString &path, const QString &reason) {
    const auto *application = TApplication::instance();
    MessageBox::showError(application != nullptr ? application->Title()
                                                 : QStringLiteral("Quendral-view"),
                          QStringLiteral("Soubor %1 nelze zobrazit.\n%2").arg(path, reason));
}

void ViewWindow::present(std::shared_ptr<Loaded> loaded) {
    // Cones are drawings of the old netlist: they go with it.
    while (ui_->tabs->count() > 1)
        delete ui_->tabs->widget(1);
    const bool keep = keepPlace_;
    const std::string chosenNet =
        selection_.net() != none ? std::string(shown_->netlist->netId(selection_.net())) : "";
    const std::uint32_t chosenGate =
        selection_.gate() != none ? shown_->netlist->gateNumber(selection_.gate()) : 0;
    selection_.clear(this);

    listingFor_ = loaded;
    shown_ = std::move(loaded);
    shownPath_ = loadingPath_;
    const std::shared_ptr<const layout::Drawing> drawing(shown_, shown_->drawing.get());
    schematic_->setDrawing(shown_, drawing);
    if (keep)
        restorePlace(placeBefore_);
    else
        schematic_->setFocus(); // the keys zoom and pan a newly opened network
    problems_.setLoaded(nullptr);
    nets_.setLoaded(shown_);
    ui_->map->setReadOnly(false);
    ui_->map->clear();
    ui_->map->setReadOnly(true);

    setWindowTitle(QStringLiteral("%1 – Quendral-view").arg(QFileInfo(shownPath_).fileName()));
    // The file is watched at once, so that no change after it is shown goes unseen; the settings
    // file is written in a turn of its own, the window answering in between.
    watch(shownPath_);
    QTimer::singleShot(0, this, [this, path = shownPath_] { addRecent(path); });
    if (keep) {
        if (!chosenNet.empty())
            selection_.chooseNet(shown_->netlist->netNamed(chosenNet), schematic_);
        else if (chosenGate != 0)
            selection_.chooseGate(shown_->netlist->gateNumbered(chosenGate), schematic_);
    }
}

void ViewWindow::presentListing(PaneContents &panes) {
    listingFor_->install(panes.listing);
    listingFor_ = nullptr;
    problems_.setLoaded(shown_);
    // Taking the text costs a pass over its lines (Scintilla counts them in its view), a few
    // dozen milliseconds for millions of lines; the rest of its making was done aside.
    movingMapCursor_ = true;
    ui_->map->takeText(std::move(panes.mapText));
    movingMapCursor_ = false;
    if (selection_.gate() != none)
        scrollMapToGate(selection_.gate());
}

ViewWindow::Place ViewWindow::placeOf() const {
    Place place;
    place.scale = schematic_->scale();
    place.centre = schematic_->centre();
    const auto *drawing = schematic_->drawing();
    if (drawing == nullptr)
        return place;
    // The gate nearest the centre within a few dozen pixels.
    const double reach = 40 / place.scale;
    std::vector<std::uint32_t> near;
    drawing->elementsIn({static_cast<layout::Coord>(place.centre.x() - reach),
                         static_cast<layout::Coord>(place.centre.y() - reach),
                         static_cast<layout::Coord>(2 * reach),
                         static_cast<layout::Coord>(2 * reach)},
                        near);
    double best = -1;
    for (const std::uint32_t e : near) {
        const auto element = drawing->element(e);
        if (element.kind != layout::Drawing::ElementKind::Gate)
            continue;
        const QPointF centre(element.box.x + element.box.width / 2.0,
                             element.box.y + element.box.height / 2.0);
        const QPointF offset = centre - place.centre;
        const double distance = offset.manhattanLength();
        if (best >= 0 && distance >= best)
            continue;
        best = distance;
        const auto &netlist = drawing->netlist();
        place.gateNumber = netlist.gateNumber(element.index);
        place.netId.clear();
        for (auto pin = netlist.firstPin(element.index); pin < netlist.endPin(element.index); ++pin)
            if (netlist.drives(pin) && netlist.netOf(pin) != none) {
                place.netId = netlist.netId(netlist.netOf(pin));
                break;
            }
        place.offset = offset;
    }
    return place;
}

void ViewWindow::restorePlace(const Place &place) {
    const auto &netlist = *shown_->netlist;
    std::uint32_t gate = none;
    if (!place.netId.empty()) {
        const std::uint32_t net = netlist.netNamed(place.netId);
        if (net != none)
            for (const layout::Terminal driver : netlist.drivers(net))
                if (netlist.terminalKind(driver) == layout::Netlist::TerminalKind::GatePin) {
                    gate = netlist.owner(driver);
                    break;
                }
    }
    if (gate == none && place.gateNumber != 0)
        gate = netlist.gateNumbered(place.gateNumber);
    const std::uint32_t element = gate != none ? shown_->drawing->elementOfGate(gate) : none;
    if (element == none) {
        schematic_->setPlace(place.scale, place.centre);
        return;
    }
    const auto box = shown_->drawing->element(element).box;
    const QPointF centre(box.x + box.width / 2.0, box.y + box.height / 2.0);
    schematic_->setPlace(place.scale, centre - place.offset);
}

void ViewWindow::watch(const QString &path) {
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    watcher_.addPath(path);
}

void ViewWindow::addRecent(const QString &path) {
    auto store = settings();
    QStringList files = store.value(QStringLiteral("recentFiles")).toStringList();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > recentCount)
        files.removeLast();
    store.setValue(QStringLiteral("recentFiles"), files);
    fillRecentMenu();
}

void ViewWindow::fillRecentMenu() {
    ui_->menuRecent->clear();
    const QStringList files = settings().value(QStringLiteral("recentFiles")).toStringList();
    for (const QString &file : files)
        ui_->menuRecent->addAction(file, this, [this, file] { openFile(file); });
    ui_->menuRecent->setEnabled(!files.isEmpty());
}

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

void ViewWindow::closeEvent(QCloseEvent *event) {
    if (cancel_)
        cancel_->store(true);
    QMainWindow::closeEvent(event);
}

// One selection ------------------------------------------------------------------------------

SchematicView *ViewWindow::currentSchematic() const {
    auto *view = qobject_cast<SchematicView *>(ui_->tabs->currentWidget());
    return view != nullptr ? view : schematic_;
}

void ViewWindow::followSelection(const QObject *origin) {
    if (!shown_)
        return;
    const auto &drawing = *shown_->drawing;
    const auto &netlist = *shown_->netlist;
    const std::uint32_t gate = selection_.gate();
    const std::uint32_t net = selection_.net();
    if (origin != schematic_) {
        std::uint32_t element = none;
        if (gate != none)
            element = drawing.elementOfGate(gate);
        else if (net != none && !netlist.drivers(net).empty()) {
            const auto driver = netlist.drivers(net).front();
            const auto owner = netlist.owner(driver);
            element = netlist.terminalKind(driver) == layout::Netlist::TerminalKind::Input
                          ? drawing.elementOfInput(owner)
                          : drawing.elementOfGate(owner);
        }
        if (element != none)
            schematic_->centreOnElement(element);
    }
    if (gate != none && origin != ui_->map)
        scrollMapToGate(gate);
    if (net != none && origin != ui_->netList) {
        const int row = nets_.rowOfNet(net);
        if (row >= 0) {
            const QSignalBlocker blocker(ui_->netList->selectionModel());
            ui_->netList->setCurrentIndex(nets_.index(row));
            ui_->netList->scrollTo(nets_.index(row));
        }
    }
}

void ViewWindow::scrollMapToGate(std::uint32_t gate) {
    const auto &lines = shown_->mapLines.gateLine;
    const std::uint32_t number = shown_->netlist->gateNumber(gate);
    if (number == 0 || number > lines.size())
        return;
    const int line = static_cast<int>(lines[number - 1]);
    if (line >= ui_->map->lines() - 1)
        return; // not in the pane yet: done when the map is complete
    movingMapCursor_ = true;
    ui_->map->setCursorPosition(line, 0);
    ui_->map->setFirstVisibleLine(std::max(0, line - 1));
    movingMapCursor_ = false;
}

void ViewWindow::mapCursorMoved(int line) {
    if (movingMapCursor_ || !shown_)
        return;
    const std::uint32_t number =
        shown_->mapLines.gateNumberAtLine(static_cast<std::uint32_t>(line));
    if (number == 0)
        return;
    // The block of a gate ends where the next block (or the outputs) begins.
    const auto &netlist = *shown_->netlist;
    const std::uint32_t gate = netlist.gateNumbered(number);
    const std::uint32_t pins = netlist.endPin(gate) - netlist.firstPin(gate);
    if (static_cast<std::uint32_t>(line) > shown_->mapLines.gateLine[number - 1] + pins)
        return;
    selection_.chooseGate(gate, ui_->map);
}

void ViewWindow::problemChosen(const QModelIndex &index) {
    if (!index.isValid() || !shown_)
        return;
    const ProblemList::Entry &problem = shown_->problems[static_cast<std::size_t>(index.row())];
    const ProblemTarget &target = problem.target;
    const bool aboutNet =
        problem.code == problemCode::undrivenNet || problem.code == problemCode::multipleDrivers ||
        problem.code == problemCode::unreadOutput || problem.code == problemCode::unusedInput;
    if (target.net != none && (aboutNet || target.gate == none))
        selection_.chooseNet(target.net, ui_->problemTable);
    else if (target.gate != none)
        selection_.chooseGate(target.gate, ui_->problemTable);
}

void ViewWindow::netChosen(const QModelIndex &index) {
    if (index.isValid())
        selection_.chooseNet(index.data(Qt::UserRole).toUInt(), ui_->netList);
}

void ViewWindow::offerStubJump(std::uint32_t net, layout::Terminal terminal, QPoint where) {
    auto *view = qobject_cast<SchematicView *>(sender());
    if (view == nullptr)
        view = schematic_;
    selection_.chooseNet(net, view);
    const auto &drawing = *view->drawing();
    const auto &netlist = drawing.netlist();
    QMenu menu(this);
    menu.addSection(QStringLiteral("Síť %1").arg(textOf(netlist.netId(net))));
    constexpr int most = 20;
    int offered = 0;
    auto offer = [&](layout::Terminal other) {
        if (other == terminal || offered >= most || !drawing.isDrawn(other))
            return;
        const auto owner = netlist.owner(other);
        std::uint32_t element = none;
        switch (netlist.terminalKind(other)) {
        case layout::Netlist::TerminalKind::GatePin:
            element = drawing.elementOfGate(owner);
            break;
        case layout::Netlist::TerminalKind::Input:
            element = drawing.elementOfInput(owner);
            break;
        case layout::Netlist::TerminalKind::Output:
            element = drawing.elementOfOutput(owner);
            break;
        }
        if (element == none)
            return;
        const QString name = view->describe(element).section(QLatin1Char('\n'), 0, 0);
        menu.addAction(QStringLiteral("Přejít na %1").arg(name), view,
                       [view, element] { view->centreOnElement(element); });
        ++offered;
    };
    for (const auto other : netlist.drivers(net))
        offer(other);
    for (const auto other : netlist.readers(net))
        offer(other);
    if (offered > 0)
        menu.exec(where);
}

// Cones ----------------------------------------------------------------------------------------

void ViewWindow::connectSchematic(SchematicView *view) {
    connect(view, &SchematicView::gateClicked, this,
            [this, view](std::uint32_t gate) { selection_.chooseGate(gate, view); });
    connect(view, &SchematicView::netClicked, this,
            [this, view](std::uint32_t net) { selection_.chooseNet(net, view); });
    connect(view, &SchematicView::emptyClicked, this, [this, view] { selection_.clear(view); });
    connect(view, &SchematicView::stubClicked, this, &ViewWindow::offerStubJump);
}

SchematicView *ViewWindow::addSchematic(const QString &title,
                                        std::shared_ptr<const layout::Drawing> drawing) {
    auto *view = new SchematicView(selection_, this);
    connectSchematic(view);
    ui_->tabs->setCurrentIndex(ui_->tabs->addTab(view, title));
    view->setDrawing(shown_, std::move(drawing));
    return view;
}

void ViewWindow::openCone(layout::ConeDirection direction) {
    if (!shown_)
        return;
    layout::ConeStart start{selection_.net(), selection_.gate()};
    if (start.net == none && start.gate == none) {
        MessageBox::showError(QStringLiteral("Quendral-view"),
                              QStringLiteral("Nejprve vyberte hradlo nebo síť."));
        return;
    }
    const auto &netlist = *shown_->netlist;
    const QString from = start.gate != none
                             ? QStringLiteral("hradlo %1").arg(netlist.gateNumber(start.gate))
                             : QStringLiteral("síť %1").arg(textOf(netlist.netId(start.net)));
    const QString kind = direction == layout::ConeDirection::FanIn ? QStringLiteral("Kužel vstupů")
                         : direction == layout::ConeDirection::FanOut
                             ? QStringLiteral("Kužel výstupů")
                             : QStringLiteral("Kužel");
    const int depth = coneDepth_->value();
    const auto shown = shown_;
    auto future = QtConcurrent::run([shown, start, depth, direction] {
        return std::shared_ptr<const layout::Drawing>(std::make_shared<layout::Drawing>(
            layout::layoutCone(*shown->netlist, start, depth, direction)));
    });
    auto *watcher = new QFutureWatcher<std::shared_ptr<const layout::Drawing>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, shown, kind, from, depth] {
                watcher->deleteLater();
                if (shown != shown_)
                    return; // another network came meanwhile
                TApplication::guard([&] {
                    addSchematic(QStringLiteral("%1: %2 (%3)").arg(kind, from).arg(depth),
                                 watcher->result());
                });
            });
    watcher->setFuture(future);
}

// Export ----------------------------------------------------------------------------------------

void ViewWindow::chooseExport() {
    if (!shown_)
        return;
    QStringList choices{QStringLiteral("Celá kresba"), QStringLiteral("Viditelná část")};
    if (ui_->tabs->currentIndex() > 0)
        choices << QStringLiteral("Kužel v této záložce");
    bool chosen = false;
    const QString what =
        QInputDialog::getItem(this, QStringLiteral("Exportovat"), QStringLiteral("Co exportovat:"),
                              choices, choices.size() - 1 > 1 ? 2 : 0, false, &chosen);
    if (!chosen)
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportovat"),
                                                      QFileInfo(shownPath_).completeBaseName(),
                                                      QStringLiteral("SVG (*.svg);;PNG (*.png)"));
    if (path.isEmpty())
        return;
    const int chosenPart = static_cast<int>(choices.indexOf(what));
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        exportSvgAside(path, chosenPart);
        return;
    }
    try {
        exportTo(path, chosenPart);
    } catch (const std::exception &failure) {
        showFailure(path, QString::fromStdString(withFullStop(failure.what())));
    }
}

void ViewWindow::exportSvgAside(const QString &path, int what) {
    // The SVG of a large drawing takes seconds: written on a worker thread, the window answering,
    // with a progress box and a way to stop after a moment.
    const SchematicView *view = what == 2 ? currentSchematic() : schematic_;
    std::optional<layout::Rect> area;
    if (what == 1)
        area = view->visibleArea();
    auto stop = std::make_shared<std::atomic_bool>(false);
    auto *progress = new QProgressDialog(QStringLiteral("Exportuji %1…").arg(path),
                                         QStringLiteral("Zastavit"), 0, 0, this);
    progress->setObjectName(QStringLiteral("exportProgress"));
    progress->setWindowTitle(QStringLiteral("Quendral-view"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(progressAfterMs);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    connect(progress, &QProgressDialog::canceled, this, [stop] { stop->store(true); });
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this,
            [this, watcher, progress = QPointer(progress), path] {
                const QString failure = watcher->result();
                watcher->deleteLater();
                if (progress != nullptr)
                    progress->close();
                if (!failure.isEmpty())
                    showFailure(path, failure);
                emit exportFinished(failure.isEmpty());
            });
    watcher->setFuture(QtConcurrent::run([loaded = view->loaded(), drawing = view->sharedDrawing(),
                                          file = path.toStdString(), area, stop]() -> QString {
        try {
            writeSvgFile(*drawing, file, area, *stop);
            return {};
        } catch (const Cancelled &) {
            return {};
        } catch (const std::exception &failure) {
            return QString::fromStdString(withFullStop(failure.what()));
        }
    }));
}

void ViewWindow::exportTo(const QString &path, int what) {
    SchematicView *view = what == 2 ? currentSchematic() : schematic_;
    const layout::Drawing &drawing = *view->drawing();
    const bool png = path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    const layout::Rect bounds = drawing.bounds();
    const layout::Rect visible = view->visibleArea();
    if (png) {
        QImage image;
        if (what == 1) {
            image = QImage(view->size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            view->paintArea(painter, view->toDrawing(QPointF(0, 0)), view->size(), view->scale());
        } else {
            constexpr double largest = 8000;
            const double scale = std::min(
                {2.0, largest / std::max(1, bounds.width), largest / std::max(1, bounds.height)});
            const QSize size(static_cast<int>(bounds.width * scale) + 20,
                             static_cast<int>(bounds.height * scale) + 20);
            image = QImage(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            view->paintArea(painter, QPointF(bounds.x - 10 / scale, bounds.y - 10 / scale), size,
                            scale);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG") ||
            convert::writeWholeFile(path.toStdString(), [&](std::ostream &out) {
                out.write(bytes.constData(), bytes.size());
            }) != 0)
            throw std::runtime_error("Obrázek nelze zapsat");
        return;
    }
    const std::atomic_bool never{false};
    writeSvgFile(drawing, path.toStdString(), what == 1 ? std::optional(visible) : std::nullopt,
                 never);
}

} // namespace quendral::view

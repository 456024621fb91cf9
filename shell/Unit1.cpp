#include "Unit1.h"

#include "Application.h"
#include "FindDialog.h"
#include "Memo.h"
#include "MemoLines.h"
#include "MessageBox.h"
#include "OpenDialog.h"
#include "Unit3.h"
#include "ui_Unit1.h"

#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>
#include <quendral/map/Listing.h>

#include <QGuiApplication>
#include <QIcon>
#include <QShortcut>

#include <bit>
#include <cstddef>
#include <optional>

namespace quendral {

namespace {

/// The client area below the menu bar, as the design's places are measured in it.
constexpr QSize designClientSize(569, 583);

/// The empty path field names no document; the component would open an empty one with no root
/// element, which the listing cannot work with. Reported before the component is touched.
constexpr const char *noDocumentMessage = "Není zadán soubor s hradlovou sítí";

QIcon programIcon() {
    return QIcon(QStringLiteral(":/quendral/quendral.xpm"));
}

/// The wait cursor over the program's windows while a load works; put back however the load
/// ends, before its error box shows.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    resize(designClientSize.width(),
           designClientSize.height() + ui_->MainMenu1->sizeHint().height());
    move(271, 144);
    ui_->Edit1->home(false); // show the path from its beginning

    OpenDialog1 = new TOpenDialog(this);

    // Find in the Debug pane: Ctrl+F opens the find box, F3 and Shift+F3 find the next and the
    // previous match also while it is closed. Keys of the window, beside its menus.
    FindDialog1 = new TFindDialog(*ui_->Memo1, this);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated,
            FindDialog1, &TFindDialog::Execute);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, FindDialog1,
            [this] { FindDialog1->FindAgain(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated,
            FindDialog1, [this] { FindDialog1->FindAgain(false); });

    TApplication::connectHandler(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    TApplication::connectHandler(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    TApplication::connectHandler(ui_->Konec1, &QAction::triggered, this, &TForm1::Konec1Click);
    TApplication::connectHandler(ui_->Oprogramu1, &QAction::triggered, this,
                                 &TForm1::Oprogramu1Click);

    // XMLDocument1 is active in the design: it opens its file while the window is built.
    XMLDocument1.setActive(true);
    // Then the creation handler; its failure is reported, and the window stays as it is.
    TApplication::guard([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    MemoLines lines(*ui_->Memo1);
    try {
        listNetwork(XMLDocument1.document(), lines);
    } catch (...) {
        // The lines listed before the failure are in the pane when the error box shows.
        lines.flush();
        throw;
    }
    lines.flush();
}

void TForm1::Button1Click() {
    const QString path = ui_->Edit1->text();
    if (path.isEmpty())
        throw EDOMParseError(noDocumentMessage);
    const BusyCursor busy;
    XMLDocument1.setFileName(path.toStdString());
    XMLDocument1.setActive(true);
    ui_->Memo1->clear();
    FormCreate();
}

void TForm1::Button2Click() {
    OpenDialog1->Execute();
    ui_->Edit1->setText(OpenDialog1->FileName());
    ui_->Edit1->home(false);
}

void TForm1::Konec1Click() {
    QCoreApplication::quit();
}

void TForm1::Oprogramu1Click() {
    if (AboutBox != nullptr)
        AboutBox->Show();
}

int RunQuendral(int argc, char *argv[]) {
    TApplication application(argc, argv);
    return Run(application);
}

int Run(TApplication &application) {
    std::optional<TForm1> Form1;
    try {
        Form1.emplace();
    } catch (const std::exception &failure) {
        // Start-up failure: no main window; the report, then exit status 1.
        const auto *asFailure = dynamic_cast<const Failure *>(&failure);
        const std::string_view kind = asFailure != nullptr ? asFailure->kind() : "Exception";
        const auto where = std::bit_cast<const void *>(&Document::open);
        MessageBox::showError(QStringLiteral("Application Error"),
                              applicationErrorText(kind, application.ModuleName(),
                                                   codeAddress(where), failure.what()));
        return 1;
    }

    TAboutBox AboutBox;
    Form1->AboutBox = &AboutBox;

    Form1->show();
    const int status = application.exec();
    Form1->AboutBox = nullptr;
    return status;
}

} // namespace quendral

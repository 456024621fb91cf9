#pragma once

#include <quendral/map/XMLDocument.h>

#include <QMainWindow>

#include <memory>

namespace Ui {
class TForm1;
}

namespace quendral {

class TAboutBox;
class TFindDialog;
class TOpenDialog;

/// The main window `Form1`: the path of the network description document, the load and browse
/// buttons, and the Debug pane `Memo1` that shows the network map.
class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    /// The design's default network description document, in the path field and in
    /// XMLDocument1 alike; on Linux a file of exactly this name in the working directory.
    static constexpr const char *DefaultDocument = "C:\\Olvo\\nevnorene1.xml";

    /// Builds the window from its design. XMLDocument1 opens the default document while the
    /// window is built (its failure leaves the constructor: there is then no window), then
    /// FormCreate lists it; a listing failure is reported and the window stays.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    /// The document component: its file name and, while active, the parsed document.
    TXMLDocument XMLDocument1{DefaultDocument};
    /// The open-file dialog component.
    TOpenDialog *OpenDialog1 = nullptr;
    /// The find box of the Debug pane (Ctrl+F, F3, Shift+F3).
    TFindDialog *FindDialog1 = nullptr;
    /// The About box that "O programu" shows (created by the entry after this window).
    TAboutBox *AboutBox = nullptr;

    /// Creation: the network map of XMLDocument1, appended to Memo1.
    void FormCreate();
    /// Load: opens the document named in the path field and lists it.
    void Button1Click();
    /// Browse: lets the user pick a file and puts its name into the path field.
    void Button2Click();
    /// "Konec": asks the application to terminate.
    void Konec1Click();
    /// "O programu": shows the About box.
    void Oprogramu1Click();

private:
    std::unique_ptr<Ui::TForm1> ui_;
};

/// The program's entry: the application, Form1 (which opens and lists the default document),
/// AboutBox hidden, then the event loop. Returns 0 when the user ends the program, 1 when the
/// default document cannot be opened (after the "Application Error" box).
int RunQuendral(int argc, char *argv[]);

class TApplication;
/// The entry after the application object exists: Form1, AboutBox, the event loop.
int Run(TApplication &application);

} // namespace quendral

#include "Memo.h"

#include "TextSearch.h"

#include <quendral/map/Utf8.h>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

/// Scintilla's loader: a document that is filled on any thread and then handed to a pane. The Qt
/// port does not install the header that declares it, so it is declared here exactly as Scintilla
/// declares it (the same class, in the global namespace, as the library's objects have it).
class ILoader {
public:
    virtual int Release() = 0;
    /// 0, or the SC_STATUS_* of the failure.
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0;
    virtual void *ConvertToDocument() = 0;
};

namespace quendral {

TMemoText::TMemoText(TMemoText &&other) noexcept : loader_(std::exchange(other.loader_, nullptr)) {}

TMemoText &TMemoText::operator=(TMemoText &&other) noexcept {
    if (this != &other) {
        if (loader_ != nullptr)
            loader_->Release();
        loader_ = std::exchange(other.loader_, nullptr);
    }
    return *this;
}

TMemoText::~TMemoText() {
    if (loader_ != nullptr)
        loader_->Release();
}

void TMemoText::append(std::string_view lines) {
    // Scintilla takes at most a signed int's worth at once.
    constexpr std::size_t most = std::size_t{1} << 30;
    while (!lines.empty()) {
        const std::string_view part = lines.substr(0, most);
        if (loader_ == nullptr ||
            loader_->AddData(part.data(), static_cast<std::ptrdiff_t>(part.size())) != 0)
            throw std::bad_alloc();
        lines.remove_prefix(part.size());
    }
}

namespace {

const QString plainText = QStringLiteral("text/plain");

/// Text for the clipboard as UTF-8 bytes; the text that another program asks for is made only
/// when it asks, so copying the whole map of a million gates costs one copy of its bytes.
class ClipboardText : public QMimeData {
public:
    QStringList formats() const override { return {plainText}; }
    bool hasFormat(const QString &type) const override { return type == plainText; }

protected:
    virtual QByteArray utf8() const = 0;

    QVariant retrieveData(const QString &type, QMetaType wanted) const override {
        if (type != plainText)
            return {};
        if (wanted.id() == QMetaType::QByteArray)
            return utf8();
        return QString::fromUtf8(utf8());
    }
};

/// What was selected when it was copied.
class CopiedText final : public ClipboardText {
public:
    explicit CopiedText(QByteArray bytes) : bytes_(std::move(bytes)) {}

protected:
    QByteArray utf8() const override { return bytes_; }

private:
    QByteArray bytes_;
};

/// The pane's selection as it is when asked for: the X11 primary selection and dragged text.
/// Scintilla offers these on every change of the selection; keeping a copy each time would
/// hold a second map in memory for as long as it is selected.
class LiveSelection final : public ClipboardText {
public:
    explicit LiveSelection(const TMemo *memo) : memo_(memo) {}

protected:
    QByteArray utf8() const override {
        return memo_ != nullptr ? memo_->selectedBytes() : QByteArray();
    }

private:
    QPointer<const TMemo> memo_;
};

/// `text` without row breaks: carriage returns not followed by a line feed.
QByteArray withoutRowBreaks(const QByteArray &text) {
    QByteArray plain;
    plain.reserve(text.size());
    const char *at = text.constData();
    const char *const end = at + text.size();
    while (at < end) {
        const auto *cr =
            static_cast<const char *>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
        if (cr == nullptr) {
            plain.append(at, end - at);
            break;
        }
        plain.append(at, cr - at);
        if (cr + 1 < end && cr[1] == '\n')
            plain.append('\r');
        at = cr + 1;
    }
    return plain;
}

/// Keys of a source editor that a plain memo does not have and that would change the text or
/// the view by surprise.
constexpr QsciCommand::Command editorOnlyCommands[] = {
    QsciCommand::LineDelete,
    QsciCommand::LineCut,
    QsciCommand::LineCopy,
    QsciCommand::LineTranspose,
    QsciCommand::LineDuplicate,
    QsciCommand::SelectionDuplicate,
    QsciCommand::MoveSelectedLinesUp,
    QsciCommand::MoveSelectedLinesDown,
    QsciCommand::SelectionLowerCase,
    QsciCommand::SelectionUpperCase,
    QsciCommand::ZoomIn,
    QsciCommand::ZoomOut,
    QsciCommand::ReverseLines,
    QsciCommand::VerticalCentreCaret,
    QsciCommand::EditToggleOvertype,
    // Copy and cut are the pane's own (keyPressEvent), so that they copy the text once.
    QsciCommand::SelectionCopy,
    QsciCommand::SelectionCut,
};

/// The pane's accessibility: that of a plain widget with editable text. The Qt port's own, for
/// every move of the caret, counts the characters from the document's start to the caret, which
/// on a map of millions of lines stalls the window on each key.
QAccessibleInterface *plainAccessibility(const QString &className, QObject *object) {
    if (className == QLatin1String(TMemo::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

void TMemo::usePlainAccessibility() {
    // Factories installed later are asked first; the port installs its own when its first
    // editor is made, so this one goes in after that.
    static const bool installed = [] {
        QAccessible::installFactory(plainAccessibility);
        return true;
    }();
    (void)installed;
}

TMemo::TMemo(QWidget *parent) : QsciScintilla(parent) {
    // A document that keeps no styling byte beside each text byte: the pane shows one style.
    const auto document = SendScintilla(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    SendScintilla(SCI_SETDOCPOINTER, 0, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0, document);
    setUtf8(true);
    SendScintilla(SCI_SETEOLMODE, SC_EOL_LF);

    setFont(font());
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    SendScintilla(SCI_SETHSCROLLBAR, 0);
    setWrapping(false);
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    setReadOnly(false);

    for (QsciCommand *command : standardCommands()->commands()) {
        if (std::find(std::begin(editorOnlyCommands), std::end(editorOnlyCommands),
                      command->command()) != std::end(editorOnlyCommands)) {
            command->setKey(0);
            command->setAlternateKey(0);
        }
    }

    // Scintilla's Qt port tells accessibility of every insertion and deletion with its place
    // counted in characters from the document's start, a pass over all the text before it: on a
    // map of millions of lines every keystroke and every appended block would cost that. The
    // pane asks to hear of insertions only before they happen, which the port passes on as is.
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_INSERTCHECK);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int, int, int, int, int, int) {
                if ((type & SC_MOD_INSERTCHECK) != 0)
                    aboutToInsert(position, length);
            });
    usePlainAccessibility();
}

void TMemo::clear() {
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setWrapping(false);
    rowBreaks_ = false;
}

TMemo::TextMaker TMemo::textMaker() {
    using Direct = long (*)(long pane, unsigned int message, unsigned long wParam, long lParam);
    if (!textSource_)
        textSource_ = std::make_unique<QsciScintillaBase>();
    const auto direct = reinterpret_cast<Direct>(textSource_->SendScintilla(SCI_GETDIRECTFUNCTION));
    const long source = textSource_->SendScintilla(SCI_GETDIRECTPOINTER);
    return [direct, source](std::size_t bytes) {
        // Only this function asks the source editor for anything once it is made.
        const long loader = direct(source, SCI_CREATELOADER, static_cast<unsigned long>(bytes),
                                   SC_DOCUMENTOPTION_STYLES_NONE);
        if (loader == 0)
            throw std::bad_alloc();
        return TMemoText(reinterpret_cast<ILoader *>(loader));
    };
}

void TMemo::takeText(TMemoText text) {
    if (text.loader_ == nullptr) {
        clear();
        return;
    }
    // What belongs to the document rather than to the pane goes over to the new one.
    const long codePage = SendScintilla(SCI_GETCODEPAGE);
    const long endOfLine = SendScintilla(SCI_GETEOLMODE);
    const long tabWidth = SendScintilla(SCI_GETTABWIDTH);
    const bool readOnly = isReadOnly();
    void *document = std::exchange(text.loader_, nullptr)->ConvertToDocument();
    SendScintilla(SCI_SETDOCPOINTER, 0, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0, document); // the pane holds it now
    SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(codePage));
    SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(endOfLine));
    SendScintilla(SCI_SETTABWIDTH, static_cast<unsigned long>(tabWidth));
    SendScintilla(SCI_SETREADONLY, readOnly ? 1 : 0);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setWrapping(false);
    rowBreaks_ = false;
}

void TMemo::appendLines(std::string_view text, bool rowBreaks) {
    rowBreaks_ = rowBreaks_ || rowBreaks;
    if (!text.empty()) {
        appending_ = true;
        const bool collecting = SendScintilla(SCI_GETUNDOCOLLECTION) != 0;
        SendScintilla(SCI_SETUNDOCOLLECTION, 0);
        // Whole lines: text the user left without a final line break gets one first.
        const long length = SendScintilla(SCI_GETLENGTH);
        if (length > 0) {
            const auto last = static_cast<char>(SendScintilla(SCI_GETCHARAT, length - 1));
            if (last != '\n' && last != '\r')
                SendScintilla(SCI_APPENDTEXT, 1ul, "\n");
        }
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
        SendScintilla(SCI_SETUNDOCOLLECTION, collecting ? 1 : 0);
        // Earlier undo steps would refer to places the appended text was not recorded in.
        SendScintilla(SCI_EMPTYUNDOBUFFER);
        appending_ = false;
    }
}

int TMemo::textWidth() const {
    // From the pane's own size, as the window may not have been shown (and its parts laid out)
    // when the first map is listed.
    int width = contentsRect().width() - static_cast<int>(SendScintilla(SCI_GETMARGINLEFT)) -
                static_cast<int>(SendScintilla(SCI_GETMARGINRIGHT));
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return width;
}

float TMemo::advance(char32_t character) {
    if (character < 128)
        return asciiAdvance_[character];
    const auto known = advance_.find(character);
    if (known != advance_.end())
        return known->second;
    const float width = static_cast<float>(
        QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&character, 1)));
    advance_.emplace(character, width);
    return width;
}

bool TMemo::appendRows(std::string_view line, std::string &out) {
    const auto fit = bytesThatFit();
    if (line.size() <= fit) {
        out.append(line);
        return false;
    }
    // The characters' own widths added up: Scintilla draws a row with the font's kerning, which
    // only brings letters closer, so a row measured so is never wider on the screen. Two pixels
    // spare for rounding.
    const float width = static_cast<float>(fitWidth_ - 2);
    bool broke = false;
    std::size_t rowStart = 0;   // where the current row starts in `line`
    std::size_t breakAfter = 0; // just after the row's last space, or 0 when it has none
    float rowWidth = 0, widthAtBreak = 0;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t start = at;
        const char32_t character = nextCharacter(line, at);
        const float w = advance(character);
        if (rowWidth + w > width && start > rowStart) {
            // End the row: after its last space, or here when the row is one long word.
            const std::size_t end = breakAfter > rowStart ? breakAfter : start;
            out.append(line.substr(rowStart, end - rowStart));
            out.push_back('\r');
            broke = true;
            rowWidth = end == start ? 0 : rowWidth - widthAtBreak;
            rowStart = end;
            breakAfter = 0;
        }
        rowWidth += w;
        if (character == ' ') {
            breakAfter = at;
            widthAtBreak = rowWidth;
        }
    }
    out.append(line.substr(rowStart));
    return broke;
}

bool TMemo::tooWide(std::string_view line) const {
    const std::string text(line);
    return SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), text.c_str()) >
           textWidth();
}

void TMemo::setWrapping(bool on) {
    setWrapMode(on ? WrapWord : WrapNone);
    // Scintilla's Qt port sets the scroll bars' policies anew whenever the wrap mode changes.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

bool TMemo::wrapping() const {
    return wrapMode() != WrapNone;
}

std::size_t TMemo::bytesThatFit() {
    const int width = textWidth();
    if (width == fitWidth_)
        return bytesThatFit_;
    // The widest printable ASCII character bounds every byte of a line: other characters take
    // two or more bytes in UTF-8 and are not wider than two of the widest.
    long widest = 1;
    char glyph[2] = {0, 0};
    for (char c = ' '; c <= '~'; ++c) {
        glyph[0] = c;
        widest = std::max(
            widest, SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), glyph));
    }
    const QFontMetricsF metrics(font());
    for (char32_t c = 0; c < 128; ++c)
        asciiAdvance_[c] = static_cast<float>(metrics.horizontalAdvance(QChar(c)));
    advance_.clear();
    fitWidth_ = width;
    bytesThatFit_ = width > 0 ? static_cast<std::size_t>(width / widest) : 0;
    return bytesThatFit_;
}

void TMemo::aboutToInsert(int position, int length) {
    if (appending_ || wrapping())
        return;
    // What the user types or pastes: once it is in, the lines it touched are measured.
    QTimer::singleShot(0, this, [this, position, length] {
        checkWidth(
            SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)),
            SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position) + length));
    });
}

void TMemo::checkWidth(long first, long last) {
    last = std::min(last, SendScintilla(SCI_GETLINECOUNT) - 1);
    for (long line = first; line <= last && !wrapping(); ++line) {
        const long length = SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line));
        if (static_cast<std::size_t>(length) <= bytesThatFit())
            continue;
        std::string text(static_cast<std::size_t>(length), '\0');
        SendScintilla(SCI_GETLINE, static_cast<unsigned long>(line), text.data());
        if (tooWide(text) && SendScintilla(SCI_GETLINECOUNT) <= wrapLinesAtMost)
            setWrapping(true);
    }
}

void TMemo::selectFound(long start, long end) {
    // A match off the screen is brought into the pane's upper quarter, where the find box
    // does not cover it; one on the screen stays where it is.
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long onScreen = SendScintilla(SCI_LINESONSCREEN);
    const long row =
        SendScintilla(SCI_VISIBLEFROMDOCLINE,
                      SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    if (row < first || row >= first + onScreen)
        SendScintilla(SCI_SETFIRSTVISIBLELINE,
                      static_cast<unsigned long>(std::max(0L, row - onScreen / 4)));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), end);
    SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(end), start);
}

bool TMemo::find(const QString &text, bool matchCase, bool forward) {
    const QByteArray needle = text.toUtf8();
    if (needle.isEmpty())
        return false;
    // The document's bytes in one piece (Scintilla moves its gap to the end once).
    const long length = SendScintilla(SCI_GETLENGTH);
    const auto *bytes = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    const TextSearch search(needle, matchCase, rowBreaks_);
    const std::string_view document(bytes, static_cast<std::size_t>(length));
    std::optional<TextSearch::Match> found;
    if (forward) {
        const auto from = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONEND));
        found = search.next(document, from);
        if (!found) // on from the top
            found = search.next(document, 0);
    } else {
        const auto from = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONSTART));
        found = search.previous(document, from);
        if (!found) // on from the bottom
            found = search.previous(document, document.size());
    }
    if (!found)
        return false;
    selectFound(static_cast<long>(found->start), static_cast<long>(found->end));
    return true;
}

bool TMemo::focusNextPrevChild(bool next) {
    // Tab moves the focus on, as in a memo; Scintilla itself would type a tab.
    return QWidget::focusNextPrevChild(next);
}

void TMemo::wheelEvent(QWheelEvent *event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        QsciScintilla::wheelEvent(event);
        return;
    }
    // Control with the wheel scrolls as without it; Scintilla would zoom.
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(),
                      event->angleDelta(), event->buttons(),
                      event->modifiers() & ~Qt::ControlModifier, event->phase(), event->inverted(),
                      event->source());
    QsciScintilla::wheelEvent(&plain);
    event->setAccepted(plain.isAccepted());
}

QMimeData *TMemo::toMimeData(const QByteArray &text, bool rectangular) const {
    if (rectangular)
        return QsciScintilla::toMimeData(text, rectangular);
    return new LiveSelection(this);
}

QByteArray TMemo::selectedBytes() const {
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long length = SendScintilla(SCI_GETSELECTIONEND) - start;
    if (length <= 0)
        return {};
    const auto *bytes = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length));
    const QByteArray selected = QByteArray::fromRawData(bytes, length);
    return rowBreaks_ ? withoutRowBreaks(selected) : QByteArray(bytes, length);
}

void TMemo::copy() {
    // A rectangular or multiple selection is Scintilla's to put together.
    if (SendScintilla(SCI_GETSELECTIONS) > 1 || SendScintilla(SCI_SELECTIONISRECTANGLE) != 0) {
        QsciScintilla::copy();
        return;
    }
    if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0)
        return;
    QGuiApplication::clipboard()->setMimeData(new CopiedText(selectedBytes()));
}

void TMemo::cut() {
    if (isReadOnly() || SendScintilla(SCI_GETSELECTIONEMPTY) != 0)
        return;
    copy();
    removeSelectedText();
}

void TMemo::contextMenuEvent(QContextMenuEvent *event) {
    // A memo's own menu, in Czech: the Qt port's menu texts have no Czech translation.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("MemoMenu"));
    const bool editable = !isReadOnly();
    const bool selected = SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
    auto add = [&](const char *text, void (TMemo::*slot)(), bool enabled) {
        menu.addAction(QString::fromUtf8(text), this, slot)->setEnabled(enabled);
    };
    add("&Zpět", &TMemo::undo, editable && isUndoAvailable());
    add("&Znovu", &TMemo::redo, editable && isRedoAvailable());
    menu.addSeparator();
    add("Vyj&mout", &TMemo::cut, editable && selected);
    add("&Kopírovat", &TMemo::copy, selected);
    add("V&ložit", &TMemo::paste, editable && SendScintilla(SCI_CANPASTE) != 0);
    add("&Odstranit", &TMemo::removeSelectedText, editable && selected);
    menu.addSeparator();
    menu.addAction(QString::fromUtf8("Vybrat &vše"), this, [this] { selectAll(); })
        ->setEnabled(length() > 0);
    menu.exec(event->globalPos());
}

void TMemo::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
        event->accept();
    } else {
        QsciScintilla::keyPressEvent(event);
    }
}

QString TMemo::plainText() const {
    const QByteArray bytes = text().toUtf8();
    return QString::fromUtf8(rowBreaks_ ? withoutRowBreaks(bytes) : bytes);
}

} // namespace quendral

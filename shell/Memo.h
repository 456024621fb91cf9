#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class QCoreApplication;
class ILoader; // Scintilla's

namespace quendral {

/// A whole text for a TMemo, made on any thread (with Scintilla's loader: the lines are found as
/// the text is appended, not when the pane takes it). Made by the function of
/// TMemo::textMaker(), taken by TMemo::takeText(); freed unshown when dropped.
class TMemoText {
public:
    TMemoText() = default;
    TMemoText(TMemoText &&other) noexcept;
    TMemoText &operator=(TMemoText &&other) noexcept;
    TMemoText(const TMemoText &) = delete;
    TMemoText &operator=(const TMemoText &) = delete;
    ~TMemoText();

    /// Appends `lines`, whole UTF-8 lines each ending in a line feed, without row breaks.
    /// Throws std::bad_alloc when the memory runs out.
    void append(std::string_view lines);

private:
    friend class TMemo;
    explicit TMemoText(ILoader *loader) noexcept : loader_(loader) {}
    ILoader *loader_ = nullptr;
};

/// The Debug pane `Memo1`: a multi-line text control that holds a map of millions of lines, on
/// Scintilla. It behaves as a plain memo: one font, no margins, a vertical scroll bar only,
/// editable, Tab moves the focus on, long lines wrap at the pane's width; none of the source
/// editor's extra keys (line cut, duplicate, transpose, case change, zoom).
///
/// The text is UTF-8 without styling bytes, and what the listing appends keeps no undo history.
///
/// Long lines: Scintilla's own wrapping lays out every line of the document with the font, tens
/// of microseconds a line, and a jump of the caret beyond what it has wrapped so far waits for
/// all of it: minutes on a map of millions of lines. So the map's lines wider than the pane are
/// broken into rows as they are appended, with a lone carriage return where a row ends (the map's
/// lines end in line feeds). Row breaks are not part of the text: copying, `plainText` and `find`
/// leave them out. A line the user types or pastes wider than the pane switches Scintilla's
/// wrapping on while the document is small enough for it to stay quick.
class TMemo final : public QsciScintilla {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    /// Empties the pane and forgets its undo history (the next load starts afresh).
    void clear() override;

    /// Appends `text`, whole UTF-8 lines each ending in a line feed, at the end without undo
    /// history and without moving the caret. A line the user left without a line break gets one
    /// first. `rowBreaks` tells that `text` holds row breaks made by `appendRows`.
    void appendLines(std::string_view text, bool rowBreaks);

    /// Starts texts for this pane on any thread, each with room for the given number of bytes.
    /// Call on the user-interface thread; the function may be used while the pane exists.
    using TextMaker = std::function<TMemoText(std::size_t bytes)>;
    TextMaker textMaker();
    /// Shows `text` in place of the pane's text at once, as `clear` and `appendLines` would:
    /// no undo history, the caret at the start, the pane's settings kept.
    void takeText(TMemoText text);

    /// Lines of at most this many bytes are never wider than the pane.
    std::size_t bytesThatFit();
    /// Appends `line` (UTF-8, no line break) to `out`, with a row break wherever the pane's width
    /// ends a row: after the last space that fits, or within a word longer than a row. Returns
    /// whether it broke the line.
    bool appendRows(std::string_view line, std::string &out);
    /// Whether `line` (UTF-8) is wider than the pane.
    bool tooWide(std::string_view line) const;
    /// Whether Scintilla wraps long lines now (after the user made one).
    bool wrapping() const;
    /// The pane's text without row breaks.
    QString plainText() const;
    /// The selected text without row breaks, as UTF-8.
    QByteArray selectedBytes() const;

    /// Puts the selected text (without row breaks) on the clipboard.
    void copy() override;
    /// Puts the selected text on the clipboard and removes it.
    void cut() override;

    /// Scintilla's wrapping is switched on for a line the user made too wide only while the
    /// document has at most this many lines (wrapping them all takes a fraction of a second).
    static constexpr long wrapLinesAtMost = 20000;

    /// Finds `text` from the end of the selection forwards (or from its start backwards),
    /// wrapping around the document's end; selects the match and scrolls it into view.
    bool find(const QString &text, bool matchCase, bool forward);

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    static void usePlainAccessibility();
    void aboutToInsert(int position, int length);
    void checkWidth(long first, long last);
    int textWidth() const;
    void setWrapping(bool on);
    void selectFound(long start, long end);

    float advance(char32_t character);

    int fitWidth_ = -1; ///< the text width that bytesThatFit_ was measured for
    std::size_t bytesThatFit_ = 0;
    std::array<float, 128> asciiAdvance_{};       ///< widths of the ASCII characters, for fitWidth_
    std::unordered_map<char32_t, float> advance_; ///< widths of other characters met so far
    bool rowBreaks_ = false;                      ///< whether the text holds row breaks
    /// The editor, never shown, that textMaker()'s texts come from on other threads: a Scintilla
    /// editor is not made for two threads at once, and the window's thread keeps using the pane.
    std::unique_ptr<QsciScintillaBase> textSource_;
    bool appending_ = false;
};

} // namespace quendral

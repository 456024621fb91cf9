#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

#include <string_view>

class QCoreApplication;

namespace quendral {

/// The Debug pane `Memo1`: a multi-line text control that holds a map of millions of lines, on
/// Scintilla. It behaves as a plain memo: one font, no margins, a vertical scroll bar only,
/// editable, Tab moves the focus on, long lines wrap at the pane's width; none of the source
/// editor's extra keys (line cut, duplicate, transpose, case change, zoom).
///
/// The text is UTF-8 without styling bytes, and what the listing appends keeps no undo history.
/// Wrapping makes Scintilla lay out every line of the document, which on a large map takes far
/// longer than listing it, so it is switched on only once some line is wider than the pane.
class TMemo final : public QsciScintilla {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    /// Loads the Czech texts of the pane's context menu into `application`.
    static void installTranslation(QCoreApplication &application);

    /// Empties the pane and forgets its undo history (the next load starts afresh).
    void clear() override;

    /// Appends `text`, whole UTF-8 lines each ending in a line feed, at the end without undo
    /// history and without moving the caret. A line the user left without a line break gets one
    /// first. `someLineTooWide` tells that a line of `text` is wider than the pane.
    void appendLines(std::string_view text, bool someLineTooWide);

    /// Lines of at most this many bytes are never wider than the pane.
    std::size_t bytesThatFit();
    /// Whether `line` (UTF-8) is wider than the pane.
    bool tooWide(std::string_view line) const;
    /// Whether long lines are being wrapped now.
    bool wrapping() const;

    /// Finds `text` from the end of the selection forwards (or from its start backwards),
    /// wrapping around the document's end; selects the match and scrolls it into view.
    bool find(const QString &text, bool matchCase, bool forward);

protected:
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent *event) override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    static void usePlainAccessibility();
    void aboutToInsert(int position, int length);
    void checkWidth(long first, long last);
    int textWidth() const;
    void setWrapping(bool on);
    void selectFound(long start, long end);

    int m_fitWidth = -1; ///< the text width that m_bytesThatFit was measured for
    std::size_t m_bytesThatFit = 0;
    bool m_appending = false;
};

} // namespace quendral

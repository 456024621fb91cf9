#include "MemoLines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quendral {

void MemoLines::appendLine(std::string_view line) {
    m_text.append(line);
    m_text.push_back('\n');
}

void MemoLines::flushTo(QPlainTextEdit &memo) {
    if (m_text.empty())
        return;
    QString text = QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size()));
    m_text.clear();
    QTextDocument *document = memo.document();
    if (document->isEmpty()) {
        memo.setPlainText(text);
        return;
    }
    // Whole lines: text the user left without a final line break gets one first.
    if (!document->lastBlock().text().isEmpty())
        text.prepend(QLatin1Char('\n'));
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

} // namespace quendral

#include "MemoLines.h"

#include "Memo.h"

namespace quendral {

namespace {

/// Large enough that a map of millions of lines goes in a few dozen insertions, small enough
/// that the collected text stays a small part of the pane's memory.
constexpr std::size_t blockBytes = 4u << 20;

} // namespace

MemoLines::MemoLines(TMemo &memo) : m_memo(memo), m_bytesThatFit(memo.bytesThatFit()) {
    m_text.reserve(blockBytes + 4096);
}

void MemoLines::appendLine(std::string_view line) {
    // Only a line longer than the widest characters could fill is measured.
    if (line.size() > m_bytesThatFit)
        m_rowBreaks = m_memo.appendRows(line, m_text) || m_rowBreaks;
    else
        m_text.append(line);
    m_text.push_back('\n');
    if (m_text.size() >= blockBytes)
        appendCollected();
}

void MemoLines::appendCollected() {
    m_memo.appendLines(m_text, m_rowBreaks);
    m_text.clear();
}

void MemoLines::flush() {
    m_memo.appendLines(m_text, m_rowBreaks);
    m_text.clear();
}

} // namespace quendral

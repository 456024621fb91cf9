#include "MemoLines.h"

#include "Memo.h"

namespace quendral {

namespace {

/// Large enough that a map of millions of lines goes in a few dozen insertions, small enough
/// that the collected text stays a small part of the pane's memory.
constexpr std::size_t blockBytes = 4u << 20;

} // namespace

MemoLines::MemoLines(TMemo &memo) : memo_(memo), bytesThatFit_(memo.bytesThatFit()) {
    text_.reserve(blockBytes + 4096);
}

void MemoLines::appendLine(std::string_view line) {
    // Only a line longer than the widest characters could fill is measured.
    if (line.size() > bytesThatFit_)
        rowBreaks_ = memo_.appendRows(line, text_) || rowBreaks_;
    else
        text_.append(line);
    text_.push_back('\n');
    if (text_.size() >= blockBytes)
        appendCollected();
}

void MemoLines::appendCollected() {
    memo_.appendLines(text_, rowBreaks_);
    text_.clear();
}

void MemoLines::flush() {
    memo_.appendLines(text_, rowBreaks_);
    text_.clear();
}

} // namespace quendral

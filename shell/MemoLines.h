#pragma once

#include <Listing.h>

#include <string>

namespace quendral {

class TMemo;

/// Writes the network map's lines into the Debug pane in large blocks (one insertion per line
/// would cost far more than the listing) and notes on the way whether some line is wider than
/// the pane, so that the pane wraps lines only when that is needed. Call `flush` once at the
/// end, also when the listing failed, so the lines listed before the failure are in the pane
/// when the error box shows.
class MemoLines final : public LineSink {
public:
    explicit MemoLines(TMemo &memo);

    void appendLine(std::string_view line) override;

    /// Appends the lines not yet in the pane and lets it wrap when a line needs it.
    void flush();

private:
    void appendCollected();

    TMemo &m_memo;
    std::size_t m_bytesThatFit;
    bool m_someLineTooWide = false;
    std::string m_text; ///< UTF-8, every line followed by a line feed
};

} // namespace quendral

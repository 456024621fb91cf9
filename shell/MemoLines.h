#pragma once

#include <quendral/map/Listing.h>

#include <string>

namespace quendral {

class TMemo;

/// Writes the network map's lines into the Debug pane in large blocks (one insertion per line
/// would cost far more than the listing), lines wider than the pane broken into rows on the way
/// (TMemo::appendRows). Call `flush` once at the
/// end, also when the listing failed, so the lines listed before the failure are in the pane
/// when the error box shows.
class MemoLines final : public LineSink {
public:
    explicit MemoLines(TMemo &memo);

    void appendLine(std::string_view line) override;

    /// Appends the lines not yet in the pane.
    void flush();

private:
    void appendCollected();

    TMemo &memo_;
    std::size_t bytesThatFit_;
    bool rowBreaks_ = false;
    std::string text_; ///< UTF-8, every line followed by a line feed
};

} // namespace quendral

#pragma once

#include <Listing.h>

#include <string>

class QPlainTextEdit;

namespace quendral {

/// Collects the network map's lines for the Debug pane and puts them into it in one insertion:
/// a visible QPlainTextEdit spends far more on one append per line than on the whole text at
/// once. Call `flushTo` once, also when the listing failed, so the lines listed before the
/// failure are in the pane when the error box shows.
class MemoLines final : public LineSink {
public:
    void appendLine(std::string_view line) override;

    /// Appends the collected lines to `memo` as whole lines, in one edit, and forgets them.
    void flushTo(QPlainTextEdit &memo);

private:
    std::string m_text; ///< UTF-8, every line followed by a line feed
};

} // namespace quendral

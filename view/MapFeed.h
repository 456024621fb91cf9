#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quendral {
class TMemo;
class TMemoText;
} // namespace quendral

namespace quendral::view {

/// Gives the map pane its text a slice at a time, from the event loop, so that the window
/// answers while a map of millions of lines goes in: Scintilla finds the lines of what it takes
/// on the user-interface thread, tens of milliseconds for a whole large map at once.
class MapFeed final : public QObject {
    Q_OBJECT
public:
    /// A turn of the event loop feeds pieces until this long was spent on the pane (the piece
    /// under way, a few milliseconds of Scintilla's work at most, ends the slice).
    static constexpr int sliceMilliseconds = 5;
    /// A text of at most this many bytes goes in as the feed starts.
    static constexpr std::size_t atOnceBytes = std::size_t{1} << 16;

    MapFeed(TMemo &memo, QObject *parent);

    /// Replaces the pane's text with `pieces` (whole lines), each freed once in the pane: the
    /// pane takes `text` at once, an empty text made with room for all of them (and a byte
    /// spare), and the pieces go into it a slice at a time; `done` is called when all are in. A
    /// feed under way is stopped first.
    void start(TMemoText text, std::vector<std::string> pieces, std::function<void()> done);
    /// Stops the feed under way; the pane keeps what it has, `done` is not called.
    void stop();
    bool feeding() const noexcept { return timer_.isActive(); }

private:
    void feedSlice();

    TMemo &memo_;
    QTimer timer_;
    std::vector<std::string> pieces_;
    std::size_t next_ = 0;
    std::function<void()> done_;
};

} // namespace quendral::view

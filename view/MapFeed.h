#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quendral {
class TMemo;
}

namespace quendral::view {

/// Gives the map pane its text a slice at a time, from the event loop, so that the window
/// answers while a map of millions of lines goes in: Scintilla finds the lines of what it takes
/// on the user-interface thread, tens of milliseconds for a whole large map at once.
class MapFeed final : public QObject {
    Q_OBJECT
public:
    /// At most this long is spent on the pane in one turn of the event loop.
    static constexpr int sliceMilliseconds = 8;

    MapFeed(TMemo &memo, QObject *parent);

    /// Replaces the pane's text with `pieces` (whole lines, `bytes` in all), each freed once in
    /// the pane; `done` is called when all are in. A feed under way is stopped first.
    void start(std::vector<std::string> pieces, std::size_t bytes, std::function<void()> done);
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

#include "MapFeed.h"

#include <Memo.h>

#include <QElapsedTimer>

namespace quendral::view {

MapFeed::MapFeed(TMemo &memo, QObject *parent) : QObject(parent), memo_(memo) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &MapFeed::feedSlice);
}

void MapFeed::start(TMemoText text, std::vector<std::string> pieces, std::function<void()> done) {
    stop();
    memo_.takeText(std::move(text));
    pieces_ = std::move(pieces);
    next_ = 0;
    done_ = std::move(done);
    timer_.start();
    // A small map goes in at once; a large one starts in a turn of its own, as what made it
    // ready (the listing's delivery, with the problems) took a share of this one.
    std::size_t bytes = 0;
    for (const std::string &piece : pieces_)
        bytes += piece.size();
    if (bytes <= atOnceBytes)
        feedSlice();
}

void MapFeed::stop() {
    timer_.stop();
    pieces_.clear();
    pieces_.shrink_to_fit();
    done_ = nullptr;
}

void MapFeed::feedSlice() {
    QElapsedTimer slice;
    slice.start();
    const bool readOnly = memo_.isReadOnly();
    memo_.setReadOnly(false);
    while (next_ < pieces_.size() && slice.elapsed() < sliceMilliseconds) {
        memo_.appendLines(pieces_[next_], false);
        std::string().swap(pieces_[next_++]);
    }
    memo_.setReadOnly(readOnly);
    if (next_ < pieces_.size())
        return;
    auto done = std::move(done_);
    stop();
    if (done)
        done();
}

} // namespace quendral::view

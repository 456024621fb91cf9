/*
 * Carries text from a writing thread to a reading one through a bounded queue of pieces. The
 * writing buffer gathers bytes and hands them to put(), while the reading buffer, or a direct
 * caller of take(), pulls them out. One mutex and one condition variable guard the queue and both
 * closed flags, so closing either end wakes a thread waiting at the other.
 */
#include <quendral/io/TextPipe.h>

namespace quendral::io {

void TextPipe::closeWriting() {
    // Done before locking, because handOver() may reach put(), which locks the same mutex.
    writer_.handOver();
    const std::lock_guard lock(mutex_);
    writingClosed_ = true;
    changed_.notify_all();
}

void TextPipe::closeReading() {
    const std::lock_guard lock(mutex_);
    readingClosed_ = true;
    waiting_.clear();
    changed_.notify_all();
}

bool TextPipe::put(std::string &&piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.size() < waitingPieces || readingClosed_; });
    if (readingClosed_)
        return false;
    waiting_.push_back(std::move(piece));
    changed_.notify_all();
    return true;
}

bool TextPipe::take(std::string &piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !waiting_.empty() || writingClosed_; });
    // Pieces still waiting are handed out even after closeWriting(); only an empty queue means the
    // end.
    if (waiting_.empty())
        return false;
    piece = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    return true;
}

bool TextPipe::Writer::handOver() {
    if (piece_.empty())
        return true;
    const bool passed = pipe_.put(std::move(piece_));
    // A refused piece was never moved from, so this reset also drops it.
    piece_ = std::string();
    return passed;
}

std::streamsize TextPipe::Writer::xsputn(const char *bytes, std::streamsize count) {
    piece_.append(bytes, static_cast<std::size_t>(count));
    if (piece_.size() >= pieceSize && !handOver())
        return 0;
    return count;
}

TextPipe::Writer::int_type TextPipe::Writer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

TextPipe::Reader::int_type TextPipe::Reader::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!pipe_.take(piece_))
        return traits_type::eof();
    // The piece has at least one byte, since handOver() passes on no empty ones; front() below
    // relies on that.
    setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
    return traits_type::to_int_type(piece_.front());
}

} // namespace quendral::io

/*
 * Passes filled buffers from the thread that writes to the stream to a second thread that writes
 * them to the descriptor. A filled piece joins a queue, and its memory returns through a spare
 * list to hold a later piece. One mutex guards the queue, the spares and the finishing flag, and
 * one condition variable announces changes in both directions. The first write error stays in
 * `error_` and makes later overflows fail.
 */
#include "WriteBehind.h"

#include <unistd.h>

#include <cerrno>

namespace quendral::draw {

WriteBehindBuffer::WriteBehindBuffer(int fd) : fd_(fd), filling_(pieceSize) {
    setp(filling_.data(), filling_.data() + filling_.size());
    writer_ = std::thread([this] { writePieces(); });
}

WriteBehindBuffer::~WriteBehindBuffer() {
    finish();
}

WriteBehindBuffer::int_type WriteBehindBuffer::overflow(int_type c) {
    if (!handOver())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

bool WriteBehindBuffer::handOver() {
    const auto used = static_cast<std::size_t>(pptr() - pbase());
    std::unique_lock lock(mutex_);
    if (used > 0 && error_ == 0) {
        // Blocks while two pieces wait, which bounds the memory; an error also ends the wait.
        changed_.wait(lock, [&] { return waiting_.size() < waitingPieces || error_ != 0; });
        filling_.resize(used);
        waiting_.push_back(std::move(filling_));
        changed_.notify_all();
        if (spare_.empty()) {
            filling_ = std::vector<char>(pieceSize);
        } else {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
            filling_.resize(pieceSize);
        }
    }
    setp(filling_.data(), filling_.data() + filling_.size());
    return error_ == 0;
}

void WriteBehindBuffer::writePieces() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !waiting_.empty() || finishing_; });
        // Tested before `finishing_` matters, so pieces still queued at the end are written before
        // the thread returns.
        if (waiting_.empty())
            return;
        std::vector<char> piece = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        // `error_` can be read unlocked because only this thread changes it. After a failure the
        // pieces are drained unwritten, so a blocked producer wakes up.
        const int error = error_ == 0 ? writeAll(piece) : 0;
        lock.lock();
        if (error_ == 0)
            error_ = error;
        spare_.push_back(std::move(piece));
        changed_.notify_all();
    }
}

int WriteBehindBuffer::writeAll(const std::vector<char> &piece) const {
    std::size_t done = 0;
    while (done < piece.size()) {
        const ssize_t n = ::write(fd_, piece.data() + done, piece.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int WriteBehindBuffer::finish() {
    // A second call, such as the destructor's after an explicit one, finds the thread joined and
    // just returns the stored result.
    if (writer_.joinable()) {
        handOver();
        {
            const std::lock_guard lock(mutex_);
            finishing_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }
    return error_;
}

} // namespace quendral::draw

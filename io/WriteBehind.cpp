/*
 * Drains a TextPipe into a file descriptor on a background thread. The first failed write closes
 * the reading end, which makes the producer's stream fail; finish() closes the writing end, joins
 * the thread and reports the error.
 */
#include <quendral/io/WriteBehind.h>

#include <unistd.h>

#include <cerrno>
#include <string>

namespace quendral::io {

namespace {

/// 0, or the error number of the failed write.
int writeAll(int fd, const std::string &piece) {
    std::size_t done = 0;
    while (done < piece.size()) {
        const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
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

} // namespace

WriteBehind::WriteBehind(int fd) : fd_(fd), writer_([this] { writePieces(); }) {}

WriteBehind::~WriteBehind() {
    finish();
}

void WriteBehind::writePieces() {
    std::string piece;
    // After an error this waits on an emptied pipe until finish() closes the writing end.
    while (pipe_.take(piece))
        if (error_ == 0 && (error_ = writeAll(fd_, piece)) != 0)
            pipe_.closeReading(); // the making stops at its next write
}

int WriteBehind::finish() {
    // A repeated call, such as the destructor's, goes straight to the stored error.
    if (writer_.joinable()) {
        pipe_.closeWriting();
        writer_.join();
    }
    return error_;
}

} // namespace quendral::io

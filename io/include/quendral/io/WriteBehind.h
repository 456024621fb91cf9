#pragma once

#include <quendral/io/TextPipe.h>

#include <streambuf>
#include <thread>

namespace quendral::io {

/// Writes what its stream buffer receives to a file descriptor from a thread of its own: the
/// kernel copies one piece of a large output while the next piece is being made, and only a few
/// pieces ever wait.
class WriteBehind {
public:
    explicit WriteBehind(int fd);
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;
    ~WriteBehind();

    /// Where the output goes; a stream on it fails once a write to the file has failed.
    std::streambuf &buffer() { return pipe_.writeEnd(); }
    /// Writes what is left and waits for it: 0, or the error number of the first failed write.
    int finish();

private:
    void writePieces();

    TextPipe pipe_;
    int fd_;
    int error_ = 0;
    std::thread writer_;
};

} // namespace quendral::io

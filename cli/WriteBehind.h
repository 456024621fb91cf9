#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <streambuf>
#include <thread>
#include <vector>

namespace quendral::draw {

/// A stream buffer that writes to a file descriptor from a thread of its own: the kernel copies
/// one piece of a large output while the next piece is being made. At most two full pieces wait,
/// so the memory stays small however large the output.
class WriteBehindBuffer final : public std::streambuf {
public:
    explicit WriteBehindBuffer(int fd);
    WriteBehindBuffer(const WriteBehindBuffer &) = delete;
    WriteBehindBuffer &operator=(const WriteBehindBuffer &) = delete;
    ~WriteBehindBuffer() override;

    /// Writes what is left and waits for it: 0, or the error number of the first failed write.
    /// After a failure the stream using this buffer fails too.
    int finish();

protected:
    int_type overflow(int_type c) override;

private:
    static constexpr std::size_t pieceSize = std::size_t{1} << 20;
    static constexpr std::size_t waitingPieces = 2;

    bool handOver();
    void writePieces();
    /// 0, or the error number of the failed write.
    int writeAll(const std::vector<char> &piece) const;

    int fd_;
    std::vector<char> filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> waiting_;
    std::vector<std::vector<char>> spare_;
    int error_ = 0;
    bool finishing_ = false;
    std::thread writer_;
};

} // namespace quendral::draw

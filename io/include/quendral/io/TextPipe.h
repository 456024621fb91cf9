#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <streambuf>
#include <string>

namespace quendral::io {

/// Text written on one thread and read on another, a piece at a time. At most a few pieces wait,
/// so a large text is never held whole and both ends run side by side.
class TextPipe {
public:
    TextPipe() = default;
    TextPipe(const TextPipe &) = delete;
    TextPipe &operator=(const TextPipe &) = delete;

    std::streambuf &writeEnd() { return writer_; }
    std::streambuf &readEnd() { return reader_; }
    /// The writer is done: the reader reads what waits, then the end.
    void closeWriting();
    /// The reader is done: what waits is dropped and further writes fail, so that the writer
    /// never waits for a reader that has gone.
    void closeReading();
    /// For a reader that takes whole pieces instead of reading the stream: the next piece, false
    /// at the end.
    bool take(std::string &piece);

private:
    static constexpr std::size_t pieceSize = std::size_t{1} << 18;
    static constexpr std::size_t waitingPieces = 4;

    /// False when the reader has gone.
    bool put(std::string &&piece);

    class Writer final : public std::streambuf {
    public:
        explicit Writer(TextPipe &pipe) : pipe_(pipe) {}
        /// Passes on what is gathered; false when the reader has gone.
        bool handOver();

    protected:
        std::streamsize xsputn(const char *bytes, std::streamsize count) override;
        int_type overflow(int_type c) override;
        int sync() override { return handOver() ? 0 : -1; }

    private:
        TextPipe &pipe_;
        std::string piece_;
    };

    class Reader final : public std::streambuf {
    public:
        explicit Reader(TextPipe &pipe) : pipe_(pipe) {}

    protected:
        int_type underflow() override;

    private:
        TextPipe &pipe_;
        std::string piece_;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    bool writingClosed_ = false;
    bool readingClosed_ = false;
    Writer writer_{*this};
    Reader reader_{*this};
};

} // namespace quendral::io

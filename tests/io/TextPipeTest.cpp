// Text handed from a writing thread to a reading one.
#include <quendral/io/TextPipe.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <thread>

namespace quendral::io {
namespace {

TEST(TextPipe, AWriterIsNeverLeftWaitingForAReaderThatHasGone) {
    TextPipe pipe;
    std::size_t written = 0;
    std::thread writer([&] {
        std::ostream out(&pipe.writeEnd());
        const std::string line(1000, 'x');
        // Would write 100,000 lines of 1000 characters, the 100,000,000 of the final check, unless
        // the stream fails first.
        for (int i = 0; i < 100'000 && out; ++i) {
            out << line;
            written += out ? line.size() : 0;
        }
        pipe.closeWriting();
    });
    std::istream in(&pipe.readEnd());
    std::string start(10, '\0');
    in.read(start.data(), 10);
    EXPECT_EQ(start, std::string(10, 'x'));
    // Must come before the join, or a writer waiting for room would never end. `written` is read
    // after the join, so the threads do not race on it.
    pipe.closeReading();
    writer.join();
    EXPECT_LT(written, 100'000'000u) << "the writer went on as if read";
}

} // namespace
} // namespace quendral::io

/*
 * Runs io::writeWholeFile on real files in temporary folders and looks at what is left on disk.
 * The function is handed a path and a callback that fills a stream; it returns zero or an errno
 * value, and lets the callback's exceptions through. After a success the new content must be
 * there, and after a failure the earlier content. Most tests also compare file content, and some
 * the full set of names in the folder, so that a leftover working file is noticed.
 */
#include <quendral/io/WholeFile.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

namespace quendral::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(WholeFile, IsWrittenWholeOrLeavesWhatWasThere) {
    struct Case {
        // Shown through SCOPED_TRACE, so that a failure inside the shared loop names its case.
        const char *what;
        std::function<void(const TemporaryFolder &)> before;
        std::string path; // in the folder
        std::function<void(std::ostream &)> make;
        int error;
        std::string content; // of "out" afterwards; "" when it must not exist
        std::set<std::string> names;
    };
    const auto writeNew = [](std::ostream &out) { out << "new"; };
    const auto earlier = [](const TemporaryFolder &folder) { folder.write("out", "earlier"); };
    const Case cases[] = {
        {"a new file", {}, "out", writeNew, 0, "new", {"out"}},
        {"an earlier file replaced", earlier, "out", writeNew, 0, "new", {"out"}},
        {"a file named like a part of it stays as it is",
         [](const TemporaryFolder &folder) { folder.write("out.part", "mine"); },
         "out",
         writeNew,
         0,
         "new",
         {"out", "out.part"}},
        {"a failed stream keeps the earlier file",
         earlier,
         "out",
         [](std::ostream &out) {
             out << "half";
             // Marks the stream as failed without throwing; the function has to notice this after
             // the callback returns and report EIO.
             out.setstate(std::ios::badbit);
         },
         EIO,
         "earlier",
         {"out"}},
        {"a missing folder", {}, "missing/out", writeNew, ENOENT, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so no file carries over to the next.
        const TemporaryFolder folder;
        // Cases that need no preparation leave this function empty, and calling an empty
        // std::function would throw.
        if (c.before)
            c.before(folder);
        EXPECT_EQ(io::writeWholeFile((folder.path() / c.path).string(), c.make), c.error);
        if (c.content.empty()) {
            EXPECT_FALSE(fs::exists(folder.path() / "out"));
        } else {
            EXPECT_EQ(readFile(folder.path() / "out"), c.content);
        }
        // Comparing all the names, not just looking for "out", also catches stray files left after
        // a success or a failure.
        EXPECT_EQ(namesIn(folder.path()), c.names);
        if (fs::exists(folder.path() / "out.part")) {
            EXPECT_EQ(readFile(folder.path() / "out.part"), "mine");
        }
    }
}

TEST(WholeFile, AFailureWhileMakingPassesOnAndLeavesTheEarlierFile) {
    const TemporaryFolder folder;
    const auto out = folder.write("out", "earlier");
    // The callback throws after writing a part, so neither that part nor a working file may
    // remain.
    EXPECT_THROW(io::writeWholeFile(out.string(),
                                    [](std::ostream &file) {
                                        file << "half";
                                        throw std::runtime_error("stopped");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(readFile(out), "earlier");
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"out"});
}

TEST(WholeFile, ALinkIsWrittenThroughAndStaysALink) {
    const TemporaryFolder folder;
    const auto target = folder.write("target", "earlier");
    const auto link = folder.path() / "link";
    fs::create_symlink(target, link);
    // Replacing the link itself with a new file would also return 0; the two checks below tell
    // that apart from writing to its target.
    EXPECT_EQ(io::writeWholeFile(link.string(), [](std::ostream &out) { out << "new"; }), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "new");
}

TEST(WholeFile, ANewFileHasTheUsualPermissions) {
    const TemporaryFolder folder;
    const auto out = folder.path() / "out";
    ASSERT_EQ(io::writeWholeFile(out.string(), [](std::ostream &file) { file << "x"; }), 0);
    // The mask can only be read by setting it, so it is set to zero and put back at once. It
    // belongs to the whole process, so no other thread should create files in between.
    const mode_t mask = umask(0);
    umask(mask);
    // With a mask of 022, for example, the file must have mode 0644.
    EXPECT_EQ(static_cast<mode_t>(fs::status(out).permissions()), 0666 & ~mask);
}

} // namespace
} // namespace quendral::testing

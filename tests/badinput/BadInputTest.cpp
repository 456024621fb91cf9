// Every bad input of the table, opened in-process (failure kind and message) and by quendral-map
// as a child process (exit status, standard error, nothing leaked, peak memory).
#include "BadInputs.h"

#include "TestSupport.h"
#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>
#include <quendral/map/Listing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>

namespace quendral::badinput {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

/// The sanitizers' shadow memory and quarantine come on top of what the program itself uses.
std::size_t allowedPeakKiB(const BadInput &input) {
    const std::size_t kib = input.peakMemoryMiB * 1024;
    return underAddressSanitizer ? 2 * kib + 64 * 1024 : kib;
}

struct Failed {
    std::string kind;
    std::string message;
    std::string listed; ///< lines listed before the failure
};

/// Opens and lists `path` in-process; the failure it ends with, if any.
std::optional<Failed> openAndList(const fs::path &path) {
    testing::TextSink sink;
    try {
        const Document document = Document::open(path);
        listNetwork(document, sink);
    } catch (const Failure &failure) {
        return Failed{std::string(failure.kind()), failure.what(), sink.text};
    }
    return std::nullopt;
}

struct ChildRun {
    int exitStatus = -1; ///< -1 when the child did not exit normally
    std::string out;
    std::string err;
    long peakKiB = 0;
};

/// Runs quendral-map on `document`, its output in files in `folder`. GNU time measures its peak
/// memory: a child forked from this test would start from the test's own resident set, while
/// time's child starts from time's few pages. timeout ends a hang.
ChildRun runQuendralMap(const fs::path &document, const fs::path &folder) {
    const fs::path outPath = folder / "stdout.txt";
    const fs::path errPath = folder / "stderr.txt";
    const fs::path peakPath = folder / "peak.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        execlp("time", "time", "--format=%M", "--output", peakPath.c_str(), "timeout", "120",
               QUENDRAL_MAP_EXECUTABLE, document.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testing::readFile(outPath);
    run.err = testing::readFile(errPath);
    // time writes "Command exited with non-zero status N" before the figure when N is not 0.
    const std::string peak = testing::readFile(peakPath);
    const auto lastLine = peak.find_last_of('\n', peak.size() >= 2 ? peak.size() - 2 : 0);
    run.peakKiB = std::atol(peak.c_str() + (lastLine == std::string::npos ? 0 : lastLine + 1));
    return run;
}

int exitStatusOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::NotOpened:
        return 2;
    case Outcome::ListingFailed:
        return 1;
    case Outcome::Listed:
        return 0;
    }
    return -1;
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, EndsAsItsRowSaysWithinItsMemory) {
    const BadInput &input = GetParam();
    if (input.needsPermissions && geteuid() == 0)
        GTEST_SKIP() << "running as root, whom file permissions do not stop";
    const testing::TemporaryFolder folder;
    const fs::path path = input.make(folder.path());

    const auto failed = openAndList(path);
    if (input.outcome == Outcome::Listed) {
        EXPECT_FALSE(failed) << failed->kind << ": " << failed->message;
    } else {
        ASSERT_TRUE(failed.has_value()) << "no failure";
        EXPECT_EQ(failed->kind, input.kind);
        EXPECT_TRUE(messageMatches(input, path, failed->message))
            << "message:  " << ::testing::PrintToString(failed->message)
            << "\nexpected: " << ::testing::PrintToString(expectedMessage(input, path))
            << (input.match == Match::Pattern ? " (pattern)" : "");
        EXPECT_EQ(failed->listed, input.listed);
    }

    const ChildRun run = runQuendralMap(path, folder.path());
    EXPECT_EQ(run.exitStatus, exitStatusOf(input.outcome));
    if (input.outcome == Outcome::Listed) {
        EXPECT_EQ(run.out, input.message);
        EXPECT_EQ(run.err, "");
    } else {
        // "quendral-map: ", the message with plain line breaks, a line break.
        const std::string_view start = "quendral-map: ";
        const std::string_view err = run.err;
        EXPECT_TRUE(err.starts_with(start) && err.ends_with('\n') &&
                    messageMatches(input, path,
                                   err.substr(start.size(), err.size() - start.size() - 1), "\n"))
            << ::testing::PrintToString(run.err);
        EXPECT_EQ(run.out, input.listed);
    }

    if (!input.secret.empty()) {
        for (const std::string &text : {failed ? failed->message : "", run.out, run.err})
            EXPECT_EQ(text.find(input.secret), std::string::npos) << "the secret showed";
    }

    std::cout << "[ peak     ] " << input.name << ": " << run.peakKiB / 1024 << " MiB of "
              << allowedPeakKiB(input) / 1024 << " MiB allowed\n";
    RecordProperty("peak_kib", std::to_string(run.peakKiB));
    EXPECT_LE(static_cast<std::size_t>(run.peakKiB), allowedPeakKiB(input));
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputTest, ::testing::ValuesIn(badInputs()),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace quendral::badinput

#pragma once

#include <quendral/map/Failure.h>
#include <quendral/map/Listing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quendral::testing {

/// Collects the map as text, each line followed by "\n".
class TextSink final : public LineSink {
public:
    void appendLine(std::string_view line) override {
        text.append(line);
        text += '\n';
    }
    std::string text;
};

/// A folder of its own for files a test writes, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }
    /// Writes `bytes` to a file of that name in the folder and returns its path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path &path);

/// `text` as UTF-16 bytes behind a byte order mark, big- or little-endian.
std::string utf16(std::u16string_view text, bool bigEndian);

/// Path of a file in the source tree.
inline std::filesystem::path sourcePath(std::string_view relative) {
    return std::filesystem::path(QUENDRAL_SOURCE_DIR) / relative;
}

} // namespace quendral::testing

/// Expects `statement` to throw the failure class `Kind` with exactly `message`.
#define EXPECT_FAILURE(statement, Kind, message)                                                   \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "expected " #Kind ", nothing was thrown";                             \
        } catch (const Kind &failure_) {                                                           \
            EXPECT_EQ(std::string(failure_.what()), std::string(message));                         \
        } catch (const ::quendral::Failure &other_) {                                              \
            ADD_FAILURE() << "expected " #Kind ", got " << other_.kind() << ": " << other_.what(); \
        }                                                                                          \
    } while (false)

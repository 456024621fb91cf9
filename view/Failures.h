#pragma once

#include <QString>

#include <exception>
#include <filesystem>
#include <stdexcept>

namespace quendral::view {

/// Thrown when a file cannot be opened for reading; `error` is the system's errno.
class FileUnreadable : public std::runtime_error {
public:
    explicit FileUnreadable(int error);
    int error;
};

/// Throws FileUnreadable when `path` is no file that can be read.
void checkReadable(const std::filesystem::path &path);

/// Why the window cannot show the file at `path`, in the window's words, with the place in the
/// file (line:column) where there is one. Called on the reading's thread with the failure that
/// stopped it; may read the file again to find the place.
QString failureReason(const std::filesystem::path &path, const std::exception &failure);

} // namespace quendral::view

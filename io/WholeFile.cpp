#include <quendral/io/WholeFile.h>

#include <quendral/io/WriteBehind.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

namespace quendral::io {

namespace {

/// Writes what `make` makes to `fd`: 0, or the error number of the first failed write.
int writeTo(int fd, const std::function<void(std::ostream &)> &make) {
    WriteBehind writer(fd);
    std::ostream out(&writer.buffer());
    make(out);
    const int error = writer.finish();
    return error == 0 && !out ? EIO : error;
}

/// Writes what `make` makes to `fd` and closes it: 0, or the error number of what failed.
int writeAndClose(int fd, const std::function<void(std::ostream &)> &make) {
    int error = 0;
    try {
        error = writeTo(fd, make);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

/// Writes into `path` as it stands (a link's target, a device, a pipe).
int writeThrough(const std::string &path, const std::function<void(std::ostream &)> &make) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? errno : writeAndClose(fd, make);
}

bool isFileOfItsOwn(const std::string &path) {
    std::error_code unknown;
    const auto kind = std::filesystem::symlink_status(path, unknown).type();
    return unknown || kind == std::filesystem::file_type::regular ||
           kind == std::filesystem::file_type::not_found;
}

/// Creates a new file named `stem` and six random letters, with a new file's usual permissions
/// (mkstemp would give 0600 whatever the umask): its descriptor and name, or -1 and errno set.
int createBeside(const std::filesystem::path &stem, std::string &name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem.string();
        for (int i = 0; i < 6; ++i)
            name += letters[pick(entropy)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

int writeWholeFile(const std::string &path, const std::function<void(std::ostream &)> &make) {
    if (!isFileOfItsOwn(path))
        return writeThrough(path, make);
    const std::filesystem::path target(path);
    const auto folder =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::string temporary;
    const int fd = createBeside(folder / ("." + target.filename().string() + "."), temporary);
    if (fd < 0)
        return errno;
    int error = 0;
    try {
        error = writeAndClose(fd, make);
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        std::remove(temporary.c_str());
    return error;
}

} // namespace quendral::io

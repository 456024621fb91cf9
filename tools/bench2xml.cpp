// bench2xml: converts an ISCAS `.bench` netlist into a network description document.

#include "Netlist.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Shown on standard output for --help and on standard error for a wrong number of arguments.
constexpr std::string_view usage = "usage: bench2xml NETLIST.bench [DOCUMENT.xml]\n"
                                   "Writes the netlist as a network description document to "
                                   "DOCUMENT.xml, or to standard output.\n";

int fail(const std::string &where, const std::string &message) {
    std::cerr << "bench2xml: " << where << ": " << message << '\n';
    return 1;
}

/// The whole file, or nothing with the system's reason in `error`.
std::optional<std::string> readFile(const std::string &path, std::string &error) {
    // On Linux a stream can open a directory and fail only when it is read, so this case is
    // settled first with its own reason.
    if (std::filesystem::is_directory(path)) {
        error = std::strerror(EISDIR);
        return std::nullopt;
    }
    // Cleared so that a nonzero value below comes from this open or read and not from an earlier
    // call.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad()) {
        error = errno != 0 ? std::strerror(errno) : "read error";
        return std::nullopt;
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--help") {
        std::cout << usage;
        return 0;
    }
    // Wrong use exits with 2, a failed conversion with 1 through fail().
    if (argc < 2 || argc > 3) {
        std::cerr << usage;
        return 2;
    }
    const std::string source = argv[1];
    std::string readError;
    const auto text = readFile(source, readError);
    if (!text)
        return fail(source, "cannot be read: " + readError);

    quendral::netlist::Netlist netlist;
    // The document is built in memory first: a NetlistError from either step is then reported
    // before anything is printed or the target is opened, which would empty an existing file.
    std::ostringstream document;
    try {
        netlist = quendral::netlist::parseBench(*text);
        quendral::netlist::writeNetwork(netlist, document);
    } catch (const quendral::netlist::NetlistError &error) {
        return fail(source, error.what());
    }

    if (argc == 2) {
        // The flush pushes out what is still buffered, so that the state tested next covers the
        // whole document.
        std::cout << document.str() << std::flush;
        return std::cout ? 0 : fail("standard output", "cannot be written");
    }
    const std::string target = argv[2];
    std::ofstream out(target, std::ios::binary);
    out << document.str() << std::flush;
    return out ? 0 : fail(target, "cannot be written");
}

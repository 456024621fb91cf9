#include "QuendralConvert.h"

#include "Readers.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quendral::convert {
namespace {

constexpr std::string_view usage =
    "usage: quendral-convert [--format bench|aag|aig|blif|json] [--y level|order] IN [OUT]\n"
    "Converts the netlist IN (ISCAS .bench, AIGER .aag/.aig, BLIF, Yosys JSON) into a network\n"
    "description document, written to OUT or to standard output. The format comes from IN's\n"
    "extension or its first bytes unless --format gives it. --y level (the default) orders the\n"
    "gates by logic level, --y order keeps their order in IN.\n";

/// How many bytes are looked at to tell a file's format.
constexpr std::size_t sniffSize = 4096;

/// Hands out the bytes already read to tell the format, then the rest of the stream.
class Replay final : public std::streambuf {
public:
    Replay(std::string start, std::streambuf &rest) : start_(std::move(start)), rest_(rest) {
        setg(start_.data(), start_.data(), start_.data() + start_.size());
    }

protected:
    int_type underflow() override {
        const std::streamsize got = rest_.sgetn(buffer_, sizeof buffer_);
        if (got <= 0)
            return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::string start_;
    std::streambuf &rest_;
    char buffer_[1 << 16];
};

struct Options {
    std::optional<Format> format;
    YMode y = YMode::Level;
    std::vector<std::string_view> files;
};

int fail(std::ostream &err, std::string_view where, const std::string &message, int status) {
    err << "quendral-convert: " << where << ": " << message << '\n';
    return status;
}

std::string systemReason() {
    return errno != 0 ? std::strerror(errno) : "read error";
}

} // namespace

int run(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err) {
    if (arguments.size() == 1 && arguments[0] == "--help") {
        out << usage;
        return Converted;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        out << "quendral-convert " QUENDRAL_VERSION "\n";
        return Converted;
    }
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::string_view value;
        const bool format = argument == "--format" || argument.starts_with("--format=");
        const bool y = argument == "--y" || argument.starts_with("--y=");
        if (format || y) {
            if (const auto equals = argument.find('='); equals != std::string_view::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                err << usage;
                return NotRead;
            }
            if (format) {
                options.format = formatNamed(value);
                if (!options.format)
                    return fail(err, "--format",
                                "unknown format '" + std::string(value) +
                                    "' (bench, aag, aig, blif or json)",
                                NotRead);
            } else if (value == "level" || value == "order") {
                options.y = value == "level" ? YMode::Level : YMode::Order;
            } else {
                return fail(err, "--y", "unknown '" + std::string(value) + "' (level or order)",
                            NotRead);
            }
        } else if (argument.starts_with("-") && argument.size() > 1) {
            err << usage;
            return NotRead;
        } else {
            options.files.push_back(argument);
        }
    }
    if (options.files.empty() || options.files.size() > 2) {
        err << usage;
        return NotRead;
    }

    const std::string source(options.files[0]);
    if (std::filesystem::is_directory(source))
        return fail(err, source, std::string("cannot be read: ") + std::strerror(EISDIR), NotRead);
    errno = 0;
    std::ifstream file(source, std::ios::binary);
    if (!file.is_open())
        return fail(err, source, "cannot be read: " + systemReason(), NotRead);

    std::optional<Format> format = options.format ? options.format : formatOfExtension(source);
    std::string start;
    if (!format) {
        start.resize(sniffSize);
        file.read(start.data(), static_cast<std::streamsize>(start.size()));
        start.resize(static_cast<std::size_t>(file.gcount()));
        format = formatOfContent(start);
        if (!format)
            return fail(err, source,
                        "cannot tell the format from the name or the first bytes; give --format",
                        NotRead);
        file.clear();
    }
    Replay replay(std::move(start), *file.rdbuf());
    std::istream in(&replay);

    std::optional<Network> network;
    std::vector<std::int32_t> y;
    try {
        network = readNetwork(in, *format);
        y = network->positions(options.y);
    } catch (const NetlistError &error) {
        return fail(err, error.where().empty() ? source : source + ":" + error.where(),
                    error.what(), NotRead);
    }
    if (file.bad())
        return fail(err, source, "cannot be read: " + systemReason(), NotRead);

    if (options.files.size() == 1) {
        writeDocument(*network, y, out);
        out.flush();
        return out ? Converted : fail(err, "standard output", "cannot be written", NotWritten);
    }
    const std::string target(options.files[1]);
    errno = 0;
    std::ofstream document(target, std::ios::binary | std::ios::trunc);
    if (document.is_open()) {
        writeDocument(*network, y, document);
        document.flush();
        if (document)
            return Converted;
    }
    const std::string reason = errno != 0 ? std::strerror(errno) : "write error";
    document.close();
    std::error_code ignored;
    if (std::filesystem::is_regular_file(target, ignored))
        std::filesystem::remove(target, ignored); // no half-written document is left behind
    return fail(err, target, "cannot be written: " + reason, NotWritten);
}

} // namespace quendral::convert

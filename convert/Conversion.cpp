/*
 * Turns a netlist stream into a positioned network with its warnings, and that result into a
 * document. The format comes from the options, the source's name or, failing both, the first
 * bytes, which are then replayed ahead of the rest so the reader sees the whole stream. Errors in
 * the netlist leave with the source's name and, where known, the place.
 */
#include <quendral/convert/Conversion.h>

#include <quendral/convert/NetworkFile.h>

#include <optional>
#include <sstream>
#include <streambuf>
#include <utility>

namespace quendral::convert {
namespace {

/// Hands out the bytes already read to tell the format, then the rest of the stream.
class Replay final : public std::streambuf {
public:
    Replay(std::string start, std::streambuf &rest) : start_(std::move(start)), rest_(rest) {
        // Points into the member, since the parameter has been moved from; an empty start sends
        // the first read straight to underflow().
        setg(start_.data(), start_.data(), start_.data() + start_.size());
    }

protected:
    int_type underflow() override {
        const std::streamsize got = rest_.sgetn(buffer_, sizeof buffer_);
        if (got <= 0)
            return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        // Through to_int_type, so that a 0xFF byte is not taken for the end of the stream.
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::string start_;
    std::streambuf &rest_;
    char buffer_[1 << 16];
};

std::string placed(const std::string &source, const std::string &where) {
    return where.empty() ? source : source + ":" + where;
}

/// The bytes left to read in `buffer` where it can tell (a file, a string), else 0.
std::uint64_t bytesLeft(std::streambuf &buffer) {
    const std::streampos here = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1))
        return 0;
    const std::streampos end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
    // Measuring moved the read position to the end; without this the reader would find nothing
    // left.
    buffer.pubseekpos(here, std::ios::in);
    // A failed seek gives -1, which is below `here` and so counts as 0 too.
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

} // namespace

std::optional<Format> netlistFormat(std::string_view name, std::string_view firstBytes) {
    if (const auto format = formatOfExtension(std::filesystem::path(name)))
        return format;
    // Skips these bytes in any order, so a byte order mark may stand before or after blanks; blank
    // text and markup are no netlist.
    const auto first = firstBytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first == std::string_view::npos || firstBytes[first] == '<')
        return std::nullopt;
    return formatOfContent(firstBytes);
}

Conversion convertNetlist(std::istream &file, const std::string &source,
                          const ConversionOptions &options) {
    std::optional<Format> format = options.format;
    if (!format)
        format = formatOfExtension(std::filesystem::path(source));
    std::string start;
    if (!format) {
        start.resize(sniffSize);
        file.read(start.data(), static_cast<std::streamsize>(start.size()));
        start.resize(static_cast<std::size_t>(file.gcount()));
        format = formatOfContent(start);
        if (!format)
            throw NetlistError(source + ": cannot tell the format from the name or the first "
                                        "bytes; give --format");
        // A source shorter than sniffSize sets eofbit and failbit; the reading below goes through
        // the buffer, which does not consult them.
        file.clear();
    }
    VerilogOptions verilog = options.verilog;
    // Counted before `start` is moved away: 10 bytes sniffed and 90 left give 100, but an
    // unseekable source counts only the 10.
    verilog.expectedSize = start.size() + bytesLeft(*file.rdbuf());
    Replay replay(std::move(start), *file.rdbuf());
    std::istream in(&replay);
    try {
        Network network = readUnfinished(in, *format, verilog);
        // Has to run before the loop, as finishing the names and types is what adds suffix
        // warnings.
        std::vector<std::int32_t> y = network.finishAndPosition(options.encoding, options.y);
        std::vector<ConversionWarning> warnings;
        for (const Warning &warning : network.warnings()) {
            const std::string where =
                warning.position == nowhere
                    ? std::string()
                    : NetlistError(network.unit(), warning.position, "").where();
            std::string place = placed(source, where);
            warnings.push_back(
                {place + ": warning: " + warning.text, place, network.unit(), warning});
        }
        return {std::move(network), std::move(y), std::move(warnings)};
    } catch (const LibraryError &error) {
        throw NetlistError(error.what()); // placed in the library, not the netlist
    } catch (const NetlistError &error) {
        // With source `a.v`, place `12` gives `a.v:12: reason`; an empty place gives `a.v:
        // reason`.
        throw NetlistError(placed(source, error.where()) + ": " + error.what());
    }
}

Document convertedDocument(const Conversion &conversion, Document::Reading reading) {
    return networkDocument(conversion.network, conversion.y, reading);
}

} // namespace quendral::convert

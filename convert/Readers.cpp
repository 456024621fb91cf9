/*
 * Picks a netlist format by name, file extension or opening bytes, and runs the reader that
 * belongs to it. The three lookups return nothing when they cannot tell, leaving the decision to
 * the caller. Reading has two steps: the format's reader builds the network, then finish() is
 * applied with the caller's encoding, whichever format it was.
 */
#include "Text.h"
#include <quendral/convert/Readers.h>

namespace quendral::convert {

std::optional<Format> formatNamed(std::string_view name) {
    if (name == "bench")
        return Format::Bench;
    if (name == "aag")
        return Format::Aag;
    if (name == "aig")
        return Format::Aig;
    if (name == "blif")
        return Format::Blif;
    if (name == "json")
        return Format::Json;
    if (name == "verilog" || name == "v" || name == "sv" || name == "vg")
        return Format::Verilog;
    return std::nullopt;
}

std::optional<Format> formatOfExtension(const std::filesystem::path &path) {
    std::string extension = path.extension().string();
    if (extension.empty())
        return std::nullopt;
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension still has its dot here: "TOP.SV" gives ".sv", which is looked up as "sv" and
    // means Verilog.
    return formatNamed(std::string_view(extension).substr(1));
}

std::optional<Format> formatOfContent(std::string_view start) {
    // Only this view loses the UTF-8 byte order mark; the caller's bytes keep it.
    if (start.starts_with("\xEF\xBB\xBF"))
        start.remove_prefix(3);
    if (start.starts_with("aag ") || start.starts_with("aag\t"))
        return Format::Aag;
    if (start.starts_with("aig ") || start.starts_with("aig\t"))
        return Format::Aig;
    const auto first = start.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && start[first] == '{')
        return Format::Json;
    // The first line that is neither blank nor a comment: a BLIF command or a `.bench` line.
    for (std::size_t at = 0; at < start.size();) {
        // Without a final line feed, find() gives npos and min() makes the end the size, so the
        // last line is still examined and the loop then stops.
        const auto end = std::min(start.find('\n', at), start.size());
        const auto line = text::trim(start.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        // Must come before the parenthesis test below: "module top(a, b);" would otherwise be
        // taken for Bench.
        if (line.starts_with("module") || line.starts_with("`") || line.starts_with("//") ||
            line.starts_with("/*") || line.starts_with("(*"))
            return Format::Verilog;
        if (line.front() == '.')
            return Format::Blif;
        if (line.find('(') != std::string_view::npos || line.find('=') != std::string_view::npos)
            return Format::Bench;
        // The first meaningful line settles it; later lines are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

Network readUnfinished(std::istream &in, Format format, const VerilogOptions &verilog) {
    switch (format) {
    case Format::Bench:
        return readBench(in);
    case Format::Aag:
        return readAiger(in, false);
    case Format::Aig:
        return readAiger(in, true);
    case Format::Blif:
        return readBlif(in);
    case Format::Json:
        return readYosysJson(in);
    case Format::Verilog:
        return readVerilog(in, verilog);
    }
    throw NetlistError("unknown format");
}

Network readNetwork(std::istream &in, Format format, const std::string &encoding,
                    const VerilogOptions &verilog) {
    Network network = readUnfinished(in, format, verilog);
    network.finish(encoding);
    return network;
}

} // namespace quendral::convert

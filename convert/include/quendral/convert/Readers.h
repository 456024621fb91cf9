#pragma once

#include <quendral/convert/Network.h>
#include <quendral/convert/Verilog.h>

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace quendral::convert {

/// The netlist formats read.
enum class Format : std::uint8_t { Bench, Aag, Aig, Blif, Json, Verilog };

/// "bench", "aag", "aig", "blif", "json" or "verilog" as a format.
std::optional<Format> formatNamed(std::string_view name);
/// The format a file name's extension stands for (.bench, .aag, .aig, .blif, .json, .v, .sv,
/// .vg, any case).
std::optional<Format> formatOfExtension(const std::filesystem::path &path);
/// The format the first bytes of a file show: an AIGER header, a JSON object, a BLIF command or
/// a `.bench` line, after blank and comment lines; Verilog's `module`, a directive, a `//` or
/// `/*` comment or an attribute.
std::optional<Format> formatOfContent(std::string_view start);

/// Reads a netlist of the given format, names and types that are not UTF-8 in `encoding` (see
/// Network::finish()). Every reader reads its input once, front to back, and throws NetlistError
/// with the line (binary AIGER: the byte offset) for input it cannot read. The network it returns
/// is finished: its names are written and its drivers checked. `verilog` says where Verilog's
/// cells come from.
Network readNetwork(std::istream &in, Format format, const std::string &encoding = {},
                    const VerilogOptions &verilog = {});
/// The same before Network::finish().
Network readUnfinished(std::istream &in, Format format, const VerilogOptions &verilog = {});

// The readers; each returns the network before Network::finish().

/// ISCAS `.bench`: `INPUT(s)`, `OUTPUT(s)` and `s = TYPE(a, b, ...)` lines, `#` comments; DFF
/// gates are flip-flops.
Network readBench(std::istream &in);
/// AIGER, ASCII (`aag`) or binary (`aig`); combinational only.
Network readAiger(std::istream &in, bool binary);
/// Berkeley BLIF: the first model is the network; `.names`, `.gate`, `.subckt`.
Network readBlif(std::istream &in);
/// The JSON netlist Yosys writes (`write_json`) of one flattened module.
Network readYosysJson(std::istream &in);

} // namespace quendral::convert

#pragma once

#include <quendral/convert/Readers.h>

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

/// What the fuzz targets run on each input, shared with the regression test that replays the
/// seed corpora and every crash ever found through the normal test suite.
namespace quendral::fuzz {

/// How a document run ended.
enum class Outcome : std::uint8_t { Listed, NotOpened, ListingFailed };

/// The result of one run: its outcome, and a description of any broken promise (a failure of a
/// kind that cannot arise at that step, a malformed message); empty when all held.
struct Result {
    Outcome outcome;
    std::string problem;
};

/// Parses `bytes` as a network description document and lists it. Where no two gates share a
/// `y` text, the lines and the failure must equal those of the listing done the literal,
/// quadratic way. Then checks the network (places in document order, an error wherever the map
/// fails) and writes its net cross-reference (failing exactly as the map does).
/// Only quendral::Failure is caught; anything else escapes.
Result openAndList(std::string_view bytes);

/// The conversion rules of `y`, written afresh from their description rather than from
/// map/Convert.cpp, so that a slip in one shows as a disagreement with the other.
std::optional<std::int32_t> modelStrToInt(std::string_view text);

/// Checks tryStrToInt and StrToInt on `text` against modelStrToInt; returns what disagreed,
/// empty when they agree.
std::string checkConversion(std::string_view text);

/// Reads `bytes` as a netlist, its first byte choosing the format (bench, aag, aig, blif, json,
/// by its value modulo 5), and writes the network as a document with both kinds of `y`. A
/// netlist refused with a message is fine; a document must hold distinct `y` in the 32-bit
/// range, list every gate it holds, once, without failure, give every net an id of its own and
/// pass the network checks without error (loops through flip-flops aside). Returns what broke,
/// or empty.
/// Anything thrown other than the converter's refusal escapes.
std::string checkNetlist(std::string_view bytes);

/// Reads a netlist of `format` from `in` and makes the checks of checkNetlist.
std::string checkRead(std::istream &in, convert::Format format,
                      const convert::VerilogOptions &verilog);

/// Reads `bytes` as structural Verilog and makes the checks of checkNetlist.
std::string checkVerilog(std::string_view bytes);

/// Reads `bytes` as a Liberty library: a refusal must name its place; every cell's type text
/// must read back and print alike; a netlist of one instance of each cell (the first 20 whose
/// names are plain) makes the checks of checkNetlist.
std::string checkLiberty(std::string_view bytes);

} // namespace quendral::fuzz

#pragma once

#include <quendral/convert/NetworkFile.h>

#include <quendral/map/Document.h>

#include <getopt.h>

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace quendral::cli {

/// How a command-line tool ends early: its exit status and the message for standard error.
class Failed {
public:
    Failed(int status, std::string message) : status(status), message(std::move(message)) {}
    int status;
    std::string message;
};

/// The options that name a Verilog netlist's cell libraries and top module, as every tool that
/// reads a network file takes them (their values stay clear of a tool's own options).
enum VerilogOption : int { LibertyOption = 0x1000, CellsOption, TopOption };
inline constexpr option libertyOption{"liberty", required_argument, nullptr, LibertyOption};
inline constexpr option cellsOption{"cells", required_argument, nullptr, CellsOption};
inline constexpr option topOption{"top", required_argument, nullptr, TopOption};

/// Takes `option` with its `argument` into `verilog` when it is one of the Verilog options.
bool takeVerilogOption(int option, const char *argument, convert::VerilogOptions &verilog);

/// Messages keep the parser's CR LF line breaks; a terminal wants plain ones.
std::string withPlainLineBreaks(std::string_view message);

/// The network file IN as a document, read by the one routine every program reads with; the
/// converter's warnings go to `err` after "PROGRAM: ". A file that cannot be read, parsed or
/// converted ends the tool with `notRead` and the reason.
Document readInput(const std::string &in, const convert::NetworkFileOptions &options,
                   std::istream &standardInput, std::ostream &err, std::string_view program,
                   int notRead);

} // namespace quendral::cli

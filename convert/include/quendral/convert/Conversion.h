#pragma once

#include <quendral/convert/Network.h>
#include <quendral/convert/Readers.h>

#include <quendral/map/Document.h>

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::convert {

/// The format of a file that is either a netlist or a network description document: by the
/// name's extension, else by its first bytes. Nothing when the first bytes are markup (a
/// document) or show no format.
std::optional<Format> netlistFormat(std::string_view name, std::string_view firstBytes);

/// How a netlist is converted.
struct ConversionOptions {
    std::optional<Format> format; ///< nothing: by the source's extension, else its first bytes
    YMode y = YMode::Level;
    std::string encoding;   ///< of names that are not UTF-8; empty: none
    VerilogOptions verilog; ///< Verilog's cell libraries, cells files and top module
};

/// A converter's warning: its whole message line "SOURCE:LINE: warning: TEXT" without the
/// program's name, and for a program that says it in its own words, its place and parts.
struct ConversionWarning {
    std::string line;
    std::string place; ///< "SOURCE:LINE" ("SOURCE:byte N"; "SOURCE" where no line is to blame)
    PositionUnit unit; ///< of the warning's holderPosition
    Warning warning;
};

/// A netlist read for conversion: its network, the gates' `y`, and the warnings.
struct Conversion {
    Network network;
    std::vector<std::int32_t> y;
    std::vector<ConversionWarning> warnings;
};

/// Reads the netlist in `in`, named `source` in messages. Throws NetlistError whose message is
/// the whole reason with its place, "SOURCE:LINE: reason" (binary AIGER: "SOURCE:byte N: ..."),
/// when it cannot be converted. Every program that converts a netlist goes through here.
Conversion convertNetlist(std::istream &in, const std::string &source,
                          const ConversionOptions &options = {});

/// The network description document of a converted netlist, as parsing its written text with
/// `reading` gives, places included; built from the network without writing the text.
Document convertedDocument(const Conversion &conversion,
                           Document::Reading reading = Document::Reading::ModelOnly);

} // namespace quendral::convert

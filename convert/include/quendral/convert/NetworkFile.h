#pragma once

#include <quendral/convert/Conversion.h>
#include <quendral/convert/Verilog.h>

#include <quendral/map/Document.h>

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace quendral::convert {

/// How many first bytes of a file tell its format.
inline constexpr std::size_t sniffSize = 4096;

/// A network file as read: its document, and the converter's warnings when it was a netlist.
struct NetworkFile {
    Document document;
    std::vector<ConversionWarning> warnings;
};

/// How a network file is read.
struct NetworkFileOptions {
    VerilogOptions verilog; ///< libraries and top module for a Verilog netlist
    Document::Reading reading = Document::Reading::ModelOnly;
};

/// Reads any network file: a network description document as the map reads it, or a netlist
/// that quendral-convert reads (by its name's extension, else its first bytes), converted in
/// memory. A `path` of "-" reads `standardInput`, named "standard input" in messages. Every
/// program that opens a network file goes through here.
///
/// Throws what Document::open() throws for a document (a file that cannot be read included),
/// and NetlistError with the whole reason and its place for a netlist that cannot be read or
/// converted.
NetworkFile readNetworkFile(const std::string &path, const NetworkFileOptions &options = {},
                            std::istream *standardInput = nullptr);

} // namespace quendral::convert

#pragma once

#include <quendral/convert/Liberty.h>
#include <quendral/convert/Network.h>

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace quendral::convert {

/// What a structural Verilog netlist is read with.
struct VerilogOptions {
    std::vector<std::string> liberty; ///< Liberty libraries (.lib, .lib.gz), the first first
    std::vector<std::string> cells;   ///< Verilog files whose modules are cells, by their ports
    std::string top;                  ///< the top module; empty: the one nothing instantiates
    /// Cells read already, looked up before those of `liberty` (a program that opens many
    /// netlists with one library reads it once).
    std::shared_ptr<const CellLibrary> library;
    /// The netlist's size in bytes where it is known (0 where not): a large module's tables are
    /// then made once, not doubled as they fill.
    std::uint64_t expectedSize = 0;
};

/// The separator of an inner net's instance path and name (`u1/u2/n5`).
inline constexpr char hierarchySeparator = '/';

/// Reads a structural Verilog netlist (IEEE 1364-2005 modules of instances, primitives and
/// `assign`s) and flattens its top module. Cells come from the Liberty libraries, then modules
/// of the file or of the cells files that declare only ports, then Yosys's gate cells and the
/// primitives. Throws NetlistError with the line; LibraryError for a library.
Network readVerilog(std::istream &in, const VerilogOptions &options = {});

} // namespace quendral::convert

#pragma once

// A library cell given by its type text (quendral/convert/CellType.h), compiled once per type
// into functions the simulator evaluates over 64 vectors at a time.

#include <quendral/convert/CellType.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quendral::sim {

/// One function of a cell. Its step reads the cell variables `variables`, in that order; the
/// formula and the table number them by that position.
///
/// Three-valued results are exact (x only where the 0/1 choices of the unknown inputs disagree):
/// a formula that reads each variable once is exact under the usual three-valued operators; one
/// that reads a variable twice (a multiplexer) is tabulated when it reads at most
/// `CellFunction::tableVariables` variables, and evaluated as a formula (x where unsure)
/// beyond that.
struct CellFunction {
    static constexpr std::uint32_t tableVariables = 8;
    enum class Form : std::uint8_t { Formula, Table };

    Form form = Form::Formula;
    std::vector<std::uint32_t> variables;
    std::vector<convert::BooleanFunction::Step> formula; ///< postfix
    std::uint32_t depth = 0;                             ///< of the formula's evaluation stack
    /// Bit r: the value where variable i is bit i of r.
    std::array<std::uint64_t, (1u << tableVariables) / 64> table{};
};

/// A cell compiled from its type text. Its variables: the inputs; with a storage, the state
/// and the inverted state; the outputs; then one more, `unknownVariable()`, that is always x.
struct CompiledCell {
    std::uint32_t inputs = 0, outputs = 0;
    bool storage = false;
    std::uint32_t stateVariable = 0;  ///< with a storage: the state; the inverted one follows
    std::uint32_t outputVariable = 0; ///< the first output
    std::uint32_t unknownVariable = 0;
    /// One per output, then with a storage the next state and the next inverted state, which
    /// the clock step stores.
    std::vector<CellFunction> functions;
};

/// The cell of a type text; nothing when the text is not a cell type, or an output has no
/// function (its outputs are unknown then).
std::optional<CompiledCell> compileCell(std::string_view type);

} // namespace quendral::sim

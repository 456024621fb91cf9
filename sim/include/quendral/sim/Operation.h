#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::sim {

struct CompiledCell;

/// What a gate computes from its input pins, in the order the converter writes them.
enum class OperationKind : std::uint8_t {
    Const0,
    Const1,
    Buf,
    Not,
    And,
    Nand,
    Or,
    Nor,
    Xor,
    Xnor,
    AndNot, ///< A & ~B
    OrNot,  ///< A | ~B
    Mux,    ///< inputs A B S: S ? B : A
    NMux,
    MuxTree,  ///< 2^k data inputs, then k selects (the first select is the lowest bit)
    Aoi3,     ///< ~((A & B) | C)
    Oai3,     ///< ~((A | B) & C)
    Aoi4,     ///< ~((A & B) | (C & D))
    Oai4,     ///< ~((A | B) & (C | D))
    TriState, ///< inputs A E: A where E is 1, unknown otherwise
    Sop,      ///< a cover: rows of 0, 1, - per input, for output 1 (or 0: the complement)
    Lut,      ///< a truth table over the inputs, input i being bit i of the row's number
    Cell,     ///< a library cell from its type text: one function per output (CellFunction.h)
    Storage,  ///< a flip-flop or latch: its output changes only at a clock step
};

/// Which input pins of a flip-flop or latch play which part; -1 where the type has none.
/// The next state, from lowest priority: D; where `enable` is inactive, the state kept; where
/// `load` is active, the loaded data; where `set` is active, 1; where `reset` is active,
/// `resetValue`. A clock-enabled reset (`enableOverReset`) applies the enable last.
struct StorageShape {
    std::int8_t data = 0;
    std::int8_t enable = -1, reset = -1, set = -1, load = -1, loadData = -1;
    bool enableHigh = true, resetHigh = true, setHigh = true, loadHigh = true;
    bool resetValue = false;
    bool enableOverReset = false;
};

/// A gate type as the simulator understands it.
struct Operation {
    OperationKind kind = OperationKind::Buf;
    /// The input pins it needs: an exact count, or a least one (`variadic`).
    std::uint32_t inputs = 1;
    bool variadic = false;
    /// Sop: the rows' planes, one after another, each `inputs` characters; Lut: one character
    /// '0' or '1' per row number, row 0 first.
    std::string table;
    /// Sop: whether the rows give where the output is 0.
    bool complemented = false;
    StorageShape storage;
    /// Cell: its functions, shared by every gate of the type.
    std::shared_ptr<const CompiledCell> cell;
};

/// The operation of a gate type as quendral-convert writes it (letter case ignored for the
/// plain gate names, as the drawing ignores it), or nothing for a type the simulator does not
/// know. The one place where a type text is recognised: further grammars belong here.
std::optional<Operation> operationOf(std::string_view type);

/// Whether a gate with these pin counts can compute `operation`.
bool fitsPins(const Operation &operation, std::size_t inputs, std::size_t outputs) noexcept;

} // namespace quendral::sim

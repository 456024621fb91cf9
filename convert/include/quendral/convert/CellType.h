#pragma once

// The type text of a library cell, as the converter writes it and the simulator reads it back:
//
//   type     = NAME " pins=" [names] ";" [names] {" " param}
//   names    = pin {"," pin}
//   param    = ("ff" | "latch") "=" state "," state       the storage and its two state names
//            | ("ff." | "latch.") attribute "=" value      its Liberty description, see below
//            | "f." output "=" function                    the output's function
//            | "z." output "=" function                    where the output is high-impedance
//
// `pins` lists the inputs, then the outputs, in the cell's declared order; a gate's pins follow
// it. A storage attribute is next_state, clocked_on, clear or preset for `ff`, data_in,
// enable, clear or preset for `latch` (each a function), or clear_preset_var1 and
// clear_preset_var2 (one of L, H, N, T, X). Functions name the pins and the state names (an
// output's name reads what the pin carries, as a pad's inout pin does) and are written without
// spaces: `!` (not), `^` (xor), `&` (and), `|` (or), in that order of binding, parentheses, `0` and
// `1`; equal operators group from the left. A pin or state name is any text without spaces, control
// characters or any of `,;=()!'&*|+^"`, and is neither `0` nor `1`.
//
//   NAND2X1 pins=A,B;Y f.Y=!(A&B)
//   DFFPOSX1 pins=CLK,D;Q ff=DS0000,P0002 ff.next_state=D ff.clocked_on=CLK f.Q=DS0000

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::convert {

/// Text that is not a function or a cell type; what() says why.
class CellTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Which variable of a cell a function reads: an input, or one of the two state names.
using VariableIndex = std::uint32_t;

/// A Boolean function of a cell's variables, in postfix order (evaluated with a stack, so a
/// function nested however deep needs no recursion).
struct BooleanFunction {
    enum class Op : std::uint8_t { Variable, Zero, One, Not, And, Or, Xor };
    struct Step {
        Op op;
        VariableIndex variable = 0; ///< for Op::Variable
        bool operator==(const Step &) const = default;
    };
    std::vector<Step> steps; ///< empty: no function

    bool empty() const noexcept { return steps.empty(); }
    bool evaluate(std::span<const bool> values) const;
    bool operator==(const BooleanFunction &) const = default;
};

/// The variable a name stands for, or nothing when no variable has that name.
using VariableLookup = std::function<std::optional<VariableIndex>(std::string_view)>;

/// Reads a function in Liberty's syntax: `!` and postfix `'`, `&`, `*` and juxtaposition for
/// and, `|` and `+`, `^`, parentheses, `0` and `1`. Throws CellTypeError.
BooleanFunction parseFunction(std::string_view text, const VariableLookup &variableOf);
/// The function in the type text's form (no spaces, parentheses only where binding needs them).
std::string printFunction(const BooleanFunction &function, std::span<const std::string> names);

/// Whether a pin or state name can be written in a type text.
bool isWritableName(std::string_view name);

/// A cell as the type text describes it.
struct CellType {
    enum class Storage : std::uint8_t { None, FlipFlop, Latch };
    /// A storage attribute whose value is a function (next_state, clocked_on, clear, preset,
    /// data_in, enable) or a letter (clear_preset_var1/2).
    struct Attribute {
        std::string name;
        BooleanFunction function;
        std::string letter;
        bool operator==(const Attribute &) const = default;
    };

    std::string name;
    std::vector<std::string> inputs, outputs;
    Storage storage = Storage::None;
    std::string state, stateInverted;
    std::vector<Attribute> attributes;
    std::vector<BooleanFunction> functions;  ///< one per output; empty ones are not written
    std::vector<BooleanFunction> threeState; ///< one per output; empty ones are not written

    /// The names of the variables functions read: the inputs, the two state names (with a
    /// storage), then the outputs.
    std::vector<std::string> variables() const;
    bool operator==(const CellType &) const = default;
};

/// The type text of `cell`. Throws CellTypeError for a name that cannot be written.
std::string printCellType(const CellType &cell);
/// Reads a type text back. Throws CellTypeError naming what is wrong.
CellType parseCellType(std::string_view text);

} // namespace quendral::convert

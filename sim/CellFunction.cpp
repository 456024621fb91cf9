/*
 * Turns the textual description of a cell type into functions over numbered variables. compileCell
 * parses the text and gives it to CellCompiler, which builds one postfix formula per output and,
 * for a cell with storage, two more for the next state and its inverse. Each formula passes
 * through finished, which renumbers its variables, measures the stack it needs and may replace
 * evaluation by a truth table. What the description leaves undefined reads a special unknown
 * variable.
 */
#include <quendral/sim/CellFunction.h>

#include <algorithm>
#include <span>
#include <unordered_map>
#include <utility>

namespace quendral::sim {

namespace {

using convert::BooleanFunction;
using convert::CellType;
using Op = BooleanFunction::Op;
using Formula = std::vector<BooleanFunction::Step>;

Formula variable(std::uint32_t index) {
    return {{Op::Variable, index}};
}
Formula constant(bool value) {
    return {{value ? Op::One : Op::Zero, 0}};
}
Formula negated(Formula a) {
    a.push_back({Op::Not, 0});
    return a;
}
/// Postfix formulas combine by writing one after the other, then the operator.
Formula combined(Op op, Formula a, const Formula &b) {
    // With a = x and b = y, And gives x y And: the operator finds both operands on the stack.
    a.insert(a.end(), b.begin(), b.end());
    a.push_back({op, 0});
    return a;
}
Formula both(Formula a, const Formula &b) {
    return combined(Op::And, std::move(a), b);
}
Formula either(Formula a, const Formula &b) {
    return combined(Op::Or, std::move(a), b);
}
/// select ? high : low
Formula chosen(const Formula &select, Formula low, const Formula &high) {
    // select goes in twice, so a select that reads a variable makes finished consider a table.
    return either(both(negated(select), low), both(select, high));
}

/// What a cell's formulas are built from: its functions, and the unknown for what it lacks.
class CellCompiler {
public:
    explicit CellCompiler(const CellType &type) : type_(type) {
        cell_.inputs = static_cast<std::uint32_t>(type.inputs.size());
        cell_.outputs = static_cast<std::uint32_t>(type.outputs.size());
        cell_.storage = type.storage != CellType::Storage::None;
        // Variables are numbered inputs first, then state and inverted state if there is storage,
        // then outputs, then the unknown. Two inputs, one output and storage give inputs 0 and 1,
        // state 2, inverted state 3, output 4 and unknown 5; without storage the output is 2 and
        // the unknown 3.
        cell_.stateVariable = cell_.inputs;
        cell_.outputVariable = cell_.inputs + (cell_.storage ? 2 : 0);
        cell_.unknownVariable = cell_.outputVariable + cell_.outputs;
    }

    std::optional<CompiledCell> compile() {
        for (std::uint32_t o = 0; o < cell_.outputs; ++o) {
            // One output without a function rejects the whole cell, since functions must hold an
            // entry for each output at its own index.
            if (o >= type_.functions.size() || type_.functions[o].empty())
                return std::nullopt;
            Formula output = type_.functions[o].steps;
            // While the three-state condition is true the output reads as unknown, otherwise as
            // its ordinary function.
            if (o < type_.threeState.size() && !type_.threeState[o].empty())
                output = chosen(type_.threeState[o].steps, std::move(output), unknown());
            cell_.functions.push_back(finished(output));
        }
        if (cell_.storage) {
            // The state functions follow the outputs, so they sit at indices outputs and outputs +
            // 1.
            cell_.functions.push_back(finished(nextState(false)));
            cell_.functions.push_back(finished(nextState(true)));
        }
        // Moves the result out, so a compiler object serves for one call.
        return std::move(cell_);
    }

private:
    Formula unknown() const { return variable(cell_.unknownVariable); }
    Formula state(bool inverted) const {
        return variable(cell_.stateVariable + (inverted ? 1 : 0));
    }

    const CellType::Attribute *attribute(std::string_view name) const {
        const auto found = std::find_if(type_.attributes.begin(), type_.attributes.end(),
                                        [&](const auto &a) { return a.name == name; });
        return found == type_.attributes.end() ? nullptr : &*found;
    }
    std::optional<Formula> function(std::string_view name) const {
        const CellType::Attribute *a = attribute(name);
        // An attribute without a formula counts as absent, which lets nextState test for both
        // cases at once.
        if (!a || a->function.empty())
            return std::nullopt;
        return a->function.steps;
    }
    /// The state where clear and preset are both active, by clear_preset_var1 (or var2).
    Formula bothActive(bool inverted) const {
        // L and H force 0 and 1, N keeps the stored value and T inverts it; a missing attribute or
        // another letter gives unknown.
        const CellType::Attribute *a =
            attribute(inverted ? "clear_preset_var2" : "clear_preset_var1");
        const std::string letter = a ? a->letter : "X";
        if (letter == "L" || letter == "H")
            return constant(letter == "H");
        if (letter == "N")
            return state(inverted);
        if (letter == "T")
            return negated(state(inverted));
        return unknown();
    }

    /// The state (or inverted state) the clock step stores: the flip-flop's next_state or the
    /// latch's data where enabled, then clear and preset over it.
    Formula nextState(bool inverted) const {
        // Stays unknown when the flip-flop has no next_state, or the latch lacks enable or
        // data_in.
        Formula next = unknown();
        if (type_.storage == CellType::Storage::FlipFlop) {
            if (const auto f = function("next_state"))
                next = inverted ? negated(*f) : *f;
        } else if (const auto enable = function("enable"), data = function("data_in");
                   enable && data) {
            // A disabled latch keeps its own value, read from the variable of the same polarity.
            next = chosen(*enable, state(inverted), inverted ? negated(*data) : *data);
        }
        const auto clear = function("clear"), preset = function("preset");
        // The inverted state is cleared to 1 and preset to 0.
        const auto &[toZero, toOne] =
            inverted ? std::pair(preset, clear) : std::pair(clear, preset);
        // With both active the first half yields bothActive and the second is 0. With toZero alone
        // both halves are 0; with toOne alone the result is 1; with neither it is next.
        if (toZero && toOne)
            return either(both(both(*toZero, *toOne), bothActive(inverted)),
                          both(negated(*toZero), either(*toOne, next)));
        if (toZero)
            return both(negated(*toZero), next);
        if (toOne)
            return either(*toOne, next);
        return next;
    }

    /// The formula over the variables it reads, numbered in order of first use; tabulated
    /// when it reads one twice and is small enough.
    static CellFunction finished(Formula formula) {
        CellFunction f;
        std::unordered_map<std::uint32_t, std::uint32_t> position;
        bool readOnce = true;
        std::uint32_t depth = 0;
        for (auto &step : formula) {
            if (step.op == Op::Variable) {
                // Reads of variables 7, 3, 7 become positions 0, 1, 0 with variables = {7, 3}; the
                // repeated 7 clears readOnce.
                const auto [entry, added] =
                    position.emplace(step.variable, static_cast<std::uint32_t>(f.variables.size()));
                if (added)
                    f.variables.push_back(step.variable);
                readOnce = readOnce && added;
                step.variable = entry->second;
            }
            // Operands push one value, Not replaces the top, and a binary operator turns two into
            // one. For x y And the depth runs 1, 2, 1, so f.depth is 2.
            depth = step.op == Op::Variable || step.op == Op::Zero || step.op == Op::One ? depth + 1
                    : step.op == Op::Not                                                 ? depth
                                         : depth - 1;
            f.depth = std::max(f.depth, depth);
        }
        f.formula = std::move(formula);
        // The size test also keeps tabulate within its values array.
        if (!readOnce && f.variables.size() <= CellFunction::tableVariables)
            tabulate(f);
        return f;
    }

    static void tabulate(CellFunction &f) {
        f.form = CellFunction::Form::Table;
        const BooleanFunction function{f.formula};
        std::array<bool, CellFunction::tableVariables> values{};
        const std::span<const bool> read(values.data(), f.variables.size());
        for (std::uint32_t row = 0; row < (1u << f.variables.size()); ++row) {
            // Bit i of the row number is the value of variables[i]. For x And y only row 3 is
            // true, which sets bit 3 of table[0].
            for (std::size_t i = 0; i < f.variables.size(); ++i)
                values[i] = (row >> i & 1) != 0;
            if (function.evaluate(read))
                f.table[row / 64] |= std::uint64_t{1} << (row % 64);
        }
    }

    const CellType &type_;
    CompiledCell cell_;
};

} // namespace

std::optional<CompiledCell> compileCell(std::string_view type) {
    try {
        const CellType cell = convert::parseCellType(type);
        return CellCompiler(cell).compile();
    } catch (const convert::CellTypeError &) {
        return std::nullopt;
    }
}

} // namespace quendral::sim

/*
 * Turns the type text of a gate into an Operation, the description that the compiler and the
 * evaluation work from. operationOf() picks a parser by the form of the text: covers, lookup
 * tables, library cells, plain gate names and storage cells. A parser that does not accept the
 * text returns an empty optional, so malformed types are reported as unknown rather than guessed.
 * Parsing looks at the text alone; whether a gate's pins suit the result is a separate question
 * that fitsPins() answers, and it has to be asked before the operation is evaluated.
 */
#include <quendral/sim/Operation.h>

#include <quendral/sim/CellFunction.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <map>
#include <utility>

namespace quendral::sim {

namespace {

std::string upperCase(std::string_view text) {
    std::string upper(text);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

Operation fixed(OperationKind kind, std::uint32_t inputs) {
    Operation operation;
    operation.kind = kind;
    operation.inputs = inputs;
    return operation;
}

Operation variadic(OperationKind kind) {
    // The count of 1 is the least number of inputs, not an exact one; fitsPins() accepts more when
    // variadic is set.
    Operation operation = fixed(kind, 1);
    operation.variadic = true;
    return operation;
}

/// Plain names and Yosys's combinational gate cells.
std::optional<Operation> plainGate(std::string_view type) {
    using K = OperationKind;
    // The transparent comparison allows lookups with other string types, and the table is built
    // once, on first use.
    static const std::map<std::string, Operation, std::less<>> gates = {
        {"AND", variadic(K::And)},           {"OR", variadic(K::Or)},
        {"NAND", variadic(K::Nand)},         {"NOR", variadic(K::Nor)},
        {"XOR", variadic(K::Xor)},           {"XNOR", variadic(K::Xnor)},
        {"NOT", fixed(K::Not, 1)},           {"INV", fixed(K::Not, 1)},
        {"BUF", fixed(K::Buf, 1)},           {"BUFF", fixed(K::Buf, 1)},
        {"CONST0", fixed(K::Const0, 0)},     {"CONST1", fixed(K::Const1, 0)},
        {"$_BUF_", fixed(K::Buf, 1)},        {"$_NOT_", fixed(K::Not, 1)},
        {"$_AND_", fixed(K::And, 2)},        {"$_NAND_", fixed(K::Nand, 2)},
        {"$_OR_", fixed(K::Or, 2)},          {"$_NOR_", fixed(K::Nor, 2)},
        {"$_XOR_", fixed(K::Xor, 2)},        {"$_XNOR_", fixed(K::Xnor, 2)},
        {"$_ANDNOT_", fixed(K::AndNot, 2)},  {"$_ORNOT_", fixed(K::OrNot, 2)},
        {"$_MUX_", fixed(K::Mux, 3)},        {"$_NMUX_", fixed(K::NMux, 3)},
        {"$_MUX4_", fixed(K::MuxTree, 6)},   {"$_MUX8_", fixed(K::MuxTree, 11)},
        {"$_MUX16_", fixed(K::MuxTree, 20)}, {"$_AOI3_", fixed(K::Aoi3, 3)},
        {"$_OAI3_", fixed(K::Oai3, 3)},      {"$_AOI4_", fixed(K::Aoi4, 4)},
        {"$_OAI4_", fixed(K::Oai4, 4)},      {"$_TBUF_", fixed(K::TriState, 2)},
    };
    // The longest name, $_ANDNOT_, has 9 characters, so longer texts are refused before the
    // upper-case copy is made. A longer name added to the table needs a higher limit.
    if (type.size() > 9)
        return std::nullopt;
    const auto found = gates.find(upperCase(type));
    if (found == gates.end())
        return std::nullopt;
    return found->second;
}

/// `SOP` and its rows, `PLANE OUT` joined by ';', as BLIF covers give them: every row of one
/// width over 0, 1, -, all for output 1 or all for output 0.
std::optional<Operation> sopGate(std::string_view rows) {
    Operation operation;
    operation.kind = OperationKind::Sop;
    std::optional<char> output;
    std::optional<std::size_t> width;
    while (!rows.empty()) {
        // The last row has no ';' after it, so the end is capped at the size, and so is the
        // removal below.
        const std::size_t end = std::min(rows.find(';'), rows.size());
        const std::string_view row = rows.substr(0, end);
        rows.remove_prefix(std::min(end + 1, rows.size()));
        const std::size_t space = row.find(' ');
        // Exactly one character must follow the space. A row of a space and an output has width 0
        // and is accepted: it is a constant.
        if (space == std::string_view::npos || space + 2 != row.size())
            return std::nullopt;
        const std::string_view plane = row.substr(0, space);
        const char out = row.back();
        if (plane.find_first_not_of("01-") != std::string_view::npos || (out != '0' && out != '1'))
            return std::nullopt;
        if ((width && *width != plane.size()) || (output && *output != out))
            return std::nullopt;
        width = plane.size();
        output = out;
        // Rows are joined without separators, so they can be split again only because they share
        // one width: 1-0 1;011 1 gives the table 1-0011 with 3 inputs.
        operation.table.append(plane);
    }
    if (!width)
        return std::nullopt;
    operation.inputs = static_cast<std::uint32_t>(*width);
    // Rows for output 0 describe where the function is 0, so the evaluated sum has to be inverted.
    operation.complemented = *output == '0';
    return operation;
}

/// `LUT` and its bits, the output for the highest row number first, 2^k of them.
std::optional<Operation> lutGate(std::string_view bits) {
    // The empty text is refused first because the power-of-two test would let a size of 0 pass.
    // The limit of 2^20 bits allows 20 inputs.
    if (bits.empty() || bits.find_first_not_of("01") != std::string_view::npos ||
        (bits.size() & (bits.size() - 1)) != 0 || bits.size() > (std::size_t{1} << 20))
        return std::nullopt;
    Operation operation;
    operation.kind = OperationKind::Lut;
    operation.inputs = static_cast<std::uint32_t>(std::countr_zero(bits.size()));
    // Reversed so that position r holds the output for row r: 1000 becomes 0001, which is 1 in row
    // 3 alone, a two-input AND.
    operation.table.assign(bits.rbegin(), bits.rend());
    return operation;
}

bool active(char polarity) {
    return polarity == 'P';
}

/// Yosys's storage cells `$_FAMILY_CODE_`: CODE's letters give the clock's polarity (ignored:
/// there is one implicit clock), then the reset's, set's, load's or enable's polarity (P, N)
/// and reset values (0, 1), in the order Yosys names them; pins as quendral-convert orders them.
std::optional<Operation> yosysStorage(std::string_view type) {
    if (type.size() < 5 || !type.starts_with("$_") || !type.ends_with("_"))
        return std::nullopt;
    // Takes off the leading $_ and the closing _, so $_SDFFCE_PN0P_ splits at the last underscore
    // into the family SDFFCE and the code PN0P.
    const std::string_view inner = type.substr(2, type.size() - 3);
    const std::size_t split = inner.rfind('_');
    if (split == std::string_view::npos)
        return std::nullopt;
    const std::string_view family = inner.substr(0, split), code = inner.substr(split + 1);
    if (code.empty() || code.find_first_not_of("PN01") != std::string_view::npos)
        return std::nullopt;
    // A 0 or 1 is a reset value and may stand only third, and only in families that have one;
    // there a P or N is refused. The branches below can then read code[2] without checking it.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const bool valueLetter = code[i] == '0' || code[i] == '1';
        const bool valueAllowed =
            i == 2 && (family == "DFF" || family == "DFFE" || family == "SDFF" ||
                       family == "SDFFE" || family == "SDFFCE" || family == "DLATCH");
        if (valueLetter != valueAllowed)
            return std::nullopt;
    }
    Operation operation;
    operation.kind = OperationKind::Storage;
    StorageShape &s = operation.storage;
    // The count includes the clock pin, although no field of the shape refers to it, because
    // fitsPins() compares it with the gate's actual inputs.
    const auto pins = [&](std::uint32_t count) { operation.inputs = count; };
    const std::size_t n = code.size();
    if (family == "DFF" && n == 1) { // D C
        pins(2);
    } else if ((family == "DFF" || family == "SDFF") && n == 3) { // D C R
        pins(3);
        // For $_DFF_PN0_ this gives a reset on pin 2, active low, that loads 0. The data pin keeps
        // the shape's default where it comes first.
        s.reset = 2, s.resetHigh = active(code[1]), s.resetValue = code[2] == '1';
    } else if (family == "DFFE" && n == 2) { // D C E
        pins(3);
        s.enable = 2, s.enableHigh = active(code[1]);
    } else if ((family == "DFFE" || family == "SDFFE" || family == "SDFFCE") && n == 4) {
        pins(4); // D C R E
        s.reset = 2, s.resetHigh = active(code[1]), s.resetValue = code[2] == '1';
        s.enable = 3, s.enableHigh = active(code[3]);
        // With this set, a disabled enable holds the state even while the reset is active.
        s.enableOverReset = family == "SDFFCE";
    } else if (family == "DFFSR" && n == 3) { // C S R D
        pins(4);
        s.data = 3, s.set = 1, s.setHigh = active(code[1]), s.reset = 2;
        s.resetHigh = active(code[2]);
    } else if (family == "DFFSRE" && n == 4) { // C S R E D
        pins(5);
        s.data = 4, s.set = 1, s.setHigh = active(code[1]), s.reset = 2;
        s.resetHigh = active(code[2]), s.enable = 3, s.enableHigh = active(code[3]);
    } else if (family == "ALDFF" && n == 2) { // D C L AD
        pins(4);
        s.load = 2, s.loadHigh = active(code[1]), s.loadData = 3;
    } else if (family == "ALDFFE" && n == 3) { // D C L AD E
        pins(5);
        s.load = 2, s.loadHigh = active(code[1]), s.loadData = 3;
        s.enable = 4, s.enableHigh = active(code[2]);
    } else if (family == "DLATCH" && n == 1) { // E D
        pins(2);
        // A latch has no clock letter, so its enable takes the first one. It is kept like a
        // flip-flop with an enable and takes new data when the simulator's clock runs.
        s.data = 1, s.enable = 0, s.enableHigh = active(code[0]);
    } else if (family == "DLATCH" && n == 3) { // E R D
        pins(3);
        s.data = 2, s.enable = 0, s.enableHigh = active(code[0]);
        s.reset = 1, s.resetHigh = active(code[1]), s.resetValue = code[2] == '1';
    } else if (family == "DLATCHSR" && n == 3) { // E S R D
        pins(4);
        s.data = 3, s.enable = 0, s.enableHigh = active(code[0]);
        s.set = 1, s.setHigh = active(code[1]), s.reset = 2, s.resetHigh = active(code[2]);
    } else if (family == "SR" && n == 2) { // S R: set and reset only; otherwise keeps
        pins(2);
        // Without a data pin the next state starts from the present one, which set and reset then
        // override.
        s.data = -1, s.set = 0, s.setHigh = active(code[0]), s.reset = 1;
        s.resetHigh = active(code[1]);
    } else {
        return std::nullopt;
    }
    return operation;
}

std::optional<Operation> storageGate(std::string_view type) {
    if (upperCase(type) == "DFF" || type == "$_FF_") { // bench's DFF and Yosys's $_FF_: D
        Operation operation;
        operation.kind = OperationKind::Storage;
        return operation;
    }
    return yosysStorage(type);
}

/// A library cell's type text, `NAME pins=...` (quendral/convert/CellType.h).
std::optional<Operation> cellGate(std::string_view type) {
    auto cell = compileCell(type);
    if (!cell)
        return std::nullopt;
    Operation operation;
    operation.kind = OperationKind::Cell;
    operation.inputs = cell->inputs;
    // Shared, so that copies of the operation refer to the same compiled cell and its address can
    // identify the type. The input count is read before the move.
    operation.cell = std::make_shared<const CompiledCell>(std::move(*cell));
    return operation;
}

} // namespace

// The forms with a distinctive prefix or a pin list are tested before the plain names, so a
// library cell named like a gate is still read as a cell.
std::optional<Operation> operationOf(std::string_view type) {
    if (type.starts_with("SOP "))
        return sopGate(type.substr(4));
    if (type.starts_with("LUT "))
        return lutGate(type.substr(4));
    if (type.find(" pins=") != std::string_view::npos)
        return cellGate(type);
    if (auto gate = plainGate(type))
        return gate;
    return storageGate(type);
}

// The compiler relies on a true result to take the single output and to index inputs without
// further checks.
bool fitsPins(const Operation &operation, std::size_t inputs, std::size_t outputs) noexcept {
    if (operation.kind == OperationKind::Cell)
        return inputs == operation.cell->inputs && outputs == operation.cell->outputs;
    if (outputs != 1)
        return false;
    return operation.variadic ? inputs >= 1 : inputs == operation.inputs;
}

} // namespace quendral::sim

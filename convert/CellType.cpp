/*
 * Turns a cell type into one line of text and back, and Boolean function text into postfix steps
 * that can be evaluated or printed again. parseCellType runs CellTypeParser, which takes the pins
 * first, then the storage, then the remaining words, and hands function text to parseFunction;
 * printCellType and printFunction go the other way. Both directions rest on CellType::variables():
 * a step holds a position in that list, so parsing, printing and evaluation must agree on its
 * order. Bad text and unwritable names end in a CellTypeError.
 */
#include <quendral/convert/CellType.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace quendral::convert {
namespace {

using Op = BooleanFunction::Op;

// The double quote has no meaning as an operator here. Listing it keeps it out of names, so a
// quote inside a function ends in an error.
constexpr std::string_view operatorCharacters = "()!'&*|+^\"";
constexpr std::string_view spaceCharacters = " \t\r\n";
constexpr std::string_view letters = "LHNTX";
constexpr std::array<std::string_view, 6> flipFlopAttributes = {
    "next_state", "clocked_on", "clear", "preset", "clear_preset_var1", "clear_preset_var2"};
constexpr std::array<std::string_view, 6> latchAttributes = {
    "data_in", "enable", "clear", "preset", "clear_preset_var1", "clear_preset_var2"};

/// How tightly an operator binds; operands bind tightest.
int precedence(Op op) {
    // Xor ranks above And, so "a&b^c" becomes the steps a b c Xor And. The parser and
    // printFunction share these ranks; a change here alters what existing text means.
    switch (op) {
    case Op::Or:
        return 1;
    case Op::And:
        return 2;
    case Op::Xor:
        return 3;
    case Op::Not:
        return 4;
    default:
        return 5;
    }
}

// Both spellings of And and Or map to one Op, so printing a parsed "a*b" gives "a&b".
std::optional<Op> binaryOperator(char c) {
    switch (c) {
    case '&':
    case '*':
        return Op::And;
    case '|':
    case '+':
        return Op::Or;
    case '^':
        return Op::Xor;
    default:
        return std::nullopt;
    }
}

// The unsigned cast matters where char is signed: bytes from 0x80 up would compare as negative and
// be refused, while here they count as name characters. Comma, semicolon and equals sign are
// refused because they separate the fields of a cell type.
bool isNameCharacter(char c) {
    return static_cast<unsigned char>(c) > 0x20 && c != 0x7F &&
           operatorCharacters.find(c) == std::string_view::npos && c != ',' && c != ';' && c != '=';
}

/// Shunting-yard over a Liberty function: operators wait on a stack until one that binds less
/// tightly (or a closing parenthesis) comes.
class FunctionParser {
public:
    // Only a view and a reference are kept, so the text and the lookup must outlive the parser.
    FunctionParser(std::string_view text, const VariableLookup &variableOf)
        : text_(text), variableOf_(variableOf) {}

    // Two states alternate: either an operand must come next, or one has just ended and an
    // operator, a closing parenthesis or a postfix quote may follow. Empty text fails because the
    // first state is still waiting. For "a|b&c" the steps come out as a b c And Or. The result is
    // moved out, so a parser serves for one call.
    BooleanFunction parse() {
        while (skipSpace()) {
            const char c = text_[at_];
            if (expectOperand_)
                operand(c);
            else
                afterOperand(c);
        }
        if (expectOperand_)
            throw CellTypeError("function '" + std::string(text_) +
                                "' ends where an operand is expected");
        // What is left are operators whose right operand is now complete; popping from the back
        // emits the tightest first. A parenthesis found here never met its partner.
        while (!pending_.empty()) {
            if (pending_.back() == openParenthesis)
                throw CellTypeError("function '" + std::string(text_) + "' has an unclosed '('");
            popOperator();
        }
        return std::move(result_);
    }

private:
    // Shares the stack with Op values cast to int, so no operator may have the value -1. It must
    // be tested for before an entry is cast back to Op.
    static constexpr int openParenthesis = -1;
    std::string_view text_;
    const VariableLookup &variableOf_;
    std::size_t at_ = 0;
    bool expectOperand_ = true;
    std::vector<int> pending_; // operators (as Op) and open parentheses
    BooleanFunction result_;

    bool skipSpace() {
        // The search gives npos when only blanks remain; the minimum turns that into the text
        // size, so at_ never passes the end.
        at_ = std::min(text_.find_first_not_of(spaceCharacters, at_), text_.size());
        return at_ < text_.size();
    }

    void emit(Op op, VariableIndex variable = 0) { result_.steps.push_back({op, variable}); }

    void popOperator() {
        emit(static_cast<Op>(pending_.back()));
        pending_.pop_back();
    }

    void operand(char c) {
        if (c == '!') {
            // A prefix operator pushes without popping, since its operand is still to come.
            // expectOperand_ stays true, which lets "!!a" and "!(a|b)" through.
            pending_.push_back(static_cast<int>(Op::Not));
            ++at_;
        } else if (c == '(') {
            pending_.push_back(openParenthesis);
            ++at_;
        } else if (isNameCharacter(c)) {
            name();
        } else {
            throw CellTypeError("function '" + std::string(text_) + "' has '" + std::string(1, c) +
                                "' where an operand is expected");
        }
    }

    void name() {
        const std::size_t begin = at_;
        while (at_ < text_.size() && isNameCharacter(text_[at_]))
            ++at_;
        const std::string_view word = text_.substr(begin, at_ - begin);
        expectOperand_ = false;
        // The whole word is compared, so "1" is a constant but "10" goes to the lookup as a name.
        if (word == "0" || word == "1") {
            emit(word == "1" ? Op::One : Op::Zero);
            return;
        }
        const auto variable = variableOf_(word);
        if (!variable)
            throw CellTypeError("function '" + std::string(text_) + "' reads '" +
                                std::string(word) + "', which is no input or state of the cell");
        emit(Op::Variable, *variable);
    }

    void afterOperand(char c) {
        if (c == '\'') {
            // The postfix form is emitted at once, as the steps of its operand are already
            // complete. In "a&b'" only b is inverted: a b Not And. After "(a|b)'" the whole group
            // is inverted.
            emit(Op::Not);
            ++at_;
        } else if (c == ')') {
            // Everything opened inside the group is finished first, then the parenthesis itself is
            // dropped. expectOperand_ remains false, so the group counts as an operand that has
            // just ended.
            while (!pending_.empty() && pending_.back() != openParenthesis)
                popOperator();
            if (pending_.empty())
                throw CellTypeError("function '" + std::string(text_) + "' has an unmatched ')'");
            pending_.pop_back();
            ++at_;
        } else if (const auto op = binaryOperator(c)) {
            binary(*op);
            ++at_;
        } else {
            // at_ stays put, so the same character is read again as the start of an operand: "a b"
            // and "a !b" become And. A character that cannot start one, such as '=', is then
            // reported by operand().
            binary(Op::And); // juxtaposition: the next operand starts here
        }
    }

    void binary(Op op) {
        // Popping on equal precedence makes operators group to the left: "a&b&c" gives a b And c
        // And. A waiting Not always goes first, so "!a&b" inverts a alone. An open parenthesis
        // stops the loop, because operators outside the group must wait.
        while (!pending_.empty() && pending_.back() != openParenthesis &&
               precedence(static_cast<Op>(pending_.back())) >= precedence(op))
            popOperator();
        pending_.push_back(static_cast<int>(op));
        expectOperand_ = true;
    }
};

// Meant for the three binary operators; whatever is neither And nor Or comes out as '^'.
char operatorSign(Op op) {
    return op == Op::And ? '&' : op == Op::Or ? '|' : '^';
}

// Empty text gives no parts, so a cell may have no inputs or no outputs. Otherwise empty parts are
// kept: "a,,b" gives "a", "" and "b", and "a," ends with "". Callers can thus reject stray
// separators. The parts are views into the text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    if (text.empty())
        return parts;
    for (std::size_t at = 0;;) {
        const auto end = std::min(text.find(separator, at), text.size());
        parts.push_back(text.substr(at, end - at));
        if (end == text.size())
            return parts;
        at = end + 1;
    }
}

void appendNames(std::string &text, const std::vector<std::string> &names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!isWritableName(names[i]))
            throw CellTypeError("the name '" + names[i] + "' cannot be written in a cell type");
        text += (i > 0 ? "," : "") + names[i];
    }
}

bool isAttributeOf(CellType::Storage storage, std::string_view name) {
    const auto &names =
        storage == CellType::Storage::FlipFlop ? flipFlopAttributes : latchAttributes;
    return std::find(names.begin(), names.end(), name) != names.end();
}

// These attributes hold a single letter instead of a function, so printing and parsing both branch
// on this test.
bool isLetterAttribute(std::string_view name) {
    return name.starts_with("clear_preset_var");
}

} // namespace

// Runs the steps on a stack of values. The values must follow the order the variable indexes were
// made for, and the steps must be well-formed postfix, as parseFunction builds them. For a b Not
// And with true, false the stack goes [1], [1 0], [1 1], [1]. A function without steps is false.
bool BooleanFunction::evaluate(std::span<const bool> values) const {
    std::vector<bool> stack;
    for (const Step &step : steps) {
        if (step.op == Op::Variable || step.op == Op::Zero || step.op == Op::One) {
            stack.push_back(step.op == Op::Variable ? values[step.variable] : step.op == Op::One);
            continue;
        }
        const bool right = stack.back();
        if (step.op == Op::Not) {
            stack.back() = !right;
            continue;
        }
        stack.pop_back();
        const bool left = stack.back();
        stack.back() = step.op == Op::And  ? left && right
                       : step.op == Op::Or ? left || right
                                           : left != right;
    }
    return !stack.empty() && stack.back();
}

BooleanFunction parseFunction(std::string_view text, const VariableLookup &variableOf) {
    return FunctionParser(text, variableOf).parse();
}

// Rebuilds infix text by keeping, for each value on the stack, its text and the precedence of its
// outermost operator. Parentheses are added only where the parser would otherwise group
// differently, and no blanks are written, so the result fits in one word of a cell type.
std::string printFunction(const BooleanFunction &function, std::span<const std::string> names) {
    struct Part {
        std::string text;
        int precedence;
    };
    std::vector<Part> stack;
    const auto malformed = [] { return CellTypeError("a malformed function"); };
    for (const auto &step : function.steps) {
        if (step.op == Op::Variable) {
            if (step.variable >= names.size())
                throw malformed();
            stack.push_back({names[step.variable], 5});
        } else if (step.op == Op::Zero || step.op == Op::One) {
            stack.push_back({step.op == Op::One ? "1" : "0", 5});
        } else if (step.op == Op::Not) {
            if (stack.empty())
                throw malformed();
            Part &child = stack.back();
            // Names, constants and another Not need no parentheses, but a|b does: a b Or Not
            // prints as "!(a|b)".
            child.text = child.precedence >= 4 ? "!" + child.text : "!(" + child.text + ")";
            child.precedence = 4;
        } else {
            if (stack.size() < 2)
                throw malformed();
            Part right = std::move(stack.back());
            stack.pop_back();
            Part &left = stack.back();
            const int own = precedence(step.op);
            // The left side needs parentheses only if it binds less tightly: "(a|b)&c", but
            // "a&b&c" for a tree that already groups to the left.
            if (left.precedence < own)
                left.text = "(" + left.text + ")";
            left.text += operatorSign(step.op);
            // Equal precedence also gets parentheses on the right, because the parser groups to
            // the left. The steps a b c And And print as "a&(b&c)" and read back as the same
            // steps.
            left.text += right.precedence <= own ? "(" + right.text + ")" : right.text;
            left.precedence = own;
        }
    }
    // Steps must leave exactly one value. The exception is a function with no steps, which prints
    // as empty text.
    if (stack.size() != 1 && !function.steps.empty())
        throw malformed();
    return stack.empty() ? std::string() : std::move(stack.back().text);
}

bool isWritableName(std::string_view name) {
    // The words "0" and "1" are refused as names since a function would read them as constants.
    return !name.empty() && name != "0" && name != "1" &&
           std::all_of(name.begin(), name.end(), isNameCharacter);
}

std::vector<std::string> CellType::variables() const {
    // The order defines the variable indexes: inputs, the two state names if there is storage,
    // then outputs. With inputs D and C and states P and N, the output Q has index 4. Reordering
    // would make existing functions read other variables.
    std::vector<std::string> names = inputs;
    if (storage != Storage::None) {
        names.push_back(state);
        names.push_back(stateInverted);
    }
    names.insert(names.end(), outputs.begin(), outputs.end());
    return names;
}

std::string printCellType(const CellType &cell) {
    // Blanks separate the words of the text, so one inside the name would shift everything after
    // it.
    if (cell.name.empty() || cell.name.find_first_of(" \t\r\n") != std::string::npos)
        throw CellTypeError("the cell name '" + cell.name + "' cannot be written in a cell type");
    std::string text = cell.name + " pins=";
    appendNames(text, cell.inputs);
    text += ';';
    appendNames(text, cell.outputs);
    const auto names = cell.variables();
    if (cell.storage != CellType::Storage::None) {
        const std::string kind = cell.storage == CellType::Storage::FlipFlop ? "ff" : "latch";
        text += " " + kind + "=";
        appendNames(text, {cell.state, cell.stateInverted});
        for (const auto &attribute : cell.attributes)
            text += " " + kind + "." + attribute.name + "=" +
                    (isLetterAttribute(attribute.name) ? attribute.letter
                                                       : printFunction(attribute.function, names));
    }
    // Outputs without a function are left out, and the function lists may be shorter than the list
    // of outputs.
    for (std::size_t o = 0; o < cell.outputs.size(); ++o) {
        if (o < cell.functions.size() && !cell.functions[o].empty())
            text += " f." + cell.outputs[o] + "=" + printFunction(cell.functions[o], names);
        if (o < cell.threeState.size() && !cell.threeState[o].empty())
            text += " z." + cell.outputs[o] + "=" + printFunction(cell.threeState[o], names);
    }
    return text;
}

namespace {

// Builds one CellType from its line of text. Error messages quote the whole line, including those
// that come from a function inside it.
class CellTypeParser {
public:
    explicit CellTypeParser(std::string_view text) : text_(text) {}

    CellType parse() {
        const auto words = split(text_, ' ');
        if (words.size() < 2 || words[0].empty() || !words[1].starts_with("pins="))
            fail("expected 'NAME pins=INPUTS;OUTPUTS'");
        cell_.name = words[0];
        pins(words[1].substr(5));
        // The storage first: functions may read its state names.
        for (std::size_t i = 2; i < words.size(); ++i)
            if (words[i].starts_with("ff=") || words[i].starts_with("latch="))
                storage(words[i]);
        // One index over inputs, states and outputs catches a name repeated within a list or
        // across lists. It must be complete before parameter() parses functions, which look names
        // up in it.
        const auto names = cell_.variables();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!index_.emplace(names[i], static_cast<VariableIndex>(i)).second)
                fail("the name '" + names[i] + "' is used twice");
        // Gives each output a slot in both lists, so outputFunction() can assign by position.
        // Slots that are not given stay empty.
        cell_.functions.resize(cell_.outputs.size());
        cell_.threeState.resize(cell_.outputs.size());
        for (std::size_t i = 2; i < words.size(); ++i)
            if (!words[i].starts_with("ff=") && !words[i].starts_with("latch="))
                parameter(words[i]);
        return std::move(cell_);
    }

private:
    std::string_view text_;
    CellType cell_;
    std::unordered_map<std::string, VariableIndex> index_;
    std::unordered_set<std::string> given_;

    [[noreturn]] void fail(const std::string &reason) const {
        throw CellTypeError("cell type '" + std::string(text_) + "': " + reason);
    }

    std::vector<std::string> names(std::string_view list) const {
        std::vector<std::string> result;
        // An empty part from a doubled or trailing comma fails the name test.
        for (const auto name : split(list, ',')) {
            if (!isWritableName(name))
                fail("'" + std::string(name) + "' is not a pin name");
            result.emplace_back(name);
        }
        return result;
    }

    void pins(std::string_view list) {
        // Splits at the first semicolon. A second one lands in the output list and is refused
        // there, as no name may contain it.
        const auto semicolon = list.find(';');
        if (semicolon == std::string_view::npos)
            fail("pins= needs ';' between the inputs and the outputs");
        cell_.inputs = names(list.substr(0, semicolon));
        cell_.outputs = names(list.substr(semicolon + 1));
    }

    void storage(std::string_view word) {
        if (cell_.storage != CellType::Storage::None)
            fail("a second storage '" + std::string(word) + "'");
        const bool flipFlop = word.starts_with("ff=");
        cell_.storage = flipFlop ? CellType::Storage::FlipFlop : CellType::Storage::Latch;
        // 3 and 6 are the lengths of "ff=" and "latch=".
        const auto states = names(word.substr(flipFlop ? 3 : 6));
        if (states.size() != 2)
            fail("'" + std::string(word) + "' needs two state names");
        cell_.state = states[0];
        cell_.stateInverted = states[1];
    }

    BooleanFunction function(std::string_view text) const {
        try {
            return parseFunction(text, [&](std::string_view name) -> std::optional<VariableIndex> {
                const auto found = index_.find(std::string(name));
                return found == index_.end() ? std::nullopt : std::optional(found->second);
            });
        } catch (const CellTypeError &error) {
            // Throws again with the cell type's text in front, so the message shows both the
            // function and the line it stands in.
            fail(error.what());
        }
    }

    void parameter(std::string_view word) {
        const auto equals = word.find('=');
        if (equals == std::string_view::npos)
            fail("'" + std::string(word) + "' is not NAME=VALUE");
        const std::string key(word.substr(0, equals));
        const std::string_view value = word.substr(equals + 1);
        // Keys are compared whole, so f.Z and z.Z may both be given, but neither of them twice.
        if (!given_.insert(key).second)
            fail("'" + key + "' is given twice");
        if (key.starts_with("f.") || key.starts_with("z."))
            return outputFunction(key, value);
        const std::string kind = cell_.storage == CellType::Storage::FlipFlop ? "ff." : "latch.";
        // The minimum keeps substr within range for a key shorter than the prefix; such a key then
        // fails the prefix test below.
        const std::string attribute = key.substr(std::min(key.size(), kind.size()));
        // Without storage, kind is "latch.", so the test for None is what rejects latch parameters
        // on such a cell.
        if (cell_.storage == CellType::Storage::None || !key.starts_with(kind) ||
            !isAttributeOf(cell_.storage, attribute))
            fail("unknown parameter '" + key + "'");
        CellType::Attribute entry{attribute, {}, {}};
        if (isLetterAttribute(attribute)) {
            if (value.size() != 1 || letters.find(value[0]) == std::string_view::npos)
                fail("'" + key + "' is one of L, H, N, T, X");
            entry.letter = value;
        } else {
            entry.function = function(value);
        }
        cell_.attributes.push_back(std::move(entry));
    }

    void outputFunction(const std::string &key, std::string_view value) {
        const std::string output = key.substr(2);
        const auto found = std::find(cell_.outputs.begin(), cell_.outputs.end(), output);
        if (found == cell_.outputs.end())
            fail("'" + key + "' names no output");
        // The position in the output list is also the slot in functions or threeState.
        const auto o = static_cast<std::size_t>(found - cell_.outputs.begin());
        (key[0] == 'f' ? cell_.functions : cell_.threeState)[o] = function(value);
    }
};

} // namespace

CellType parseCellType(std::string_view text) {
    return CellTypeParser(text).parse();
}

} // namespace quendral::convert

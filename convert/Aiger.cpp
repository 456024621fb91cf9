// AIGER, ASCII (`aag`) and binary (`aig`): and-inverter graphs.
#include "Text.h"
#include <quendral/convert/Readers.h>

#include <algorithm>
#include <unordered_map>

namespace quendral::convert {

namespace {

constexpr std::uint64_t largestVariable = 0x7FFFFFFE; // so that every literal fits in 32 bits

/// Reads the file byte by byte, keeping the offset and the line number.
class Source {
public:
    explicit Source(std::istream &in) : buffer_(*in.rdbuf()) {}

    int get() {
        const int c = buffer_.sbumpc();
        if (c == std::char_traits<char>::eof())
            return -1;
        ++offset_;
        return c;
    }
    /// The next line without its line break (and a CR before it); false at the end of the file.
    bool line(std::string &text) {
        text.clear();
        lineStart_ = offset_;
        // Only an end before the first byte counts as no line: a last line without a line break is
        // still returned. lineStart_ is set even at the end, while lineNumber_ grows only for a
        // line that exists.
        int c = get();
        if (c < 0)
            return false;
        ++lineNumber_;
        for (; c >= 0 && c != '\n'; c = get())
            text += static_cast<char>(c);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        return true;
    }
    std::uint64_t offset() const noexcept { return offset_; }
    std::uint64_t lineStart() const noexcept { return lineStart_; }
    std::uint64_t lineNumber() const noexcept { return lineNumber_; }

private:
    std::streambuf &buffer_;
    std::uint64_t offset_ = 0, lineStart_ = 0, lineNumber_ = 0;
};

// An AND gate as read. A literal is twice a variable, plus 1 if it is complemented, so 6 means
// variable 3 and 7 its negation; the field variable is the plain index.
struct And {
    std::uint32_t variable, right0, right1; // right0 and right1 are literals
    std::uint64_t position;
};

// Parses in the format's fixed order into plain vectors and builds the network only after the last
// symbol, because outputs and ASCII gates may use variables defined further on and symbols come at
// the end. read() moves the network out and uses up the source, so a reader serves one call.
class AigerReader {
public:
    AigerReader(std::istream &in, bool binary)
        : source_(in), binary_(binary), network_(binary ? PositionUnit::Byte : PositionUnit::Line) {
    }

    Network read() {
        readHeader();
        if (binary_)
            for (std::uint64_t i = 0; i < inputCount_; ++i)
                define(static_cast<std::uint32_t>(i + 1), nowhere);
        else
            for (std::uint64_t i = 0; i < inputCount_; ++i)
                readInput();
        for (std::uint64_t i = 0; i < outputCount_; ++i) {
            const std::uint32_t literal = readLiteralLine("an output literal");
            outputs_.push_back(literal);
            outputPositions_.push_back(here());
        }
        for (std::uint64_t i = 0; i < andCount_; ++i)
            binary_ ? readBinaryAnd(i) : readAsciiAnd();
        readSymbols();
        return build();
    }

private:
    Source source_;
    bool binary_;
    Network network_;
    std::string line_;
    std::vector<std::string_view> words_;
    std::uint64_t maxVariable_ = 0, inputCount_ = 0, outputCount_ = 0, andCount_ = 0;

    std::vector<std::uint32_t> inputVariables_;
    std::vector<std::uint64_t> inputPositions_;
    std::vector<And> ands_;
    std::vector<std::uint32_t> outputs_;
    std::vector<std::uint64_t> outputPositions_;
    std::vector<std::string> inputSymbols_, outputSymbols_;
    std::vector<std::uint64_t> outputSymbolPositions_, inputSymbolPositions_;
    /// Variable → the node that defines it: 1 + input index, or 1 + inputs + AND index.
    std::unordered_map<std::uint32_t, std::uint32_t> definedBy_;

    /// Where the current line or AND starts: its line number, or its byte offset.
    std::uint64_t here() const { return binary_ ? source_.lineStart() : source_.lineNumber(); }

    [[noreturn]] void fail(std::uint64_t position, const std::string &reason) const {
        throw NetlistError(network_.unit(), position, reason);
    }
    [[noreturn]] void fail(const std::string &reason) const { fail(here(), reason); }

    // At the end of the file the position is that of the missing line: one past the last line read
    // in ASCII, the number of bytes read in binary.
    void nextLine(std::string_view what) {
        if (!source_.line(line_))
            fail(binary_ ? source_.offset() : source_.lineNumber() + 1,
                 "unexpected end of file: expected " + std::string(what));
        text::splitWords(line_, words_);
    }

    std::uint64_t number(std::string_view word, std::string_view what) {
        const auto value = text::unsignedNumber(word);
        if (!value)
            fail("expected " + std::string(what) + ", found '" + std::string(word) + "'");
        return *value;
    }

    void readHeader() {
        const std::string_view magic = binary_ ? "aig" : "aag";
        if (!source_.line(line_))
            throw NetlistError("empty file: not an AIGER file");
        text::splitWords(line_, words_);
        if (words_.empty() || words_[0] != magic || words_.size() < 6 || words_.size() > 10)
            fail("expected the header '" + std::string(magic) + " M I L O A'");
        std::vector<std::uint64_t> values;
        for (std::size_t i = 1; i < words_.size(); ++i)
            values.push_back(number(words_[i], "a number in the header"));
        maxVariable_ = values[0];
        inputCount_ = values[1];
        outputCount_ = values[3];
        andCount_ = values[4];
        if (maxVariable_ > largestVariable)
            fail("M = " + std::to_string(maxVariable_) + " is beyond the largest variable index " +
                 std::to_string(largestVariable));
        if (values[2] != 0)
            fail("latches are not supported (L = " + std::to_string(values[2]) +
                 "): only combinational networks can be converted");
        for (std::size_t i = 5; i < values.size(); ++i)
            if (values[i] != 0)
                fail("bad-state, constraint, justice and fairness properties are not supported: "
                     "only combinational networks can be converted");
        if (inputCount_ + andCount_ > maxVariable_)
            fail("I + L + A = " + std::to_string(inputCount_ + andCount_) +
                 " is more than M = " + std::to_string(maxVariable_));
        // Equality leaves no gap in the numbering: with I = 2 and A = 1, M must be 3, the inputs
        // are variables 1 and 2 and the AND is variable 3. nodeOf() relies on this when it takes
        // the variable as the node.
        if (binary_ && inputCount_ + andCount_ != maxVariable_)
            fail("M must equal I + L + A in binary AIGER");
    }

    // Gives the next node number to a variable. The number comes from the sizes of inputVariables_
    // and ands_, so the caller must add its AND after this call, not before. With I = 2, ASCII
    // input literals 4 and 10 and an AND 14 make variables 2, 5 and 7 nodes 1, 2 and 3.
    void define(std::uint32_t variable, std::uint64_t position) {
        const auto node = static_cast<std::uint32_t>(1 + inputVariables_.size() + ands_.size());
        // Binary AIGER defines every variable once by its layout; only ASCII needs the check.
        if (!binary_ && !definedBy_.emplace(variable, node).second)
            fail(position, "variable " + std::to_string(variable) + " is already defined");
        if (node <= inputCount_) {
            inputVariables_.push_back(variable);
            inputPositions_.push_back(position);
        }
    }

    // Accepts 0 to 2M + 1, so 0 to 7 for M = 3. It does not ask whether the variable is defined,
    // since an ASCII gate may come before the gates it uses.
    std::uint32_t literal(std::string_view word) {
        const std::uint64_t value = number(word, "a literal");
        if (value > 2 * maxVariable_ + 1)
            fail("literal " + std::to_string(value) +
                 " is beyond 2M + 1 = " + std::to_string(2 * maxVariable_ + 1));
        return static_cast<std::uint32_t>(value);
    }

    std::uint32_t readLiteralLine(std::string_view what) {
        nextLine(what);
        if (words_.size() != 1)
            fail("expected " + std::string(what) + " alone on its line");
        return literal(words_[0]);
    }

    // Only a plain variable can be defined: 0 and 1 are the constants and an odd literal is a
    // negation.
    std::uint32_t definedLiteral(std::string_view word, std::string_view role) {
        const std::uint32_t value = literal(word);
        if (value < 2 || value % 2 != 0)
            fail(std::string(role) + " literal must be even and at least 2, not " +
                 std::to_string(value));
        return value;
    }

    void readInput() {
        nextLine("an input literal");
        if (words_.size() != 1)
            fail("expected an input literal alone on its line");
        define(definedLiteral(words_[0], "an input") / 2, here());
    }

    void readAsciiAnd() {
        nextLine("an AND gate 'lhs rhs0 rhs1'");
        if (words_.size() != 3)
            fail("expected an AND gate 'lhs rhs0 rhs1'");
        const std::uint32_t left = definedLiteral(words_[0], "an AND gate's output");
        const std::uint32_t right0 = literal(words_[1]), right1 = literal(words_[2]);
        define(left / 2, here());
        ands_.push_back({left / 2, right0, right1, here()});
    }

    // Reads a number stored in 7-bit groups, lowest first, where the top bit of a byte says that
    // another follows. The bytes 0x82 0x01 give 2 + (1 << 7) = 130. start is the position of the
    // whole gate, for the messages.
    std::uint32_t readDelta(std::uint64_t start) {
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const int c = source_.get();
            if (c < 0)
                fail(start, "unexpected end of file in the AND gates");
            // A sixth byte is refused here; five bytes can still carry 35 bits, which the check
            // after the loop catches.
            if (shift > 28)
                fail(start, "malformed AND gate: a number of more than 32 bits");
            value |= static_cast<std::uint64_t>(c & 0x7F) << shift;
            if ((c & 0x80) == 0)
                break;
        }
        if (value > UINT32_MAX)
            fail(start, "malformed AND gate: a number of more than 32 bits");
        return static_cast<std::uint32_t>(value);
    }

    // The gate's own literal is not stored but follows from its index, and the inputs are stored
    // as differences. With I = 2 and index 0 it is 2 * (2 + 0 + 1) = 6; deltas 2 and 1 give the
    // inputs 6 - 2 = 4 and 4 - 1 = 3, the negation of variable 1.
    void readBinaryAnd(std::uint64_t index) {
        const std::uint64_t start = source_.offset();
        const auto left = static_cast<std::uint32_t>(2 * (inputCount_ + index + 1));
        const std::uint32_t delta0 = readDelta(start), delta1 = readDelta(start);
        // A delta of 0 would make the gate its own input, and one above left would wrap below
        // zero. As both inputs end up smaller than left, binary gates cannot form a cycle.
        if (delta0 == 0 || delta0 > left)
            fail(start, "malformed AND gate " + std::to_string(left) + ": first input delta " +
                            std::to_string(delta0) + " out of range");
        const std::uint32_t right0 = left - delta0;
        if (delta1 > right0)
            fail(start, "malformed AND gate " + std::to_string(left) + ": second input delta " +
                            std::to_string(delta1) + " out of range");
        define(left / 2, start);
        ands_.push_back({left / 2, right0, right0 - delta1, start});
    }

    void readSymbols() {
        inputSymbols_.resize(inputVariables_.size());
        // nowhere in a positions vector means that no symbol was given, which both the check for a
        // second symbol and the later naming steps test.
        inputSymbolPositions_.resize(inputVariables_.size(), nowhere);
        outputSymbols_.resize(outputs_.size());
        outputSymbolPositions_.resize(outputs_.size(), nowhere);
        while (source_.line(line_)) {
            if (line_ == "c")
                return; // the comment section: the rest is free text
            if (line_.empty())
                continue;
            const char kind = line_[0];
            const auto space = line_.find(' ');
            const bool known = kind == 'i' || kind == 'o';
            // The index is the text between the letter and the first space, so the name may itself
            // contain spaces: 'i0 a b' names input 0 'a b'. A line without a space yields an empty
            // index, and the test below refuses it.
            const auto index = text::unsignedNumber(
                std::string_view(line_).substr(1, space == std::string::npos ? 0 : space - 1));
            if (!known || space == std::string::npos || !index || space + 1 == line_.size())
                fail("expected a symbol 'i<index> name', 'o<index> name' or the comment line 'c'");
            auto &symbols = kind == 'i' ? inputSymbols_ : outputSymbols_;
            auto &positions = kind == 'i' ? inputSymbolPositions_ : outputSymbolPositions_;
            if (*index >= symbols.size())
                fail(std::string(kind == 'i' ? "input" : "output") + " " + std::to_string(*index) +
                     " does not exist");
            if (positions[*index] != nowhere)
                fail(std::string(kind == 'i' ? "input " : "output ") + std::to_string(*index) +
                     " already has a symbol");
            symbols[*index] = line_.substr(space + 1);
            positions[*index] = here();
        }
    }

    /// Node 0 is the constant; node k > 0, the k-th input or AND after the inputs, defines
    /// variable variableOf_[k].
    std::vector<std::uint32_t> variableOf_;
    // Per node, true if some gate or output uses the complemented literal; only then does the node
    // get a NOT gate and a second net.
    std::vector<bool> negationUsed_;
    bool constantUsed_[2] = {false, false};
    std::vector<NetId> net_, negation_; // per node

    // The steps depend on each other in this order: markUsed() needs the node count, addNets() the
    // used negations, and gates and outputs the finished nets.
    Network build() {
        numberNodes();
        markUsed();
        addNets();
        addGates();
        addOutputs();
        return std::move(network_);
    }

    void numberNodes() {
        variableOf_.assign(1 + inputVariables_.size() + ands_.size(), 0);
        for (std::size_t i = 0; i < inputVariables_.size(); ++i)
            variableOf_[1 + i] = inputVariables_[i];
        for (std::size_t a = 0; a < ands_.size(); ++a)
            variableOf_[1 + inputVariables_.size() + a] = ands_[a].variable;
    }

    // Turns a literal into its node, dropping the complement bit. Only ASCII can meet an undefined
    // variable; in binary each one up to M has a node.
    std::uint32_t nodeOf(std::uint32_t literal, std::uint64_t position) const {
        const std::uint32_t variable = literal / 2;
        if (variable == 0)
            return 0;
        if (binary_)
            return variable; // binary AIGER numbers its variables densely in that order
        const auto found = definedBy_.find(variable);
        if (found == definedBy_.end())
            fail(position, "literal " + std::to_string(literal) + " uses variable " +
                               std::to_string(variable) + ", which is never defined");
        return found->second;
    }

    /// Which complemented literals and constants are used.
    void markUsed() {
        negationUsed_.assign(variableOf_.size(), false);
        const auto use = [&](std::uint32_t literal, std::uint64_t position) {
            const std::uint32_t node = nodeOf(literal, position);
            if (node == 0)
                constantUsed_[literal & 1] = true;
            else if (literal & 1)
                negationUsed_[node] = true;
        };
        for (const And &gate : ands_) {
            use(gate.right0, gate.position);
            use(gate.right1, gate.position);
        }
        for (std::size_t o = 0; o < outputs_.size(); ++o)
            use(outputs_[o], outputPositions_[o]);
    }

    /// A net per node and per used negation: inputs by their symbols, the rest `n<var>` and
    /// `n<var>_n`.
    void addNets() {
        // Grown as it is filled, the network would fault in every table twice over.
        const auto negations =
            static_cast<std::size_t>(std::count(negationUsed_.begin(), negationUsed_.end(), true));
        const std::size_t extra = 2 + outputs_.size(); // constants, buffers of named outputs
        // Room for nets, gates and connections, with 3 connections per AND and 2 per NOT or
        // buffer. For 2 inputs, 1 AND, 1 negation and 1 output, extra is 3, which gives 8, 5 and 3
        // + 2 * 4 = 11.
        network_.reserve(variableOf_.size() + negations + extra, ands_.size() + negations + extra,
                         3 * ands_.size() + 2 * (negations + extra));
        net_.assign(variableOf_.size(), 0);
        negation_.assign(variableOf_.size(), 0);
        for (std::size_t k = 1; k < variableOf_.size(); ++k) {
            net_[k] = network_.addNet();
            if (negationUsed_[k])
                negation_[k] = network_.addNet();
        }
        // The symbols are set before the first generated name, and hasName() below then leaves the
        // named inputs alone.
        for (std::size_t i = 0; i < inputSymbols_.size(); ++i)
            if (inputSymbolPositions_[i] != nowhere &&
                !network_.nameFromSource(net_[1 + i], inputSymbols_[i], inputSymbolPositions_[i]))
                fail(inputSymbolPositions_[i], "symbol '" + inputSymbols_[i] + "' is given twice");
        for (std::size_t k = 1; k < variableOf_.size(); ++k) {
            const std::string base = std::string("n").append(std::to_string(variableOf_[k]));
            if (!network_.hasName(net_[k]))
                network_.nameGenerated(net_[k], base);
            if (negationUsed_[k])
                network_.nameGenerated(negation_[k], base + "_n");
        }
    }

    // Valid only after markUsed() and addNets(): the negation's net exists because the same
    // literal was marked, and an undefined variable has already been reported there, so no
    // position is passed.
    NetId netOf(std::uint32_t literal) {
        const std::uint32_t node = nodeOf(literal, nowhere);
        return node == 0       ? network_.constant(literal & 1)
               : (literal & 1) ? negation_[node]
                               : net_[node];
    }

    /// Constants, inputs each followed by its negation, ANDs each followed by its negation.
    void addGates() {
        for (int value = 0; value < 2; ++value)
            if (constantUsed_[value])
                network_.constant(value == 1);
        const std::uint32_t andType = network_.typeId("AND"), notType = network_.typeId("NOT");
        const auto addNegation = [&](std::size_t k) {
            if (negationUsed_[k])
                network_.addGate(notType, {&net_[k], 1}, {&negation_[k], 1}, nowhere);
        };
        for (std::size_t i = 0; i < inputVariables_.size(); ++i) {
            network_.addInput(net_[1 + i], inputPositions_[i]);
            addNegation(1 + i);
        }
        // A gate may read a net whose driver is added later, as ASCII files allow, because the
        // nets of all nodes already exist.
        for (std::size_t a = 0; a < ands_.size(); ++a) {
            const std::size_t k = 1 + inputVariables_.size() + a;
            const NetId inputs[2] = {netOf(ands_[a].right0), netOf(ands_[a].right1)};
            network_.addGate(andType, inputs, {&net_[k], 1}, ands_[a].position);
            addNegation(k);
        }
    }

    /// Outputs, under their symbols where they have one.
    void addOutputs() {
        // Outputs keep the file's order, and one may refer to a constant, an input or a negation
        // directly.
        for (std::size_t o = 0; o < outputs_.size(); ++o) {
            const NetId from = netOf(outputs_[o]);
            if (outputSymbolPositions_[o] == nowhere)
                network_.addOutput(from, outputPositions_[o]);
            else if (!network_.addNamedOutput(from, outputSymbols_[o], outputSymbolPositions_[o],
                                              outputPositions_[o]))
                fail(outputSymbolPositions_[o],
                     "symbol '" + outputSymbols_[o] + "' is given twice");
        }
    }
};

} // namespace

// The caller says which form it expects; a header with the other form's magic word throws
// NetlistError.
Network readAiger(std::istream &in, bool binary) {
    return AigerReader(in, binary).read();
}

} // namespace quendral::convert

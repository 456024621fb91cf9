/*
 * Turns the cells of a Liberty library into type text, pin names and ports. The lexer hands out
 * tokens with one token of lookahead, and the reader keeps a stack of open groups whose innermost
 * entry decides where an attribute goes. What belongs to one cell gathers in a single record; when
 * that cell's group closes, the builder expands buses and bundles into pins, parses the functions
 * against the pin names and hands the result to the caller's library. A fault in the text throws
 * LibraryError with the source name and line, after earlier cells have already been handed over.
 */
#include <quendral/convert/Liberty.h>

#include <quendral/convert/CellType.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace quendral::convert {
namespace {

// Each of these is a token by itself and also ends a word, so `a:b` outside quotes gives three
// tokens. Square brackets are not among them, which keeps `D[3]` one word.
constexpr std::string_view punctuation = "(){}:;,";

struct Token {
    enum class Kind : std::uint8_t { Word, String, Punct, End };
    Kind kind = Kind::End;
    std::string text;
    // The line the token starts on; a string may run over several.
    std::uint64_t line = 0;
    // `text[0]` is read only for Punct, whose text is exactly one character; a String may be
    // empty.
    bool is(char c) const { return kind == Kind::Punct && text[0] == c; }
};

/// Splits a Liberty text into words, quoted strings and punctuation, dropping comments and `\`
/// line continuations.
class Lexer {
public:
    // Only a view of the text and a reference to the source name are held, so both must outlive
    // the lexer.
    Lexer(std::string_view text, const std::string &source) : text_(text), source_(source) {}

    // Scans at most once until next() takes the token. The reference points into `peeked_`, so it
    // must not be used after a call to next().
    const Token &peek() {
        if (!peeked_) {
            peeked_ = scan();
        }
        return *peeked_;
    }
    Token next() {
        Token token = peek();
        peeked_.reset();
        return token;
    }
    // Const, so that the cell builder can report through the const lexer it is given.
    [[noreturn]] void fail(std::uint64_t line, const std::string &reason) const {
        throw LibraryError(source_ + ":" + std::to_string(line) + ": " + reason);
    }

private:
    std::string_view text_;
    const std::string &source_;
    std::size_t at_ = 0;
    // Counted from 1. Whatever moves `at_` over a line end has to raise it too, or later messages
    // name the wrong line.
    std::uint64_t line_ = 1;
    std::optional<Token> peeked_;

    /// Skips spaces, line ends, comments and continuations; false at the end.
    bool skip() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++line_;
                ++at_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (c == '\\' && continuation()) {
                continue;
            } else if (text_.substr(at_, 2) == "/*") {
                blockComment();
            } else if (text_.substr(at_, 2) == "//") {
                // Stops on the line end, not after it, so that the branch for '\n' counts the
                // line. A comment on the last line without a line end goes to the end of the text.
                at_ = std::min(text_.find('\n', at_), text_.size());
            } else {
                return true;
            }
        }
        return false;
    }

    /// A `\` with only spaces before the line end: skips it and the line end.
    bool continuation() {
        std::size_t end = at_ + 1;
        while (end < text_.size() &&
               (text_[end] == ' ' || text_[end] == '\t' || text_[end] == '\r'))
            ++end;
        // Reaching the end of the text counts as a line end. For a `\`, two spaces and a line end
        // at offset 0, `end` is 3 and `at_` becomes 4.
        if (end < text_.size() && text_[end] != '\n')
            return false;
        at_ = std::min(end + 1, text_.size());
        ++line_;
        return true;
    }

    void blockComment() {
        const std::uint64_t start = line_;
        const auto end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos)
            fail(start, "the comment never ends ('*/' is missing)");
        line_ += static_cast<std::uint64_t>(
            std::count(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                       text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        at_ = end + 2;
    }

    Token scan() {
        if (!skip())
            return {Token::Kind::End, {}, line_};
        const char c = text_[at_];
        if (c == '"')
            return quoted();
        if (punctuation.find(c) != std::string_view::npos) {
            ++at_;
            return {Token::Kind::Punct, std::string(1, c), line_};
        }
        const std::size_t begin = at_;
        while (at_ < text_.size() && punctuation.find(text_[at_]) == std::string_view::npos &&
               text_[at_] != '"' && std::strchr(" \t\r\n\f\v", text_[at_]) == nullptr &&
               text_.substr(at_, 2) != "/*")
            ++at_;
        // strchr also finds the NUL that ends its list, so a NUL byte stops the loop above at
        // once. Taking one byte here makes sure that the scan moves on.
        if (at_ == begin) // a lone '\' that continues nothing
            ++at_;
        return {Token::Kind::Word, std::string(text_.substr(begin, at_ - begin)), line_};
    }

    // Returns the text without its quotes. The token keeps the line of the opening quote, which is
    // also the line reported when the closing one is missing.
    Token quoted() {
        Token token{Token::Kind::String, {}, line_};
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            const char c = text_[at_];
            if (c == '\\' && continuation()) {
                // continuation() leaves `at_` on the first character of the next line; stepping
                // back cancels the `++at_` of the loop, which would skip it.
                --at_;
                continue;
            }
            // The `\` is dropped and the next character taken as it is, so `\"` gives a quote
            // without ending the string. That character is never a line end, since continuation()
            // has taken that case.
            if (c == '\\' && at_ + 1 < text_.size()) {
                token.text += text_[++at_];
                continue;
            }
            // A bare line end stays in the string and still counts as a line.
            line_ += c == '\n';
            token.text += c;
        }
        if (at_ >= text_.size())
            fail(token.line, "the string never ends ('\"' is missing)");
        ++at_;
        return token;
    }
};

// Both ends belong to the range, and it may run either way: 7 to 0 or 0 to 7.
struct BusType {
    long from = 0, to = 0;
};

/// A pin, bus or bundle of the cell being read, in declared order.
struct PortData {
    enum class Kind : std::uint8_t { Pin, Bus, Bundle } kind = Kind::Pin;
    // Attribute texts as read; an empty one means that the attribute was not given.
    std::string name, direction, function, threeState, busType;
    // Names from a `members (...)` attribute, which expand() uses for a bundle.
    std::vector<std::string> members;
    std::vector<PortData> bits; ///< `pin` groups inside a bus or bundle
    // `functionLine` is 0 while there is no function; otherwise it is where the function's value
    // starts, which can be below the group's own line.
    std::uint64_t line = 0, functionLine = 0;
};

// The ff or latch of a cell. Its attributes stay raw text in source order, because their functions
// can be parsed only when all pins of the cell are known.
struct StorageData {
    CellType::Storage kind = CellType::Storage::None;
    std::string state, stateInverted;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::uint64_t line = 0;
};

// Everything gathered between the braces of one cell. It is replaced as a whole when the next cell
// opens, so nothing carries over.
struct CellData {
    std::string name;
    std::uint64_t line = 0;
    std::vector<PortData> ports;
    StorageData storage;
    std::unordered_map<std::string, BusType> busTypes;
};

// Other marks a group whose content is read past. Groups inside it become Other as well, since no
// rule in openGroup() accepts it as a parent for a known kind.
enum class GroupKind : std::uint8_t { Library, Cell, Port, BitPin, Storage, BusTypeDef, Other };

// `name` is display text such as `cell (INV)`, used with `line` to report a group that is never
// closed.
struct Group {
    GroupKind kind;
    std::string name;
    std::uint64_t line;
};

// The whole text has to be the number: "7" gives 7, while "7x" gives nothing because one of two
// characters was used. std::stol throws for empty or overflowing text, which gives nothing too.
std::optional<long> number(const std::string &text) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        return used == text.size() ? std::optional(value) : std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

class LibertyReader {
public:
    LibertyReader(std::string_view text, const std::string &source, CellLibrary &library)
        : lexer_(text, source), library_(library) {}

    // Each round handles one statement or just the head of a group. Nesting lives in `groups_`
    // instead of in recursive calls, so the checks for an unclosed group and a missing library can
    // wait until the text ends.
    void read() {
        while (true) {
            Token token = lexer_.next();
            if (token.kind == Token::Kind::End)
                break;
            statement(std::move(token));
        }
        if (!groups_.empty())
            lexer_.fail(groups_.back().line,
                        "the group '" + groups_.back().name + "' is not closed ('}' is missing)");
        if (!sawLibrary_)
            lexer_.fail(1, "no 'library' group: not a Liberty library");
    }

private:
    Lexer lexer_;
    CellLibrary &library_;
    // The open groups, outermost first.
    std::vector<Group> groups_;
    bool sawLibrary_ = false;
    // Types declared directly in the library. A cell is built as soon as it closes, so it sees
    // those declared before that point.
    std::unordered_map<std::string, BusType> busTypes_;
    // One record is enough because a cell is recognised only directly inside a library, so cells
    // never nest.
    CellData cell_;
    // The range the open `type` group fills, an entry of one of the two maps. Growing an
    // unordered_map leaves references to its entries valid.
    BusType *busType_ = nullptr;
    std::uint64_t valueLine_ = 0; // where the last simple attribute's value starts

    GroupKind current() const { return groups_.empty() ? GroupKind::Other : groups_.back().kind; }

    // Takes the first token of a statement and picks the rest by the one after it: ':' for a
    // simple attribute, '(' for a group or a complex attribute. A lone ';', as after a '}', is
    // skipped.
    void statement(Token name) {
        if (name.is('}')) {
            if (groups_.empty())
                lexer_.fail(name.line, "'}' closes no group");
            closeGroup();
            return;
        }
        if (name.is(';'))
            return;
        if (name.kind != Token::Kind::Word)
            lexer_.fail(name.line, "expected an attribute or a group, found '" + name.text + "'");
        const Token after = lexer_.next();
        if (after.is(':'))
            simpleAttribute(name.text, value(name));
        else if (after.is('('))
            complex(name, arguments(name));
        else
            lexer_.fail(name.line, "expected ':' or '(' after '" + name.text + "'");
    }

    /// A simple attribute's value: to ';', or to the end of the line when ';' is left out.
    std::string value(const Token &name) {
        // Parts are joined by single spaces. With `area : 1.5` on one line and `pin (A) {` on the
        // next, `pin` has a higher line than `1.5`, so the value ends there. The first part is
        // exempt from the line test, which lets a value begin below its colon.
        std::string text;
        std::uint64_t line = name.line;
        bool first = true;
        while (true) {
            const Token &next = lexer_.peek();
            if (next.is(';')) {
                lexer_.next();
                break;
            }
            // These tokens are only peeked at, so the '}' is still there for statement() to close
            // the group.
            if (next.kind == Token::Kind::End || next.is('}') || next.is('{') ||
                (!first && next.line > line))
                break;
            Token part = lexer_.next();
            if (first)
                valueLine_ = part.line;
            text += (first ? "" : " ") + part.text;
            line = part.line;
            first = false;
        }
        if (first)
            lexer_.fail(name.line, "the attribute '" + name.text + "' has no value");
        return text;
    }

    std::vector<std::string> arguments(const Token &name) {
        std::vector<std::string> list;
        std::string argument;
        // True when an argument is due at the next ')': after a token or after a comma. So `()`
        // gives an empty list, `(A, B)` gives two arguments, and `(A,)` gives A and an empty one.
        bool any = false;
        while (true) {
            Token token = lexer_.next();
            if (token.kind == Token::Kind::End)
                lexer_.fail(name.line, "'" + name.text + " (' is not closed (')' is missing)");
            if (token.is(')') || token.is(',')) {
                if (any || token.is(','))
                    list.push_back(std::move(argument));
                // The string was moved from, which leaves its content unspecified; clearing it
                // gives the next argument an empty start.
                argument.clear();
                any = token.is(',');
                if (token.is(')'))
                    return list;
                continue;
            }
            if (token.kind == Token::Kind::Punct && !token.is(':'))
                lexer_.fail(token.line, "unexpected '" + token.text + "' in the arguments of '" +
                                            name.text + "'");
            // Tokens without a comma between them form one argument, joined by a space. A comma
            // inside quotes is part of its token and splits nothing.
            argument += (argument.empty() ? "" : " ") + token.text;
            any = true;
        }
    }

    // Only the '{' after the arguments tells a group from a complex attribute, whose ';' may be
    // left out. Of the complex attributes `members` is kept, directly inside a port; the others
    // are dropped.
    void complex(const Token &name, std::vector<std::string> args) {
        if (lexer_.peek().is('{')) {
            lexer_.next();
            openGroup(name, std::move(args));
            return;
        }
        if (lexer_.peek().is(';'))
            lexer_.next();
        if (name.text == "members" && current() == GroupKind::Port && !cell_.ports.empty())
            cell_.ports.back().members = std::move(args);
    }

    // Chooses the kind from the name together with the parent, so a `pin` is a port inside a cell
    // and a single bit inside a bus or bundle. Unknown groups are pushed as well, because their
    // '}' has to match something.
    void openGroup(const Token &name, std::vector<std::string> args) {
        const std::string &kind = name.text;
        const std::string first = args.empty() ? std::string() : args.front();
        const GroupKind parent = current();
        GroupKind opened = GroupKind::Other;
        if (groups_.empty() && kind == "library") {
            opened = GroupKind::Library;
            sawLibrary_ = true;
        } else if (parent == GroupKind::Library && kind == "cell") {
            opened = GroupKind::Cell;
            cell_ = CellData{first, name.line, {}, {}, {}};
        } else if (parent == GroupKind::Cell &&
                   (kind == "pin" || kind == "bus" || kind == "bundle")) {
            opened = GroupKind::Port;
            port(kind, args, name.line);
        } else if (parent == GroupKind::Port && kind == "pin") {
            opened = GroupKind::BitPin;
            cell_.ports.back().bits.push_back(
                {PortData::Kind::Pin, first, {}, {}, {}, {}, {}, {}, name.line, 0});
        } else if (parent == GroupKind::Cell && (kind == "ff" || kind == "latch")) {
            opened = GroupKind::Storage;
            storage(kind, args, name.line);
        } else if ((parent == GroupKind::Library || parent == GroupKind::Cell) && kind == "type") {
            opened = GroupKind::BusTypeDef;
            // A type declared in a cell goes into that cell's map and stays out of other cells.
            // The entry is reset, so a repeated declaration starts again from 0 to 0.
            busType_ = &(parent == GroupKind::Cell ? cell_.busTypes : busTypes_)[first];
            *busType_ = {};
        }
        groups_.push_back({opened, kind + " (" + first + ")", name.line});
    }

    void port(const std::string &kind, const std::vector<std::string> &names, std::uint64_t line) {
        const auto portKind = kind == "pin"   ? PortData::Kind::Pin
                              : kind == "bus" ? PortData::Kind::Bus
                                              : PortData::Kind::Bundle;
        if (names.empty())
            lexer_.fail(line, "'" + kind + "' needs a name");
        // pin (A, B) {...} describes several pins alike: the last one collects the attributes,
        // copied to the others when the group closes.
        for (const auto &name : names)
            cell_.ports.push_back({portKind, name, {}, {}, {}, {}, {}, {}, line, 0});
        // closeGroup() needs the count to find the ports that share this group's attributes.
        portsInGroup_ = names.size();
    }
    // How many entries at the end of `cell_.ports` the last opened port group added; back to 1
    // once a shared group has been copied.
    std::size_t portsInGroup_ = 1;

    void storage(const std::string &kind, const std::vector<std::string> &states,
                 std::uint64_t line) {
        // A cell record holds one storage element, so a second one is refused instead of
        // overwriting the first.
        if (cell_.storage.kind != CellType::Storage::None)
            lexer_.fail(line, "cell '" + cell_.name + "' has a second ff or latch");
        if (states.size() != 2)
            lexer_.fail(line, "'" + kind + "' needs two state names, as " + kind + " (IQ, IQN)");
        cell_.storage.kind = kind == "ff" ? CellType::Storage::FlipFlop : CellType::Storage::Latch;
        cell_.storage.state = states[0];
        cell_.storage.stateInverted = states[1];
        cell_.storage.line = line;
    }

    // Called only while a port or one of its bit pins is the innermost group, which guarantees
    // that the vectors read here are not empty.
    PortData &currentPin() {
        PortData &port = cell_.ports.back();
        return current() == GroupKind::BitPin ? port.bits.back() : port;
    }

    void simpleAttribute(const std::string &name, std::string text) {
        // The innermost group alone decides. A `function` inside some other group within a pin
        // therefore does not overwrite the pin's own.
        switch (current()) {
        case GroupKind::Port:
        case GroupKind::BitPin: {
            PortData &pin = currentPin();
            if (name == "direction")
                pin.direction = std::move(text);
            else if (name == "function") {
                pin.function = std::move(text);
                // value() ran just before this call, so `valueLine_` still belongs to this
                // attribute.
                pin.functionLine = valueLine_;
            } else if (name == "three_state")
                pin.threeState = std::move(text);
            else if (name == "bus_type")
                pin.busType = std::move(text);
            break;
        }
        case GroupKind::Storage:
            cell_.storage.attributes.emplace_back(name, std::move(text));
            break;
        case GroupKind::BusTypeDef:
            if (name == "bit_from" || name == "bit_to") {
                const auto value = number(text);
                if (!value)
                    lexer_.fail(groups_.back().line, "'" + name + "' is not a whole number");
                (name == "bit_from" ? busType_->from : busType_->to) = *value;
            }
            break;
        default:
            break;
        }
    }

    void closeGroup() {
        // Saved first, since popping destroys the entry.
        const GroupKind kind = groups_.back().kind;
        groups_.pop_back();
        // The cell is built before the insertion starts, so one that fails to build is not added.
        if (kind == GroupKind::Cell)
            library_.try_emplace(cell_.name, CellBuilder(cell_, busTypes_, lexer_).build());
        if (kind == GroupKind::Port && portsInGroup_ > 1) {
            const PortData last = cell_.ports.back();
            // For `pin (A, B, C)` the count is 3: i = 2 reaches B and i = 3 reaches A, both taking
            // everything from C except the name.
            for (std::size_t i = 2; i <= portsInGroup_; ++i) {
                PortData &other = cell_.ports[cell_.ports.size() - i];
                const std::string name = other.name;
                other = last;
                other.name = name;
            }
            portsInGroup_ = 1;
        }
    }

    /// Turns the cell that was read into the converter's cell with its type text.
    class CellBuilder {
    public:
        // Keeps references to the cell, the types and the lexer, so it must not outlive the call
        // in closeGroup() that makes it. One builder serves one cell, since build() adds to its
        // members.
        CellBuilder(const CellData &data, const std::unordered_map<std::string, BusType> &types,
                    const Lexer &lexer)
            : data_(data), types_(types), lexer_(lexer) {}

        // The order matters: ports become bits, bits name the inputs and outputs, and addStorage()
        // adds the state names. Only then can the output functions be parsed, as they may refer to
        // any of these.
        Cell build() {
            for (const PortData &port : data_.ports)
                expand(port);
            type_.name = data_.name;
            for (const Bit &bit : bits_)
                (bit.output ? type_.outputs : type_.inputs).push_back(bit.pin.name);
            addStorage();
            checkDistinctNames();
            addFunctions();
            Cell cell;
            try {
                cell.type = printCellType(type_);
            } catch (const CellTypeError &error) {
                // A cell that cannot be printed is reported at the line where it begins, with its
                // name.
                lexer_.fail(data_.line, "cell '" + data_.name + "': " + error.what());
            }
            cell.sequential = type_.storage != CellType::Storage::None;
            cell.inputs = static_cast<std::uint32_t>(type_.inputs.size());
            cell.outputs = static_cast<std::uint32_t>(type_.outputs.size());
            // Inputs first, then outputs; addPorts() numbers the pins in this same order.
            cell.pinNames = type_.inputs;
            cell.pinNames.insert(cell.pinNames.end(), type_.outputs.begin(), type_.outputs.end());
            addPorts(cell);
            return cell;
        }

    private:
        struct Bit {
            PortData pin;
            // True for `inout` as well as `output`, so a pin of either direction is listed once,
            // among the outputs.
            bool output;
            std::size_t port; ///< the index of its port among the ports
        };
        const CellData &data_;
        const std::unordered_map<std::string, BusType> &types_;
        const Lexer &lexer_;
        std::vector<Bit> bits_;
        std::vector<std::string> portNames_;
        CellType type_;

        /// Adds the pins of one port, unless it is internal.
        void expand(const PortData &port) {
            if (port.kind == PortData::Kind::Pin)
                return addBit(port, port);
            if (port.kind == PortData::Kind::Bundle) {
                for (const std::string &member : port.members)
                    addBit(port, withName(port, member));
                return;
            }
            const BusType range = busRange(port);
            const long step = range.from <= range.to ? 1 : -1;
            // The end is tested after the bit is added, so both ends are included and a range of
            // one bit works. From 3 to 0 the step is -1 and the bits are 3, 2, 1, 0.
            for (long index = range.from;; index += step) {
                addBit(port, withName(port, port.name + "[" + std::to_string(index) + "]"));
                if (index == range.to)
                    break;
            }
        }

        // The cell's own types are searched first, so one of them hides a library type with the
        // same name.
        BusType busRange(const PortData &port) const {
            auto found = data_.busTypes.find(port.busType);
            if (found == data_.busTypes.end())
                found = types_.find(port.busType);
            if (found == types_.end())
                lexer_.fail(port.line, "bus '" + port.name + "' of cell '" + data_.name +
                                           "' has an unknown bus_type '" + port.busType + "'");
            return found->second;
        }

        /// A pin of a bus or bundle: its own `pin` group where it has one, else the port's
        /// attributes.
        static PortData withName(const PortData &port, const std::string &name) {
            PortData pin = port;
            pin.bits.clear();
            pin.name = name;
            pin.kind = PortData::Kind::Pin;
            pin.function.clear(); // a whole bus's function is not split into its bits
            pin.threeState.clear();
            // The name has to match exactly, as `D[0]` does for bit 0 of bus D. The direction is
            // inherited where the bit's group gives none; the function and three_state come from
            // that group alone.
            for (const PortData &own : port.bits)
                if (own.name == name) {
                    if (!own.direction.empty())
                        pin.direction = own.direction;
                    pin.function = own.function;
                    pin.functionLine = own.functionLine;
                    pin.threeState = own.threeState;
                    pin.line = own.line;
                }
            return pin;
        }

        // Internal pins leave before the direction check and get no place in the type, so a port
        // with nothing but internal pins yields no port at all.
        void addBit(const PortData &port, const PortData &pin) {
            if (pin.direction == "internal")
                return;
            if (pin.direction != "input" && pin.direction != "output" && pin.direction != "inout")
                lexer_.fail(pin.line, "pin '" + pin.name + "' of cell '" + data_.name + "' has " +
                                          (pin.direction.empty()
                                               ? std::string("no direction")
                                               : "an unknown direction '" + pin.direction + "'"));
            // Bits of one bus arrive one after another and share the last name. Bus D with two
            // bits followed by pin Q gives names D, Q and port indexes 0, 0, 1. Each member of a
            // bundle becomes a port of its own.
            if (portNames_.empty() || portNames_.back() != port.name ||
                port.kind == PortData::Kind::Bundle)
                portNames_.push_back(port.kind == PortData::Kind::Bundle ? pin.name : port.name);
            bits_.push_back({pin, pin.direction != "input", portNames_.size() - 1});
        }

        // Parses `text` with names resolved to their place in the type's variables, so the pin and
        // state names must already be in `type_`. `what` says in the message which function was
        // wrong.
        BooleanFunction function(const std::string &text, std::uint64_t line,
                                 const std::string &what) const {
            const auto names = type_.variables();
            try {
                return parseFunction(
                    text, [&](std::string_view name) -> std::optional<VariableIndex> {
                        const auto found = std::find(names.begin(), names.end(), name);
                        if (found == names.end())
                            return std::nullopt;
                        return static_cast<VariableIndex>(found - names.begin());
                    });
            } catch (const CellTypeError &error) {
                lexer_.fail(line, what + " of cell '" + data_.name + "': " + error.what());
            }
        }

        void addStorage() {
            const StorageData &storage = data_.storage;
            type_.storage = storage.kind;
            if (storage.kind == CellType::Storage::None)
                return;
            type_.state = storage.state;
            type_.stateInverted = storage.stateInverted;
            // Attributes come out in this order whatever the source order: `clear`, `clocked_on`,
            // `next_state` become next_state, clocked_on, clear. Names not listed here are left
            // out.
            static constexpr std::array<std::string_view, 8> order = {
                "next_state", "data_in", "clocked_on",        "enable",
                "clear",      "preset",  "clear_preset_var1", "clear_preset_var2"};
            for (const std::string_view name : order)
                for (const auto &[attribute, text] : storage.attributes) {
                    if (attribute != name)
                        continue;
                    // An ff passes over the attributes that belong to a latch, and a latch over
                    // those of an ff.
                    const bool flipFlop = storage.kind == CellType::Storage::FlipFlop;
                    if ((flipFlop && (name == "data_in" || name == "enable")) ||
                        (!flipFlop && (name == "next_state" || name == "clocked_on")))
                        continue;
                    CellType::Attribute entry{attribute, {}, {}};
                    // These two hold a letter and not a function, so their text is stored
                    // unparsed.
                    if (name.starts_with("clear_preset_var"))
                        entry.letter = text;
                    else
                        entry.function = function(text, storage.line, attribute);
                    type_.attributes.push_back(std::move(entry));
                }
        }

        /// Pins and state names are the variables of the functions: each name once.
        void checkDistinctNames() const {
            std::unordered_map<std::string, std::uint64_t> seen;
            for (const Bit &bit : bits_)
                if (!seen.emplace(bit.pin.name, bit.pin.line).second)
                    lexer_.fail(bit.pin.line, "pin '" + bit.pin.name + "' of cell '" + data_.name +
                                                  "' is declared twice");
            // State names are checked after all pins, so a clash with a pin is reported as the
            // state's. Two equal state names are caught here too.
            if (type_.storage == CellType::Storage::None)
                return;
            for (const std::string *state : {&type_.state, &type_.stateInverted})
                if (!seen.emplace(*state, data_.storage.line).second)
                    lexer_.fail(data_.storage.line, "the state name '" + *state + "' of cell '" +
                                                        data_.name +
                                                        "' is already the name of a pin or state");
        }

        // Adds one function and one three_state per output, empty where the pin has none, so that
        // entry i belongs to output i.
        void addFunctions() {
            for (const Bit &bit : bits_) {
                if (!bit.output)
                    continue;
                // A pin without a function has no value line, so a bad three_state is then
                // reported at the pin's group.
                const auto line = bit.pin.functionLine != 0 ? bit.pin.functionLine : bit.pin.line;
                type_.functions.push_back(
                    bit.pin.function.empty()
                        ? BooleanFunction{}
                        : function(bit.pin.function, line,
                                   "the function of pin '" + bit.pin.name + "'"));
                type_.threeState.push_back(
                    bit.pin.threeState.empty()
                        ? BooleanFunction{}
                        : function(bit.pin.threeState, line,
                                   "the three_state of pin '" + bit.pin.name + "'"));
            }
        }

        void addPorts(Cell &cell) const {
            cell.ports.resize(portNames_.size());
            for (std::size_t p = 0; p < portNames_.size(); ++p)
                cell.ports[p].name = portNames_[p];
            // Output numbers start after the inputs: with two inputs and one output the inputs get
            // 0 and 1 and the output 2, as in `pinNames`.
            std::uint32_t input = 0, output = cell.inputs;
            for (const Bit &bit : bits_)
                cell.ports[bit.port].pins.push_back(bit.output ? output++ : input++);
        }
    };
};

/// The whole of a file, uncompressed when it is gzip-compressed (zlib reads plain files as
/// they are).
std::string fileText(const std::string &path) {
    // The pointer closes the file on every way out, including the throws below.
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
    if (!file)
        throw LibraryError(path + ": cannot open: " + std::strerror(errno));
    std::string text;
    std::array<char, 1 << 16> buffer;
    while (true) {
        const int got = gzread(file.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            int code = 0;
            // For Z_ERRNO the cause is in errno, otherwise in zlib's text. That text belongs to
            // the open file, so the message is built before the file closes.
            const char *reason = gzerror(file.get(), &code);
            throw LibraryError(
                path + ": cannot read: " + (code == Z_ERRNO ? std::strerror(errno) : reason));
        }
        if (got == 0)
            return text;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

void readLibertyText(std::string_view text, const std::string &source, CellLibrary &library) {
    LibertyReader(text, source, library).read();
}

void readLiberty(const std::string &path, CellLibrary &library) {
    // The temporary text lives until the call returns, which is as long as the lexer's view needs
    // it. The path doubles as the source name in messages.
    readLibertyText(fileText(path), path, library);
}

} // namespace quendral::convert

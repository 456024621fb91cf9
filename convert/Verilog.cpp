#include <quendral/convert/Verilog.h>

#include "YosysCells.h"
#include <quendral/convert/TextIndex.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <exception>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <streambuf>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace quendral::convert {
namespace {

// Thrown wherever the input needs synthesis first: at a behavioural keyword, at `reg` or `logic`
// in a declaration, at an operator in an expression and at parameters given to a module that is to
// be flattened.
constexpr std::string_view behavioural =
    "behavioural Verilog is not a netlist: synthesize it first (for example yosys -p 'synth; "
    "write_verilog')";

// Both `item` and `unexpected` look a word up here, so that such a word brings the advice to
// synthesize instead of a bare syntax error. They test for a plain identifier first, which leaves
// an escaped name spelled like one of these words usable as a name.
const std::unordered_set<std::string_view> behaviouralWords = {
    "always",   "always_comb", "always_ff", "always_latch", "initial",    "generate",
    "function", "task",        "reg",       "integer",      "real",       "realtime",
    "time",     "event",       "genvar",    "parameter",    "localparam", "defparam",
    "begin",    "if",          "case",      "casex",        "casez",      "for",
    "while",    "repeat",      "forever",   "fork",         "logic",      "assert"};

// Of these types the two supplies alone change how a net is read, since their bits become
// constants. The others all end as `NetKind::Wire`.
const std::unordered_set<std::string_view> netWords = {"wire",   "tri",   "wand",    "wor",
                                                       "triand", "trior", "tri0",    "tri1",
                                                       "trireg", "uwire", "supply0", "supply1"};

/// Verilog's gate primitives and the gate types they become.
const std::unordered_map<std::string_view, std::string_view> primitives = {
    {"and", "AND"}, {"or", "OR"},     {"nand", "NAND"}, {"nor", "NOR"},
    {"xor", "XOR"}, {"xnor", "XNOR"}, {"not", "NOT"},   {"buf", "BUF"}};

// Listed so that `item` can refuse them by name. Without the list they would be read as instances
// of a cell with that name, and the complaint would come later and be about an unknown cell.
const std::unordered_set<std::string_view> unsupportedPrimitives = {
    "bufif0",  "bufif1", "notif0",   "notif1",   "nmos",   "pmos",
    "cmos",    "rnmos",  "rpmos",    "rcmos",    "tran",   "tranif0",
    "tranif1", "rtran",  "rtranif0", "rtranif1", "pullup", "pulldown"};

// ---------------------------------------------------------------------------------------------
// Tokens

struct Token {
    enum class Kind : std::uint8_t {
        Identifier,
        Escaped,
        Number,
        Constant,
        Punct,
        String,
        End,
        Error // what could not be read: `error` says why when the parser comes to it
    };
    Kind kind = Kind::End;
    std::string text;
    std::size_t hash = 0; // of a name's text, as TextIndex::textHash() gives it
    std::uint64_t line = 0;
    std::uint64_t lineAfter = 0; // the lexer's line once it has read the token
    std::exception_ptr error;

    bool is(char c) const { return kind == Kind::Punct && text.size() == 1 && text[0] == c; }
    bool isWord(std::string_view word) const { return kind == Kind::Identifier && text == word; }
    bool isName() const { return kind == Kind::Identifier || kind == Kind::Escaped; }
    /// Whether the identifier may be a word of the language: every one of them begins with a
    /// small letter, so a cell's name (NAND2X1) is told from them without a lookup.
    bool mayBeKeyword() const {
        return kind == Kind::Identifier && text[0] >= 'a' && text[0] <= 'z';
    }
};

/// Splits Verilog into tokens while it reads, dropping spaces, comments, `(* attributes *)` and
/// compiler directives. It reads a batch of tokens ahead into a ring whose slots keep their
/// text's room, so that a token costs no allocation and is never copied.
class Lexer {
public:
    /// A token next() gives stays as it is while this many more are taken.
    static constexpr std::size_t validFor = 192;

    // Reads from the stream's buffer directly, past the stream's own formatting and state flags.
    // The lexer keeps only a reference to that buffer, so the stream has to outlive it.
    Lexer(std::istream &in, std::string source)
        : buffer_(*in.rdbuf()), source_(std::move(source)) {}

    const Token &peek() {
        if (taken_ == scanned_ || (!finished_ && scanned_ - taken_ < lookahead))
            scanAhead();
        peeked_ = true;
        const Token &token = ring_[taken_ % ringSize];
        if (token.kind == Token::Kind::Error)
            std::rethrow_exception(token.error);
        return token;
    }
    /// Takes the next token; it stays valid while `validFor` more are taken.
    const Token &next() {
        const Token &token = peek();
        ++taken_;
        peeked_ = false;
        return token;
    }
    /// The token `count` places after the next one when it has been read already, else nothing:
    /// for fetching ahead what it will be looked up in.
    const Token *ahead(std::size_t count) const noexcept {
        return taken_ + count < scanned_ ? &ring_[(taken_ + count) % ringSize] : nullptr;
    }
    /// The line the reading stands on: after the token peeked at, else after the last taken.
    std::uint64_t line() const noexcept {
        if (peeked_)
            return ring_[taken_ % ringSize].lineAfter;
        return taken_ == 0 ? 1 : ring_[(taken_ - 1) % ringSize].lineAfter;
    }
    const std::string &source() const noexcept { return source_; }
    /// The bytes read so far (a little ahead of the tokens taken).
    std::uint64_t bytesRead() const noexcept { return bytesRead_; }

    // The source decides the type of the exception: an error in the netlist carries its line as a
    // number, while one in a cells file is a library error whose message starts with the path and
    // the line.
    [[noreturn]] void fail(std::uint64_t line, const std::string &reason) const {
        if (source_.empty())
            throw NetlistError(PositionUnit::Line, line, reason);
        throw LibraryError(source_ + ":" + std::to_string(line) + ": " + reason);
    }

private:
    std::streambuf &buffer_;
    std::string source_; // empty for the netlist itself, else a cells file
    std::uint64_t line_ = 1;
    std::uint64_t bytesRead_ = 0;
    // A batch is read while fewer than `lookahead` tokens are left, so that ahead() always sees
    // that far; the slots it writes were taken `validFor` tokens ago.
    static constexpr std::size_t ringSize = 512, batch = 128, lookahead = 64;
    static_assert(lookahead + batch + validFor <= ringSize);
    std::array<Token, ringSize> ring_;
    std::size_t taken_ = 0, scanned_ = 0; // tokens taken by the parser and read into the ring
    bool peeked_ = false;
    bool finished_ = false; // the end or an error has been read
    std::vector<char> chunk_;
    std::size_t at_ = 0;

    static constexpr int end = std::char_traits<char>::eof();

    /// The character `ahead` places on, without taking it.
    int look(std::size_t ahead = 0) {
        if (at_ + ahead >= chunk_.size() && !refill(ahead))
            return end;
        return static_cast<unsigned char>(chunk_[at_ + ahead]);
    }
    bool refill(std::size_t ahead) {
        chunk_.erase(chunk_.begin(), chunk_.begin() + static_cast<std::ptrdiff_t>(at_));
        at_ = 0;
        const std::size_t kept = chunk_.size();
        chunk_.resize(kept + (1 << 16));
        const auto got = std::max<std::streamsize>(buffer_.sgetn(chunk_.data() + kept, 1 << 16), 0);
        chunk_.resize(kept + static_cast<std::size_t>(got));
        bytesRead_ += static_cast<std::uint64_t>(got);
        return ahead < chunk_.size();
    }
    /// Appends the characters that `belongs` takes, a run of the block at a time (none of them
    /// a line end).
    template <typename Belongs> void takeWhile(std::string &text, Belongs belongs) {
        while (true) {
            // Through local pointers: the characters might alias the members otherwise.
            const char *const start = chunk_.data() + at_;
            const char *const last = chunk_.data() + chunk_.size();
            const char *at = start;
            while (at < last && belongs(static_cast<unsigned char>(*at)))
                ++at;
            text.append(start, static_cast<std::size_t>(at - start));
            at_ += static_cast<std::size_t>(at - start);
            if (at < last || !refill(0))
                return;
        }
    }
    int take() {
        const int c = look();
        if (c != end) {
            ++at_;
            line_ += c == '\n';
        }
        return c;
    }
    enum CharacterClass : std::uint8_t { space = 1, identifierStart = 2, identifierPart = 4 };
    static constexpr std::array<std::uint8_t, 256> characterClasses = [] {
        std::array<std::uint8_t, 256> classes{};
        for (const char c : std::string_view(" \t\n\r\f\v"))
            classes[static_cast<unsigned char>(c)] = space;
        for (int c = 0; c < 256; ++c) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
                classes[c] = identifierStart | identifierPart;
            if ((c >= '0' && c <= '9') || c == '$')
                classes[c] = identifierPart;
        }
        return classes;
    }();
    static bool isSpace(int c) { return c != end && (characterClasses[c] & space) != 0; }
    static bool isIdentifierStart(int c) {
        return c != end && (characterClasses[c] & identifierStart) != 0;
    }
    static bool isIdentifierPart(int c) {
        return c != end && (characterClasses[c] & identifierPart) != 0;
    }

    /// Skips spaces, comments, attributes and directives; false at the end of the input.
    bool skip() {
        // Loops because spaces, comments, attributes and directives can follow each other in any
        // order. A `//` comment stops before its line end, which the next turn takes as a space.
        // The test of the third character keeps `(*)` from being read as the start of an attribute
        // that never closes.
        while (true) {
            const int c = look();
            if (c == end)
                return false;
            if (isSpace(c))
                take();
            else if (c == '/' && look(1) == '/')
                while (look() != end && look() != '\n')
                    take();
            else if (c == '/' && look(1) == '*')
                skipUntil("*/", "the comment never ends ('*/' is missing)");
            else if (c == '(' && look(1) == '*' && look(2) != ')')
                skipUntil("*)", "the attribute never ends ('*)' is missing)");
            else if (c == '`')
                skipDirective();
            else
                return true;
        }
    }

    void skipUntil(std::string_view close, const char *unterminated) {
        const std::uint64_t start = line_;
        take();
        take();
        while (!(look() == close[0] && look(1) == close[1])) {
            if (take() == end)
                fail(start, unterminated);
        }
        take();
        take();
    }

    /// A compiler directive (`timescale, `celldefine...) to the end of its line; a `\` at the
    /// end of a line continues it.
    void skipDirective() {
        // Holds the last character taken, so a line end is passed only when a backslash stands
        // right before it. Having passed one, `previous` is that line end, and the next line needs
        // a backslash of its own to be continued.
        int previous = 0;
        while (look() != end && (look() != '\n' || previous == '\\'))
            previous = take();
    }

    /// Reads tokens into the ring up to a batch ahead, or to the end or an error. The parser takes
    /// only what it has read, so the slots written have been taken `validFor` tokens ago.
    void scanAhead() {
        for (std::size_t count = 0; count < batch; ++count) {
            Token &token = ring_[scanned_ % ringSize];
            ++scanned_;
            try {
                scan(token);
            } catch (...) {
                token.kind = Token::Kind::Error;
                token.error = std::current_exception();
            }
            token.lineAfter = line_;
            if (token.kind == Token::Kind::End || token.kind == Token::Kind::Error) {
                finished_ = true;
                return;
            }
        }
    }

    void scan(Token &token) {
        token.text.clear();
        const bool more = skip();
        token.line = line_;
        if (!more) {
            token.kind = Token::Kind::End;
            return;
        }
        const int c = look();
        if (isIdentifierStart(c) || c == '$') {
            token.kind = Token::Kind::Identifier;
            takeWhile(token.text, isIdentifierPart);
        } else if (c == '\\') {
            escaped(token);
        } else if ((c >= '0' && c <= '9') || c == '\'') {
            number(token);
        } else if (c == '"') {
            string(token);
        } else {
            take();
            token.kind = Token::Kind::Punct;
            token.text.assign(1, static_cast<char>(c));
        }
        if (token.isName())
            token.hash = TextIndex::textHash(token.text);
    }

    void escaped(Token &token) {
        token.kind = Token::Kind::Escaped;
        take();
        takeWhile(token.text, [](int c) { return !isSpace(c); });
        if (token.text.empty())
            fail(token.line, "an escaped identifier needs a name after '\\'");
    }

    void string(Token &token) {
        token.kind = Token::Kind::String;
        take();
        while (look() != '"') {
            const int c = take();
            if (c == end || c == '\n')
                fail(token.line, "the string never ends ('\"' is missing)");
            if (c == '\\' && look() != end)
                token.text += static_cast<char>(take());
            else
                token.text += static_cast<char>(c);
        }
        take();
    }

    /// A number: decimal digits, or a based constant `[SIZE] '[s]BASE DIGITS`.
    void number(Token &token) {
        token.kind = Token::Kind::Number;
        while ((look() >= '0' && look() <= '9') || look() == '_')
            token.text += static_cast<char>(take());
        while (isSpace(look()) && !token.text.empty())
            take();
        if (look() != '\'')
            return;
        token.kind = Token::Kind::Constant;
        token.text += static_cast<char>(take());
        if (look() == 's' || look() == 'S')
            take();
        const int base = look();
        if (std::string_view("bBoOdDhH").find(static_cast<char>(base)) == std::string_view::npos)
            fail(token.line, "expected a base (b, o, d or h) after \"'\" in '" + token.text + "'");
        token.text += static_cast<char>(std::tolower(take()));
        while (isSpace(look()))
            take();
        while (look() != end && (std::isxdigit(look()) ||
                                 std::string_view("xXzZ?_").find(static_cast<char>(look())) !=
                                     std::string_view::npos))
            token.text += static_cast<char>(std::tolower(take()));
    }
};

// ---------------------------------------------------------------------------------------------
// Modules as read

using LocalBit = std::uint32_t;
/// Bits that are no net of the module: constants and undefined values.
constexpr LocalBit bitZero = UINT32_MAX - 3, bitOne = UINT32_MAX - 2, bitX = UINT32_MAX - 1,
                   bitZ = UINT32_MAX;
// The four reserved values are the largest a `LocalBit` can hold, so one comparison is enough. It
// is true for x and z as well as for 0 and 1; real bits have to be numbered below them.
constexpr bool isConstant(LocalBit bit) {
    return bit >= bitZero;
}

// `None` marks a net declared without a direction. `finishPorts` refuses a listed port that still
// has it when the module ends.
enum class Direction : std::uint8_t { None, Input, Output, Inout };
enum class NetKind : std::uint8_t { Wire, Supply0, Supply1 };

/// The bounds `[msb:lsb]` of a vector.
struct Range {
    std::int32_t msb = 0, lsb = 0;

    std::uint32_t width() const {
        return static_cast<std::uint32_t>(
            (msb >= lsb ? std::int64_t{msb} - lsb : std::int64_t{lsb} - msb) + 1);
    }
    /// The bit at `index`, counted from the most significant, or nothing out of range.
    std::optional<std::uint32_t> offset(long index) const {
        if (msb >= lsb ? index > msb || index < lsb : index < msb || index > lsb)
            return std::nullopt;
        return static_cast<std::uint32_t>(msb >= lsb ? msb - index : index - msb);
    }
    /// The index of the bit `offset` places from the most significant.
    long index(std::uint32_t offset) const {
        return msb >= lsb ? msb - static_cast<long>(offset) : msb + static_cast<long>(offset);
    }
};

/// A net of a module: a million of them are read for a flat netlist, so each is kept small, its
/// name in the module's text of names, its line in the module's net lines and the range of a
/// vector (a few of them) in its ranges.
struct NetDecl {
    static constexpr std::uint32_t scalar = (std::uint32_t{1} << 27) - 1;

    LocalBit first = 0;
    std::uint32_t range : 27 = scalar; // in the module's ranges
    Direction direction : 2 = Direction::None;
    NetKind kind : 2 = NetKind::Wire;
    bool used : 1 = false; // by an expression: its range can no longer change

    bool vector() const { return range != scalar; }
};
static_assert(sizeof(NetDecl) == 8, "a flat netlist keeps a million of them");

using StringId = std::uint32_t;
constexpr StringId noString = UINT32_MAX;

/// A connection of an instance: the pin's name and its bits. A connection of one bit (nearly
/// every one of a flat netlist) holds the bit; a wider one holds where its bits stand in the
/// module's bits, after their count.
struct Connection {
    static constexpr std::uint32_t byPosition = (std::uint32_t{1} << 30) - 1;
    std::uint32_t pin : 30 = byPosition; // a StringId
    std::uint32_t empty : 1 = 0;         // `.A()` or an empty place: no bits
    std::uint32_t single : 1 = 0;
    std::uint32_t bits = 0; // the one bit, else where the count of the bits stands

    bool named() const { return pin != byPosition; }
};
static_assert(sizeof(Connection) == 8, "a million instances keep three million connections");

/// An instance, a primitive or an `assign`. Its name and connections end where the next item's
/// begin; its line is in the module's item lines, the parameters of the few instances that have
/// them in the module's parameters.
struct Item {
    enum class Kind : std::uint8_t { Instance, Primitive, Assign };
    static constexpr std::uint32_t largestNameBegin = (std::uint32_t{1} << 30) - 1;
    StringId type = noString;         // the cell or module; for a primitive, its gate type
    std::uint32_t nameBegin : 30 = 0; // in the module's instance names
    Kind kind : 2 = Kind::Instance;
    std::uint32_t firstConnection = 0;
};
static_assert(sizeof(Item) == 12, "a flat netlist keeps a million of them");

struct Module {
    std::string name;
    std::uint64_t line = 0;
    std::vector<std::string> portNames;                          // in the port list's order
    std::vector<std::uint32_t> ports;                            // nets of the ports, in that order
    std::unordered_map<std::string, std::uint32_t> portPosition; // in the port list
    HugeVector<NetDecl> nets;
    /// Where each net's name begins in the net names; it ends where the next net's begins.
    HugeVector<std::uint32_t> netNameBegins;
    Positions netLines;        // where each net is declared (or first used)
    std::vector<Range> ranges; // of the vectors among the nets
    std::string netNames;      // the nets' names one after the other
    TextIndex netIndex;        // over the nets' names
    LocalBit bitCount = 0;
    HugeVector<Item> items;
    Positions itemLines;
    /// `NAME=VALUE ...` of the cell instances that have parameters, by item, in item order.
    std::vector<std::pair<std::uint32_t, StringId>> parameters;
    HugeVector<Connection> connections;
    HugeVector<LocalBit> bits;
    std::string instanceNames;
    bool cellsFile = false;

    bool onlyPorts() const { return items.empty(); }
    /// Makes room at once for what a module of about `bytes` of text holds, at the sizes flat
    /// netlists have (some 50 bytes an instance and a net, 18 a connection, 8 a name), so that
    /// its tables are made once and not copied as they double. Only what is filled takes memory.
    void makeRoom(std::uint64_t bytes) {
        const auto text = static_cast<std::size_t>(std::min(bytes, std::uint64_t{1} << 28));
        nets.reserve(text / 48);
        netNameBegins.reserve(text / 48);
        netLines.reserve(text / 48);
        items.reserve(text / 48);
        itemLines.reserve(text / 48);
        connections.reserve(text / 16); // the bits are only those of wider connections
        netNames.reserve(text / 6);
        instanceNames.reserve(text / 6);
        // The index is filled at once, so it is given room for the nets a flat netlist of this
        // size usually has (some 64 bytes a net), not for as many as it could have.
        netIndex.reserve(text / 64);
    }
    std::string_view nameOf(std::uint32_t net) const {
        const std::uint32_t begin = netNameBegins[net];
        const std::uint32_t end = net + 1 < netNameBegins.size()
                                      ? netNameBegins[net + 1]
                                      : static_cast<std::uint32_t>(netNames.size());
        return std::string_view(netNames).substr(begin, end - begin);
    }
    auto netName() const {
        return [this](std::uint32_t net) { return nameOf(net); };
    }
    /// The net declared (or used) by the name, or TextIndex::none.
    std::uint32_t netNamed(std::string_view name) const { return netIndex.find(name, netName()); }
    /// The same, for a name whose TextIndex::textHash() is `hash`.
    std::uint32_t netNamed(std::string_view name, std::size_t hash) const {
        return netIndex.find(name, hash, netName());
    }
    Range rangeOf(std::uint32_t net) const {
        return nets[net].vector() ? ranges[nets[net].range] : Range{};
    }
    std::uint32_t widthOf(std::uint32_t net) const {
        return nets[net].vector() ? ranges[nets[net].range].width() : 1;
    }
    std::uint64_t lineOf(std::uint32_t net) const { return netLines[net]; }
    /// Makes the net a vector of the bounds; its width changes, its first bit does not. False
    /// when the module has as many vectors as it can keep.
    bool setRange(std::uint32_t net, std::pair<std::int32_t, std::int32_t> bounds) {
        if (ranges.size() >= NetDecl::scalar)
            return false;
        nets[net].range = static_cast<std::uint32_t>(ranges.size());
        ranges.push_back(Range{bounds.first, bounds.second});
        return true;
    }
    std::string bitName(std::uint32_t net, std::uint32_t offset) const {
        if (!nets[net].vector())
            return std::string(nameOf(net));
        return std::string(nameOf(net)) + "[" + std::to_string(rangeOf(net).index(offset)) + "]";
    }
    /// Adds a net of the name unless one has it; returns the net that has it and whether it is
    /// the new one. One search of the index either way.
    /// `hash` is the name's TextIndex::textHash().
    std::pair<std::uint32_t, bool> addNet(std::string_view name, std::size_t hash,
                                          std::uint64_t line) {
        const auto added = static_cast<std::uint32_t>(nets.size());
        const auto nameBegin = static_cast<std::uint32_t>(netNames.size());
        NetDecl net;
        net.first = bitCount;
        nets.push_back(net);
        netNameBegins.push_back(nameBegin);
        netNames.append(name);
        const std::uint32_t found = netIndex.insert(added, hash, netName());
        if (found == added) {
            netLines.push_back(line);
            return {added, true};
        }
        nets.pop_back();
        netNameBegins.pop_back();
        netNames.resize(nameBegin);
        return {found, false};
    }
    std::size_t indexOf(const Item &item) const {
        return static_cast<std::size_t>(&item - items.data());
    }
    std::uint64_t lineOf(const Item &item) const { return itemLines[indexOf(item)]; }
    StringId parametersOf(const Item &item) const {
        const auto index = static_cast<std::uint32_t>(indexOf(item));
        const auto found = std::lower_bound(parameters.begin(), parameters.end(), index,
                                            [](const std::pair<std::uint32_t, StringId> &entry,
                                               std::uint32_t i) { return entry.first < i; });
        return found != parameters.end() && found->first == index ? found->second : noString;
    }
    std::string_view instanceName(const Item &item) const {
        const std::size_t index = indexOf(item);
        const std::uint32_t end = index + 1 < items.size()
                                      ? items[index + 1].nameBegin
                                      : static_cast<std::uint32_t>(instanceNames.size());
        return std::string_view(instanceNames).substr(item.nameBegin, end - item.nameBegin);
    }
    std::span<const Connection> connectionsOf(const Item &item) const {
        const std::size_t index = indexOf(item);
        const std::size_t end =
            index + 1 < items.size() ? items[index + 1].firstConnection : connections.size();
        return {connections.data() + item.firstConnection, end - item.firstConnection};
    }
    std::span<const LocalBit> bitsOf(const Connection &connection) const {
        if (connection.single)
            return {&connection.bits, 1};
        if (connection.empty)
            return {};
        return {bits.data() + connection.bits + 1, bits[connection.bits]};
    }
    /// The connection of the bits pushed after the count's place at `countAt`: a single bit
    /// leaves the module's bits as they were before the count.
    Connection connectionOf(std::uint32_t countAt) {
        Connection connection;
        const auto width = static_cast<std::uint32_t>(bits.size() - countAt - 1);
        if (width == 1) {
            connection.single = 1;
            connection.bits = bits.back();
            bits.resize(countAt);
        } else {
            bits[countAt] = width;
            connection.bits = countAt;
        }
        return connection;
    }
};

/// Strings many items share (types, pin names), each kept once.
class Strings {
public:
    StringId intern(std::string_view text) { return intern(text, TextIndex::textHash(text)); }
    /// The same, for a text whose TextIndex::textHash() is `hash`.
    StringId intern(std::string_view text, std::size_t hash) {
        const auto textOf = [this](StringId id) -> std::string_view { return texts_[id]; };
        const StringId found = index_.find(text, hash, textOf);
        if (found != TextIndex::none)
            return found;
        texts_.emplace_back(text);
        const auto id = static_cast<StringId>(texts_.size() - 1);
        index_.insert(id, hash, textOf);
        return id;
    }
    const std::string &operator[](StringId id) const { return texts_[id]; }

private:
    std::deque<std::string> texts_;
    TextIndex index_;
};

// ---------------------------------------------------------------------------------------------
// Reading modules

/// The bits of a constant (`4'hF`, `1'bx`, `12`), the most significant first.
std::vector<LocalBit> constantBits(const Token &token, const Lexer &lexer) {
    // Limits a size to 16777216 bits, so that a short constant in the input cannot ask for an
    // enormous vector.
    constexpr std::uint64_t widest = std::uint64_t{1} << 24;
    const std::string &text = token.text;
    std::vector<LocalBit> bits;
    // A number without a base is 32 bits wide: `5` becomes 29 zeros followed by 1, 0, 1. Where
    // fewer or more bits are needed, `fitted` adjusts it later.
    if (token.kind == Token::Kind::Number) {
        std::uint64_t value = 0;
        std::string digits;
        std::remove_copy(text.begin(), text.end(), std::back_inserter(digits), '_');
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size())
            lexer.fail(token.line, "the number '" + text + "' is too large");
        for (int b = 31; b >= 0; --b)
            bits.push_back(((value >> b) & 1) != 0 ? bitOne : bitZero);
        return bits;
    }
    const auto quote = text.find('\'');
    // The width when no size stands before the quote, as in `'hF`.
    std::uint64_t width = 32;
    if (quote > 0) {
        std::string size;
        std::remove_copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(quote),
                         std::back_inserter(size), '_');
        const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), width);
        if (error != std::errc() || width == 0 || width > widest)
            lexer.fail(token.line, "the constant '" + text + "' has a size out of range");
    }
    const char base = text[quote + 1];
    std::string digits;
    std::remove_copy(text.begin() + static_cast<std::ptrdiff_t>(quote) + 2, text.end(),
                     std::back_inserter(digits), '_');
    if (digits.empty())
        lexer.fail(token.line, "the constant '" + text + "' has no digits");
    // Decimal digits do not map to groups of bits, so this base is converted as a whole. A lone x,
    // z or ? fills the full width instead of being converted.
    if (base == 'd') {
        std::uint64_t value = 0;
        const bool undefined =
            digits.size() == 1 && std::string_view("xz?").find(digits[0]) != std::string_view::npos;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (!undefined && (error != std::errc() || end != digits.data() + digits.size()))
            lexer.fail(token.line, "the constant '" + text + "' is not a decimal number");
        // Runs from the most significant bit down; `b-- > 0` tests before it decrements, so bit 0
        // is included and the unsigned counter does not wrap. Bits from 64 up are zero without
        // shifting, since shifting a 64-bit value by 64 or more is undefined: `70'd1` starts with
        // six such zeros.
        for (std::uint64_t b = width; b-- > 0;)
            bits.push_back(undefined                           ? (digits[0] == 'x' ? bitX : bitZ)
                           : b < 64 && ((value >> b) & 1) != 0 ? bitOne
                                                               : bitZero);
        return bits;
    }
    const int perDigit = base == 'b' ? 1 : base == 'o' ? 3 : 4;
    for (const char digit : digits) {
        int value = 0;
        // Zero means that the digit is an ordinary one. That works because both `bitX` and `bitZ`
        // are far from zero.
        LocalBit fill = 0;
        if (digit == 'x' || digit == 'z' || digit == '?')
            fill = digit == 'x' ? bitX : bitZ;
        else if (std::isdigit(static_cast<unsigned char>(digit)))
            value = digit - '0';
        else
            value = digit - 'a' + 10;
        // A digit has to fit in its group of bits: in octal 8 is refused, because it is not below
        // 1 << 3. Digits standing for x or z have no value and skip the test.
        if (fill == 0 && value >= (1 << perDigit))
            lexer.fail(token.line, "the constant '" + text + "' has a digit out of its base");
        for (int b = perDigit - 1; b >= 0; --b)
            bits.push_back(fill != 0 ? fill : ((value >> b) & 1) != 0 ? bitOne : bitZero);
    }
    // Fit to the size: cut the most significant, or extend (with x or z when the first digit
    // is one).
    if (bits.size() > width)
        bits.erase(bits.begin(), bits.end() - static_cast<std::ptrdiff_t>(width));
    // At least one digit was read and the width is at least 1, so `front` exists even after the
    // cut. `2'hF` is cut to 11, `6'hF` is extended to 001111, and `4'bx1` becomes x, x, x, 1.
    const LocalBit extension =
        bits.front() == bitX || bits.front() == bitZ ? bits.front() : bitZero;
    bits.insert(bits.begin(), width - bits.size(), extension);
    return bits;
}

/// Reads the modules of one file.
class Parser {
public:
    /// `expectedSize` is the file's size in bytes where it is known, else 0.
    Parser(std::istream &in, std::string source, bool cellsFile, Strings &strings,
           std::vector<Module> &modules, std::uint64_t expectedSize = 0)
        : lexer_(in, std::move(source)), cellsFile_(cellsFile), strings_(strings),
          modules_(modules), expectedSize_(expectedSize) {}

    void read() {
        while (true) {
            const Token &token = lexer_.next();
            if (token.kind == Token::Kind::End)
                return;
            if (token.isWord("module") || token.isWord("macromodule"))
                module(token.line);
            else if (cellsFile_)
                continue; // primitives (UDPs) and anything else between the modules
            else if (token.isWord("primitive"))
                lexer_.fail(token.line, "user-defined primitives are not supported");
            else
                lexer_.fail(token.line, "expected 'module', found '" + token.text + "'");
        }
    }

private:
    Lexer lexer_;
    bool cellsFile_;
    Strings &strings_;
    std::vector<Module> &modules_;
    std::uint64_t expectedSize_;
    // Points into `modules_`, whose elements may move when a module is added, so it is set anew at
    // the start of each module.
    Module *module_ = nullptr;
    std::unordered_set<std::string> listedPorts_; // of the module being read

    [[noreturn]] void fail(std::uint64_t line, const std::string &reason) const {
        lexer_.fail(line, reason);
    }

    // The end of the file is tested first because its token has no text to show. Next come
    // behavioural words, for which the advice to synthesize helps more than naming the token that
    // was expected.
    [[noreturn]] void unexpected(const Token &token, const std::string &expected) const {
        if (token.kind == Token::Kind::End)
            fail(token.line, "the file ends where " + expected + " is expected");
        if (token.kind == Token::Kind::Identifier && behaviouralWords.contains(token.text))
            fail(token.line, std::string(behavioural));
        fail(token.line, "expected " + expected + ", found '" + token.text + "'");
    }

    const Token &expect(char c) {
        const Token &token = lexer_.next();
        if (!token.is(c))
            unexpected(token, std::string("'") + c + "'");
        return token;
    }

    const Token &nameToken(const std::string &what) {
        const Token &token = lexer_.next();
        if (!token.isName())
            unexpected(token, what);
        return token;
    }
    const std::string &name(const std::string &what) { return nameToken(what).text; }

    std::int32_t rangeBound() {
        const Token *bound = &lexer_.next();
        const bool negative = bound->is('-');
        if (negative)
            bound = &lexer_.next();
        const Token &token = *bound;
        if (token.kind != Token::Kind::Number)
            unexpected(token, "a number");
        std::int32_t value = 0;
        const auto [end, error] =
            std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
        if (error != std::errc() || end != token.text.data() + token.text.size())
            fail(token.line, "the number '" + token.text + "' is out of range");
        return negative ? -value : value;
    }

    /// `[msb:lsb]` when one comes.
    std::optional<std::pair<std::int32_t, std::int32_t>> range() {
        if (!lexer_.peek().is('['))
            return std::nullopt;
        lexer_.next();
        const long msb = rangeBound();
        expect(':');
        const long lsb = rangeBound();
        expect(']');
        // Checks the distance in both directions, since either bound may be the larger. The limit
        // keeps one declaration from claiming a huge share of the local bit numbers.
        if (msb - lsb > (1L << 24) || lsb - msb > (1L << 24))
            fail(lexer_.line(),
                 "the range [" + std::to_string(msb) + ":" + std::to_string(lsb) + "] is too wide");
        return std::pair(static_cast<std::int32_t>(msb), static_cast<std::int32_t>(lsb));
    }

    // -- The module header and declarations

    void module(std::uint64_t line) {
        modules_.emplace_back();
        module_ = &modules_.back();
        module_->line = line;
        module_->cellsFile = cellsFile_;
        listedPorts_.clear();
        // A netlist's first module is most often all of it (a flat netlist).
        if (modules_.size() == 1 && expectedSize_ > lexer_.bytesRead())
            module_->makeRoom(expectedSize_ - lexer_.bytesRead());
        module_->name = name("a module name");
        if (lexer_.peek().is('#'))
            unexpected(lexer_.next(), "'(' or ';'");
        if (lexer_.peek().is('('))
            portList();
        expect(';');
        while (!lexer_.peek().isWord("endmodule")) {
            if (lexer_.peek().kind == Token::Kind::End)
                fail(line, "module '" + module_->name + "' is not closed ('endmodule' is missing)");
            if (cellsFile_)
                cellItem();
            else
                item();
        }
        lexer_.next();
        finishPorts();
        module_->netIndex.clear(); // names are looked up while the module is read, not after
    }

    void portList() {
        lexer_.next();
        if (lexer_.peek().is(')')) {
            lexer_.next();
            return;
        }
        std::optional<Direction> ansi;
        std::optional<std::pair<std::int32_t, std::int32_t>> ansiRange;
        NetKind kind = NetKind::Wire;
        while (true) {
            const Token &first = lexer_.peek();
            if (const auto direction = directionOf(first)) {
                lexer_.next();
                ansi = direction;
                kind = netKind();
                ansiRange = range();
            } else if (ansi &&
                       (netWords.contains(lexer_.peek().text) || lexer_.peek().isWord("signed"))) {
                kind = netKind();
                ansiRange = range();
            }
            const Token &port = lexer_.next();
            if (!port.isName())
                unexpected(port, ansi ? "a port name"
                                      : "a port name (port expressions are not supported)");
            module_->portNames.push_back(port.text);
            listedPorts_.insert(port.text);
            if (ansi)
                declare(port, *ansi, kind, ansiRange);
            const Token &after = lexer_.next();
            if (after.is(')'))
                return;
            if (!after.is(','))
                unexpected(after, "',' or ')'");
        }
    }

    static std::optional<Direction> directionOf(const Token &token) {
        if (token.isWord("input"))
            return Direction::Input;
        if (token.isWord("output"))
            return Direction::Output;
        if (token.isWord("inout"))
            return Direction::Inout;
        return std::nullopt;
    }

    /// An optional net type (and `signed`) after a direction.
    NetKind netKind() {
        // Loops so that a net type and `signed` may come in either order, or not at all. `signed`
        // is dropped, since it makes no difference to single bits. The first token that is neither
        // is left for the caller.
        NetKind kind = NetKind::Wire;
        while (true) {
            const Token &token = lexer_.peek();
            if (token.isWord("reg") || token.isWord("logic"))
                fail(token.line, std::string(behavioural));
            if (token.isWord("supply0") || token.isWord("supply1"))
                kind = token.text == "supply0" ? NetKind::Supply0 : NetKind::Supply1;
            else if (!netWords.contains(token.text) && !token.isWord("signed"))
                return kind;
            lexer_.next();
        }
    }

    /// Declares the net of a name or gives a port its direction and range; a second declaration
    /// must agree.
    std::uint32_t declare(const Token &token, Direction direction, NetKind kind,
                          const std::optional<std::pair<std::int32_t, std::int32_t>> &bounds) {
        Module &m = *module_;
        const std::string &name = token.text;
        const std::uint64_t line = token.line;
        if (m.netNames.size() + name.size() >= UINT32_MAX)
            fail(line, "module '" + m.name + "' is too large");
        const auto [index, fresh] = m.addNet(name, token.hash, line);
        NetDecl &net = m.nets[index];
        if (fresh) {
            if (bounds)
                setRange(index, *bounds, line);
            m.bitCount += m.widthOf(index);
        }
        if (!fresh && bounds) {
            const Range range = m.rangeOf(index);
            if (!net.vector() || range.msb != bounds->first || range.lsb != bounds->second) {
                if (net.used || net.vector())
                    fail(line, "'" + name +
                                   "' is declared again with another range (first on line " +
                                   std::to_string(m.lineOf(index)) + ")");
                // A scalar declared (as a port direction or a wire) before its range: renumbered.
                setRange(index, *bounds, line);
                net.first = m.bitCount;
                m.bitCount += m.widthOf(index);
            }
        }
        if (direction != Direction::None) {
            if (net.direction != Direction::None && net.direction != direction)
                fail(line, "port '" + name + "' is declared with two directions");
            net.direction = direction;
        }
        if (kind != NetKind::Wire)
            net.kind = kind;
        return index;
    }

    void setRange(std::uint32_t net, std::pair<std::int32_t, std::int32_t> bounds,
                  std::uint64_t line) {
        if (!module_->setRange(net, bounds))
            fail(line, "module '" + module_->name + "' is too large");
    }

    void declaration(Direction direction) {
        const NetKind kind = netKind();
        const auto bounds = range();
        while (true) {
            const Token &token = lexer_.next();
            if (!token.isName())
                unexpected(token, "a name");
            const std::uint32_t net = declare(token, direction, kind, bounds);
            if (direction != Direction::None && !listedPorts_.contains(token.text))
                fail(token.line, "'" + token.text + "' is declared " +
                                     (direction == Direction::Input ? "an input" : "an output") +
                                     " but is not in the port list of module '" + module_->name +
                                     "'");
            if (lexer_.peek().is('='))
                netAssignment(net, token.line);
            const Token &after = lexer_.next();
            if (after.is(';'))
                return;
            if (!after.is(','))
                unexpected(after, "',' or ';'");
        }
    }

    void finishPorts() {
        Module &m = *module_;
        for (const std::string &port : m.portNames) {
            const std::uint32_t found = m.netNamed(port);
            // A port that was listed but not declared is absent from the index, and one declared
            // merely as a wire has no direction. Neither could be connected from outside, so both
            // are refused.
            if (found == TextIndex::none || m.nets[found].direction == Direction::None)
                fail(m.line, "port '" + port + "' of module '" + m.name + "' has no direction");
            // The position stored is the port's place in the list, the same that a connection by
            // position uses. Inserting fails for a repeated name, which would leave a connection
            // by name ambiguous.
            if (!m.portPosition.emplace(port, static_cast<std::uint32_t>(m.ports.size())).second)
                fail(m.line, "port '" + port + "' of module '" + m.name + "' is listed twice");
            m.ports.push_back(found);
        }
    }

    // -- Items

    /// An item of a cells file: only the ports count.
    void cellItem() {
        const Token &token = lexer_.next();
        if (const auto direction = directionOf(token))
            declaration(*direction);
    }

    void item() {
        const Token &token = lexer_.peek();
        if (token.mayBeKeyword()) {
            if (const auto direction = directionOf(token)) {
                lexer_.next();
                return declaration(*direction);
            }
            if (netWords.contains(token.text))
                return declaration(Direction::None);
            if (token.text == "assign") {
                lexer_.next();
                return assignments();
            }
            if (token.text == "specify") {
                while (!lexer_.next().isWord("endspecify"))
                    if (lexer_.peek().kind == Token::Kind::End)
                        unexpected(lexer_.peek(), "'endspecify'");
                return;
            }
            if (behaviouralWords.contains(token.text))
                fail(token.line, std::string(behavioural));
            if (unsupportedPrimitives.contains(token.text))
                fail(token.line, "the primitive '" + token.text + "' is not supported");
            if (const auto found = primitives.find(token.text); found != primitives.end()) {
                lexer_.next();
                return primitiveInstances(found->second);
            }
        }
        if (token.isName())
            return instances();
        if (token.is(';')) {
            lexer_.next();
            return;
        }
        unexpected(lexer_.next(), "a declaration, an instance or 'endmodule'");
    }

    void netAssignment(std::uint32_t net, std::uint64_t line) {
        lexer_.next();
        Module &m = *module_;
        m.nets[net].used = true;
        addItem(Item::Kind::Assign, noString, {}, line);
        const std::uint32_t countAt = countHere(line);
        for (std::uint32_t b = 0; b < m.widthOf(net); ++b)
            m.bits.push_back(m.nets[net].first + b);
        m.connections.push_back(m.connectionOf(countAt));
        m.connections.push_back(expression());
    }

    void assignments() {
        while (true) {
            const std::uint64_t line = lexer_.peek().line;
            addItem(Item::Kind::Assign, noString, {}, line);
            module_->connections.push_back(expression());
            expect('=');
            module_->connections.push_back(expression());
            const Token &after = lexer_.next();
            if (after.is(';'))
                return;
            if (!after.is(','))
                unexpected(after, "',' or ';'");
        }
    }

    void addItem(Item::Kind kind, StringId type, std::string_view name, std::uint64_t line) {
        Module &m = *module_;
        Item item;
        item.kind = kind;
        item.type = type;
        if (m.instanceNames.size() + name.size() > Item::largestNameBegin)
            fail(line, "module '" + m.name + "' is too large");
        item.nameBegin = static_cast<std::uint32_t>(m.instanceNames.size());
        m.instanceNames.append(name);
        item.firstConnection = static_cast<std::uint32_t>(m.connections.size());
        m.items.push_back(item);
        m.itemLines.push_back(line);
    }

    /// Skips a delay `#5`, `#(1, 2)` or strength `(strong0, weak1)` of a primitive.
    void skipDelayAndStrength() {
        if (lexer_.peek().is('#')) {
            lexer_.next();
            // A delay is either one token, as in `#5`, or a list in parentheses. It does not
            // affect the network.
            if (lexer_.peek().is('('))
                skipParenthesized();
            else
                lexer_.next();
        }
    }

    void skipParenthesized() {
        const std::uint64_t line = lexer_.next().line;
        for (int depth = 1; depth > 0;) {
            const Token &token = lexer_.next();
            if (token.kind == Token::Kind::End)
                fail(line, "'(' is not closed");
            depth += token.is('(') ? 1 : token.is(')') ? -1 : 0;
        }
    }

    void primitiveInstances(std::string_view type) {
        skipDelayAndStrength();
        const StringId typeId = strings_.intern(type);
        while (true) {
            std::string instance;
            if (lexer_.peek().isName())
                instance = lexer_.next().text;
            if (lexer_.peek().is('['))
                fail(lexer_.peek().line, "arrays of instances are not supported");
            const std::uint64_t line = expect('(').line;
            addItem(Item::Kind::Primitive, typeId, instance, line);
            std::uint32_t count = 0;
            while (true) {
                module_->connections.push_back(expression());
                ++count;
                const Token &after = lexer_.next();
                if (after.is(')'))
                    break;
                if (!after.is(','))
                    unexpected(after, "',' or ')'");
            }
            if (count < 2)
                fail(line,
                     "the primitive '" + std::string(type) + "' needs an output and an input");
            const Token &after = lexer_.next();
            if (after.is(';'))
                return;
            if (!after.is(','))
                unexpected(after, "',' or ';'");
        }
    }

    /// `#(.NAME(VALUE), ...)` of a cell instance, as `NAME=VALUE` words.
    std::string parameters() {
        std::string text;
        lexer_.next();
        expect('(');
        while (!lexer_.peek().is(')')) {
            const Token token = lexer_.next();
            if (token.is('.')) {
                const std::string name = this->name("a parameter name");
                expect('(');
                std::string value;
                // Joins the tokens up to the closing parenthesis without spaces. `#(.WIDTH(8),
                // .INIT(4'hA))` becomes `WIDTH=8 INIT=4'ha`, the digits in lower case because the
                // lexer makes them so.
                for (Token part = lexer_.next(); !part.is(')'); part = lexer_.next()) {
                    if (part.kind == Token::Kind::End)
                        unexpected(part, "')'");
                    value += part.text;
                }
                text += (text.empty() ? "" : " ") + name + "=" + value;
            } else if (token.kind == Token::Kind::End) {
                unexpected(token, "')'");
            } else if (!token.is(',')) {
                // A value given by position has no name and is added as a word by itself; commas
                // merely separate.
                text += (text.empty() ? "" : " ") + token.text;
            }
        }
        lexer_.next();
        return text;
    }

    void instances() {
        const Token &type = lexer_.next();
        const StringId typeId = strings_.intern(type.text, type.hash);
        StringId parameterText = noString;
        if (lexer_.peek().is('#'))
            parameterText = strings_.intern(parameters());
        while (true) {
            const Token &instance = lexer_.next();
            if (!instance.isName())
                unexpected(instance, "an instance name");
            if (lexer_.peek().is('['))
                fail(instance.line, "arrays of instances are not supported");
            expect('(');
            addItem(Item::Kind::Instance, typeId, instance.text, instance.line);
            if (parameterText != noString)
                module_->parameters.emplace_back(module_->items.size() - 1, parameterText);
            connections();
            const Token &after = lexer_.next();
            if (after.is(';'))
                return;
            if (!after.is(','))
                unexpected(after, "',' or ';'");
        }
    }

    /// The connections of an instance up to its `)`: named `.A(x)`, `.A()` or by position.
    std::uint32_t connections() {
        std::uint32_t count = 0;
        if (lexer_.peek().is(')')) {
            lexer_.next();
            return 0;
        }
        while (true) {
            prefetchNetsAhead();
            if (lexer_.peek().is('.')) {
                lexer_.next();
                const Token &pinName = nameToken("a pin name");
                const StringId pin = strings_.intern(pinName.text, pinName.hash);
                if (pin >= Connection::byPosition)
                    fail(lexer_.line(), "module '" + module_->name + "' is too large");
                expect('(');
                Connection connection;
                if (lexer_.peek().is(')'))
                    connection.empty = true;
                else if (const Token *after = lexer_.ahead(1);
                         after != nullptr && after->is(')') && lexer_.peek().isName())
                    connection = nameConnection();
                else
                    connection = expression();
                connection.pin = pin;
                expect(')');
                module_->connections.push_back(connection);
            } else if (lexer_.peek().is(',') || lexer_.peek().is(')')) {
                Connection connection; // an empty place in an ordered list
                connection.empty = true;
                module_->connections.push_back(connection);
            } else {
                module_->connections.push_back(expression());
            }
            ++count;
            const Token &after = lexer_.next();
            if (after.is(')'))
                return count;
            if (!after.is(','))
                unexpected(after, "',' or ')'");
        }
    }

    /// Asks for the net index's slots of the names three connections ahead (`.A(n1), .B(n2)`
    /// takes six tokens a connection): in a large module nearly every lookup would miss the
    /// caches otherwise.
    void prefetchNetsAhead() const {
        for (std::size_t count = 21; count < 27; ++count)
            if (const Token *token = lexer_.ahead(count); token != nullptr && token->isName())
                module_->netIndex.prefetch(token->hash);
    }

    // -- Expressions: names, selects, constants, concatenations and replications

    /// Makes the place of the next connection's count, before its bits, and returns it.
    std::uint32_t countHere(std::uint64_t line) {
        const std::size_t here = module_->bits.size();
        if (here >= (std::size_t{1} << 31))
            fail(line, "module '" + module_->name + "' is too large");
        module_->bits.push_back(0);
        return static_cast<std::uint32_t>(here);
    }

    /// A concatenation being read: where its bits start, and its count when it replicates.
    struct Open {
        // The length of `bits` when the brace was opened. What has been added since then is the
        // content of the braces.
        std::size_t first;
        std::uint64_t repeat;
        bool replication;
    };

    /// The connection of a lone name, `.A(n1)`, as expression() reads it but in one step: the
    /// most of a netlist's connections are such.
    Connection nameConnection() {
        Module &m = *module_;
        const std::uint64_t line = lexer_.line();
        const std::uint32_t index = netUsed(lexer_.next());
        if (m.widthOf(index) != 1) {
            const std::uint32_t countAt = countHere(line);
            for (std::uint32_t b = 0; b < m.widthOf(index); ++b)
                m.bits.push_back(m.nets[index].first + b);
            return m.connectionOf(countAt);
        }
        if (m.bits.size() >= (std::size_t{1} << 31))
            fail(line, "module '" + m.name + "' is too large");
        Connection connection;
        connection.single = 1;
        connection.bits = m.nets[index].first;
        return connection;
    }

    Connection expression() {
        Module &m = *module_;
        const std::uint32_t countAt = countHere(lexer_.line());
        std::vector<Open> open;
        while (true) {
            const Token *token = &lexer_.next();
            if (token->is('{')) {
                const Token &count = lexer_.next();
                if (count.kind == Token::Kind::Number && lexer_.peek().is('{')) {
                    lexer_.next();
                    const auto repeat = constantValue(count);
                    open.push_back({m.bits.size(), repeat, true});
                    continue;
                }
                open.push_back({m.bits.size(), 1, false});
                token = &count;
            }
            primary(*token);
            while (!open.empty()) {
                const Token &after = lexer_.next();
                if (after.is(','))
                    break;
                if (!after.is('}'))
                    unexpected(after, "',' or '}'");
                const Open closed = open.back();
                open.pop_back();
                if (closed.replication) {
                    expect('}');
                    replicate(closed);
                }
            }
            if (open.empty())
                break;
        }
        if (m.bits.size() - countAt - 1 > (std::size_t{1} << 26))
            fail(lexer_.line(), "the expression is too wide");
        if (isOperator(lexer_.peek()))
            fail(lexer_.peek().line, std::string(behavioural));
        return m.connectionOf(countAt);
    }

    static bool isOperator(const Token &token) {
        return token.kind == Token::Kind::Punct &&
               std::string_view("~!&|^+-*/%<>?").find(token.text[0]) != std::string_view::npos;
    }

    std::uint64_t constantValue(const Token &token) {
        std::uint64_t value = 0;
        const auto [end, error] =
            std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
        if (error != std::errc() || value > (std::uint64_t{1} << 24))
            fail(token.line, "the replication count '" + token.text + "' is out of range");
        return value;
    }

    void replicate(const Open &closed) {
        auto &bits = module_->bits;
        const std::size_t width = bits.size() - closed.first;
        // Tested before anything is copied, so that nested counts cannot fill the memory first.
        // The count itself is at most 2^24, which `constantValue` has made sure of.
        if (width * closed.repeat > (std::size_t{1} << 26))
            fail(lexer_.line(), "the replication is too wide");
        if (closed.repeat == 0) {
            bits.resize(closed.first);
            return;
        }
        // Starts at 1 because the content already stands there once. The count 0 is handled above
        // by cutting that one copy off.
        for (std::uint64_t r = 1; r < closed.repeat; ++r)
            for (std::size_t b = 0; b < width; ++b)
                bits.push_back(bits[closed.first + b]);
    }

    void primary(const Token &token) {
        Module &m = *module_;
        if (token.kind == Token::Kind::Number || token.kind == Token::Kind::Constant) {
            const auto bits = constantBits(token, lexer_);
            m.bits.insert(m.bits.end(), bits.begin(), bits.end());
            return;
        }
        if (!token.isName()) {
            if (isOperator(token))
                fail(token.line, std::string(behavioural));
            unexpected(token, "a net, a constant or '{'");
        }
        const std::uint32_t index = netUsed(token);
        if (lexer_.peek().is('[')) {
            select(index, token);
            return;
        }
        const LocalBit first = m.nets[index].first;
        const std::uint32_t width = m.widthOf(index);
        for (std::uint32_t b = 0; b < width; ++b)
            m.bits.push_back(first + b);
    }

    /// The net of a name an expression uses; an undeclared name is an implicit one-bit wire.
    std::uint32_t netUsed(const Token &name) {
        Module &m = *module_;
        const std::uint32_t found = m.netNamed(name.text, name.hash);
        const std::uint32_t index =
            found != TextIndex::none ? found : declare(name, Direction::None, NetKind::Wire, {});
        m.nets[index].used = true;
        return index;
    }

    void select(std::uint32_t index, const Token &name) {
        lexer_.next();
        const long high = rangeBound();
        long low = high;
        if (lexer_.peek().is(':')) {
            lexer_.next();
            low = rangeBound();
        }
        expect(']');
        Module &m = *module_;
        const NetDecl &net = m.nets[index];
        const Range range = m.rangeOf(index);
        const auto first = range.offset(high), last = range.offset(low);
        if (!net.vector())
            fail(name.line,
                 "'" + name.text + "' is not a vector: it has no bit " + std::to_string(high));
        if (!first || !last)
            fail(name.line, "'" + name.text + "' has no bit " + std::to_string(first ? low : high));
        if (*first > *last)
            fail(name.line, "the part-select of '" + name.text + "' runs against its range");
        for (std::uint32_t b = *first; b <= *last; ++b)
            m.bits.push_back(net.first + b);
    }
};

// ---------------------------------------------------------------------------------------------
// Flattening

constexpr NetId noNet = UINT32_MAX;
constexpr NetId undefinedNet = UINT32_MAX - 1; // an x or z bit

/// A cell as instances use it: the cell and its ports by the interned pin name.
struct CellUse {
    const Cell *cell = nullptr;
    std::unordered_map<StringId, std::uint32_t> portOfPin;
    std::optional<std::uint32_t> typeId; ///< in the network, for instances without parameters
};

/// What an instance's type names.
struct Resolved {
    enum class Kind : std::uint8_t { Unknown, Cell, Module } kind = Kind::Unknown;
    // Set only for the kind `Cell`, as `module` below is only for the kind `Module`. The pointer
    // is not const because `typeOf` stores the type id in it.
    CellUse *cell = nullptr;
    std::uint32_t module = 0;
};

/// A module instance waiting to be flattened: its module, the path of its nets' names and the
/// nets its port bits are connected to (noNet where nothing is).
struct Frame {
    std::uint32_t module;
    std::string prefix;
    // One entry for each bit of each port, in the order of the port list and the most significant
    // bit first. `flattenOne` walks the ports the same way to match them up.
    std::vector<NetId> portNets;
};

class Flattener {
public:
    Flattener(std::vector<Module> &modules, std::size_t fileModules, Strings &strings,
              const CellLibrary *shared, const CellLibrary &liberty)
        : modules_(modules), fileModules_(fileModules), strings_(strings), shared_(shared),
          liberty_(liberty) {
        // The keys are views of the names in `modules_`, so that list must not change while the
        // flattener lives. The first module of a name wins. Within the netlist a repeated name is
        // an error, but in the cells files, which come after it, a repeat is passed over and the
        // earlier definition stands.
        for (std::uint32_t i = 0; i < modules_.size(); ++i) {
            const auto [where, fresh] = moduleIndex_.try_emplace(modules_[i].name, i);
            if (!fresh && i < fileModules_)
                throw NetlistError(PositionUnit::Line, modules_[i].line,
                                   "module '" + modules_[i].name +
                                       "' is defined twice (first on line " +
                                       std::to_string(modules_[where->second].line) + ")");
        }
    }

    Network flatten(const std::string &topName) {
        const std::uint32_t top = chooseTop(topName);
        checkNoCycle(top);
        // A flat netlist's network has about as many nets, gates and pins as its top module
        // has bits, items and connected bits.
        Module &module = modules_[top];
        network_.reserve(module.bitCount, module.items.size(),
                         module.connections.size() + module.bits.size());
        // The names of the top module's scalar nets become the network's without a copy.
        module.netNames.reserve(std::max(module.netNames.size(), std::string().capacity() + 1));
        keptNames_ = &module;
        std::vector<Frame> frames;
        frames.push_back({top, {}, topPorts(top)});
        for (bool first = true; !frames.empty(); first = false) {
            Frame frame = std::move(frames.back());
            frames.pop_back();
            const std::size_t before = frames.size();
            // The top module is flattened once: what it has made the network of is given back.
            flattenOne(frame, frames, first);
            std::reverse(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end());
        }
        for (const auto &[net, line] : topOutputs_)
            network_.addOutput(net, line);
        network_.keepTexts(std::move(module.netNames));
        return std::move(network_);
    }

private:
    std::vector<Module> &modules_;
    std::size_t fileModules_;
    Strings &strings_;
    const CellLibrary *shared_; // read before, looked up first
    const CellLibrary &liberty_;
    Network network_{PositionUnit::Line};
    std::unordered_map<std::string_view, std::uint32_t> moduleIndex_;
    // Remembers each type once it is looked up, unknown ones too. An unordered map keeps its
    // elements in place when it grows, so the references that `resolve` returns stay good.
    std::unordered_map<StringId, Resolved> resolved_;
    // Deques, because pointers to these cells and uses are kept while more are added at the end.
    std::deque<Cell> madeCells_;
    std::deque<CellUse> cellUses_;
    std::vector<std::pair<NetId, std::uint64_t>> topOutputs_;

    // The module being flattened.
    const Module *module_ = nullptr;
    const Frame *frame_ = nullptr;
    const Module *keptNames_ = nullptr; // the top module, whose net names the network keeps
    HugeVector<NetId> global_;
    HugeVector<std::uint32_t> netOfBit_; // empty where every net is a scalar: its bit's index
    // Joined by `assign`: a forest over the local bits, of those few that `assign` joins to
    // another.
    std::vector<bool> joined_;
    std::unordered_map<LocalBit, LocalBit> alias_;
    std::vector<LocalBit> fittedBits_;
    std::vector<std::uint32_t> portOfConnection_;
    std::vector<bool> portSeen_;
    std::vector<NetId> pins_;
    std::size_t releasedConnections_ = 0, releasedBits_ = 0; // of the module flattened once

    [[noreturn]] static void fail(std::uint64_t line, const std::string &reason) {
        throw NetlistError(PositionUnit::Line, line, reason);
    }

    // -- Cells and modules by name

    bool isCellsOnly(std::uint32_t module) const {
        return modules_[module].cellsFile || modules_[module].onlyPorts();
    }

    // Decides what a type name means, in a fixed order: a library cell first, then a module, then
    // a gate cell known by name. A module without content, or from a cells file, becomes a cell;
    // other modules are flattened. So a library can stand in for a module of the same name in the
    // netlist.
    const Resolved &resolve(StringId type) {
        const auto [where, fresh] = resolved_.try_emplace(type);
        if (!fresh)
            return where->second;
        Resolved &result = where->second;
        const std::string &name = strings_[type];
        const Cell *cell = libraryCell(name);
        // Empty on purpose: the library's cell is taken as it is, and the shared steps below make
        // its pins known.
        if (cell != nullptr) {
        } else if (const auto module = moduleIndex_.find(name); module != moduleIndex_.end()) {
            if (!isCellsOnly(module->second)) {
                result.kind = Resolved::Kind::Module;
                result.module = module->second;
                return result;
            }
            cell = &madeCells_.emplace_back(blackbox(modules_[module->second]));
        } else if (const auto gate = gateCell(name)) {
            cell = &madeCells_.emplace_back(yosysCell(name, *gate));
        } else {
            // Leaves the kind `Unknown` in the table without an error, as there is no line at
            // hand; `instance` reports it with the line of the instance.
            return result;
        }
        CellUse &use = cellUses_.emplace_back();
        use.cell = cell;
        // Interning may add strings while `name` is still referred to, which is harmless because
        // stored strings do not move.
        for (std::uint32_t p = 0; p < cell->ports.size(); ++p)
            use.portOfPin.emplace(strings_.intern(cell->ports[p].name), p);
        result.kind = Resolved::Kind::Cell;
        result.cell = &use;
        return result;
    }

    const Cell *libraryCell(const std::string &name) const {
        if (shared_ != nullptr)
            if (const auto found = shared_->find(name); found != shared_->end())
                return &found->second;
        const auto found = liberty_.find(name);
        return found != liberty_.end() ? &found->second : nullptr;
    }

    /// A module that declares only ports as a cell: its input bits, then its output bits.
    static Cell blackbox(const Module &module) {
        Cell cell;
        cell.type = module.name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> bits; // (port, bit)
        for (int pass = 0; pass < 2; ++pass)
            for (std::uint32_t p = 0; p < module.ports.size(); ++p) {
                const NetDecl &net = module.nets[module.ports[p]];
                if ((net.direction == Direction::Input) != (pass == 0))
                    continue;
                const std::uint32_t width = module.widthOf(module.ports[p]);
                for (std::uint32_t b = 0; b < width; ++b) {
                    bits.emplace_back(p, b);
                    cell.pinNames.push_back(module.bitName(module.ports[p], b));
                }
                (pass == 0 ? cell.inputs : cell.outputs) += width;
            }
        cell.ports.resize(module.ports.size());
        for (std::uint32_t p = 0; p < module.ports.size(); ++p) {
            cell.ports[p].name = module.nameOf(module.ports[p]);
            cell.ports[p].pins.resize(module.widthOf(module.ports[p]));
        }
        for (std::uint32_t pin = 0; pin < bits.size(); ++pin)
            cell.ports[bits[pin].first].pins[bits[pin].second] = pin;
        return cell;
    }

    static Cell yosysCell(const std::string &name, const GateCell &gate) {
        Cell cell;
        cell.type = name;
        cell.sequential = gate.storage;
        // The input names stand in one text with spaces between them. The last has no space after
        // it; the minimum turns npos into the length and the loop ends.
        for (std::size_t at = 0; at < gate.inputs.size();) {
            const auto end = std::min(gate.inputs.find(' ', at), gate.inputs.size());
            cell.pinNames.emplace_back(gate.inputs.substr(at, end - at));
            at = end + 1;
        }
        cell.inputs = static_cast<std::uint32_t>(cell.pinNames.size());
        cell.outputs = 1;
        cell.pinNames.emplace_back(gate.output);
        // Each port of such a cell is one bit wide, so port and pin have the same number, with the
        // output as the last.
        for (std::uint32_t p = 0; p < cell.pinNames.size(); ++p)
            cell.ports.push_back({cell.pinNames[p], {p}});
        return cell;
    }

    // -- The top module

    std::uint32_t chooseTop(const std::string &name) {
        if (!name.empty()) {
            const auto found = moduleIndex_.find(name);
            // A module from a cells file is in the index too, but cannot be the top, so it gets
            // the same message as a name that does not exist.
            if (found == moduleIndex_.end() || found->second >= fileModules_)
                throw NetlistError("no module '" + name + "' (--top)");
            return found->second;
        }
        // Without a given name the top is the one module that has content, is not a library cell
        // and is not instantiated by a module of the netlist. The three tests together keep cells
        // described in the netlist file, which nothing may instantiate, from being taken for tops.
        std::vector<bool> instantiated(fileModules_, false);
        for (std::size_t m = 0; m < fileModules_; ++m)
            for (const Item &item : modules_[m].items)
                if (item.kind == Item::Kind::Instance)
                    if (const auto found = moduleIndex_.find(strings_[item.type]);
                        found != moduleIndex_.end() && found->second < fileModules_)
                        instantiated[found->second] = true;
        std::vector<std::uint32_t> tops;
        for (std::uint32_t m = 0; m < fileModules_; ++m)
            if (!instantiated[m] && !modules_[m].onlyPorts() &&
                libraryCell(modules_[m].name) == nullptr)
                tops.push_back(m);
        if (tops.size() == 1)
            return tops.front();
        if (fileModules_ == 0)
            throw NetlistError("no module: not a Verilog netlist");
        if (tops.empty()) {
            // Nothing but cells (or a loop of modules): a lone module is the top all the same.
            if (fileModules_ == 1)
                return 0;
            throw NetlistError("no top module: every module is a cell or instantiated by "
                               "another; choose one with --top NAME");
        }
        std::string names;
        for (const std::uint32_t m : tops)
            names += (names.empty() ? "" : ", ") + modules_[m].name;
        throw NetlistError("several top modules: " + names + "; choose one with --top NAME");
    }

    /// Refuses a module that instantiates itself, directly or through others (depth first, with
    /// an explicit stack).
    void checkNoCycle(std::uint32_t top) {
        enum : std::uint8_t { unseen, open, done };
        std::vector<std::uint8_t> state(modules_.size(), unseen);
        struct Visit {
            std::uint32_t module;
            std::size_t item;
        };
        std::vector<Visit> stack{{top, 0}};
        state[top] = open;
        while (!stack.empty()) {
            Visit &visit = stack.back();
            const Module &module = modules_[visit.module];
            if (visit.item == module.items.size()) {
                state[visit.module] = done;
                stack.pop_back();
                continue;
            }
            const Item &item = module.items[visit.item++];
            if (item.kind != Item::Kind::Instance)
                continue;
            const Resolved &resolved = resolve(item.type);
            if (resolved.kind != Resolved::Kind::Module)
                continue;
            if (state[resolved.module] == open)
                fail(module.lineOf(item), "module '" + modules_[resolved.module].name +
                                              "' instantiates itself (instance '" +
                                              std::string(module.instanceName(item)) +
                                              "' in module '" + module.name + "')");
            if (state[resolved.module] == unseen) {
                state[resolved.module] = open;
                stack.push_back({resolved.module, 0});
            }
        }
    }

    std::vector<NetId> topPorts(std::uint32_t top) {
        const Module &module = modules_[top];
        std::vector<NetId> nets;
        for (const std::uint32_t port : module.ports) {
            const NetDecl &decl = module.nets[port];
            const std::uint64_t line = module.lineOf(port);
            if (decl.direction == Direction::Inout)
                fail(line, "inout port '" + std::string(module.nameOf(port)) +
                               "' of the top module: a port must "
                               "be an input or an output");
            for (std::uint32_t b = 0; b < module.widthOf(port); ++b) {
                const NetId net = network_.addNet();
                named(net, module.bitName(port, b), line);
                nets.push_back(net);
                if (decl.direction == Direction::Input)
                    network_.addInput(net, line);
                else
                    topOutputs_.emplace_back(net, line);
            }
        }
        return nets;
    }

    /// Gives `net` the source's name, or one of our own making when another net has it.
    /// `kept`: the name's characters are the top module's, which the network keeps.
    void named(NetId net, std::string_view name, std::uint64_t line, bool kept = false) {
        if (!(kept ? network_.nameFromKeptSource(net, name, line)
                   : network_.nameFromSource(net, name, line)))
            network_.nameGenerated(net, std::string(name));
    }

    // -- One module instance

    void flattenOne(const Frame &frame, std::vector<Frame> &children, bool once) {
        const Module &module = modules_[frame.module];
        module_ = &module;
        frame_ = &frame;
        global_.assign(module.bitCount, noNet);
        const bool scalars = module.ranges.empty();
        netOfBit_.assign(scalars ? 0 : module.bitCount, 0);
        for (std::uint32_t n = 0; n < module.nets.size(); ++n) {
            const NetDecl &net = module.nets[n];
            const std::uint32_t width = module.widthOf(n);
            for (std::uint32_t b = 0; b < width; ++b) {
                if (!scalars)
                    netOfBit_[net.first + b] = n;
                if (net.kind != NetKind::Wire)
                    global_[net.first + b] = network_.constant(net.kind == NetKind::Supply1);
            }
        }
        std::size_t portBit = 0;
        for (const std::uint32_t port : module.ports) {
            const NetDecl &net = module.nets[port];
            const std::uint32_t width = module.widthOf(port);
            for (std::uint32_t b = 0; b < width; ++b, ++portBit)
                if (frame.portNets[portBit] != noNet)
                    global_[net.first + b] = frame.portNets[portBit];
        }
        joinAssigned();
        if (once && scalars) // what netOf() needs is in the names and lines
            HugeVector<NetDecl>().swap(modules_[frame.module].nets);
        if (once) // a flat netlist names about as many nets as its module has bits
            network_.reserveNames(module.bitCount);
        for (std::size_t i = 0; i < module.items.size(); ++i) {
            const Item &item = module.items[i];
            if (once && i % releaseEvery == 0)
                releaseBefore(modules_[frame.module], i);
            switch (item.kind) {
            case Item::Kind::Assign:
                break;
            case Item::Kind::Primitive:
                primitive(item);
                break;
            case Item::Kind::Instance:
                instance(item, children);
                break;
            }
        }
    }

    static constexpr std::size_t releaseEvery = std::size_t{1} << 12;

    /// Gives back the memory of the items before `item` of a module flattened once, and of their
    /// names, connections and bits: a flat netlist of a million cells then never holds both its
    /// read module and its whole network.
    void releaseBefore(Module &module, std::size_t item) {
        const Item &next = module.items[item];
        // The wide connections' bits stand in their order: those before the next item's end
        // where the last wide connection before it ends.
        for (; releasedConnections_ < next.firstConnection; ++releasedConnections_) {
            const Connection &connection = module.connections[releasedConnections_];
            if (!connection.single && !connection.empty)
                releasedBits_ = connection.bits + 1 + module.bits[connection.bits];
        }
        releaseFront(module.items, item);
        module.itemLines.releaseFront(item);
        releaseFront(module.instanceNames, next.nameBegin);
        releaseFront(module.connections, next.firstConnection);
        releaseFront(module.bits, releasedBits_);
    }

    /// The net of a local bit, made (named by the instance path) the first time.
    NetId netOf(LocalBit bit) {
        if (isConstant(bit))
            return bit == bitZero  ? network_.constant(false)
                   : bit == bitOne ? network_.constant(true)
                                   : undefinedNet;
        const LocalBit root = find(bit);
        NetId &net = global_[root];
        if (net == noNet) {
            net = network_.addNet();
            // In a module of scalars, whose nets may be gone, the bit is its net.
            const std::uint32_t declared = netOfBit_.empty() ? root : netOfBit_[root];
            const bool scalar = netOfBit_.empty() || !module_->nets[declared].vector();
            const std::uint64_t line = module_->lineOf(declared);
            if (scalar && module_ == keptNames_)
                named(net, module_->nameOf(declared), line, true);
            else if (scalar)
                named(net, frame_->prefix + std::string(module_->nameOf(declared)), line);
            else
                named(net,
                      frame_->prefix +
                          module_->bitName(declared, root - module_->nets[declared].first),
                      line);
        }
        return net;
    }

    /// The bit that stands for all bits `assign` made one with `bit`.
    LocalBit find(LocalBit bit) {
        while (joined_[bit]) {
            LocalBit &parent = alias_.find(bit)->second;
            if (joined_[parent])
                parent = alias_.find(parent)->second;
            bit = parent;
        }
        return bit;
    }

    std::span<const LocalBit> bitsOf(const Connection &connection) const {
        return module_->bitsOf(connection);
    }

    /// The bits of a connection made `width` wide: a constant is cut or extended with zeros; a
    /// connection of nets must have the width.
    /// `what` is a function that names the pin or side for a message, called only on failure.
    /// The bits are valid until the next call.
    template <typename What>
    std::span<const LocalBit> fitted(const Connection &connection, std::size_t width,
                                     std::uint64_t line, What what) {
        const auto bits = bitsOf(connection);
        if (bits.size() == width)
            return bits;
        // Numbers are often written without a size, so a constant may differ in width. For nets a
        // difference is taken as a mistake and refused.
        if (!std::all_of(bits.begin(), bits.end(), isConstant))
            fail(line, what() + " has " + std::to_string(width) + " bit(s) but is connected to " +
                           std::to_string(bits.size()));
        fittedBits_.assign(width, bitZero);
        // Copies from the least significant end. `2'b10` on four bits becomes 0010, and the 32
        // bits of a plain `1` on a single pin leave just the final 1.
        for (std::size_t i = 0; i < std::min(width, bits.size()); ++i)
            fittedBits_[width - 1 - i] = bits[bits.size() - 1 - i];
        return fittedBits_;
    }

    // The net of a bit that an input reads. The constants 0 and 1 are fine here, whereas x and z
    // are refused, as no net has such a value.
    template <typename What> NetId driving(LocalBit bit, std::uint64_t line, What what) {
        const NetId net = netOf(bit);
        if (net == undefinedNet)
            fail(line, "an undefined bit (x or z) drives " + what());
        return net;
    }

    // The net of a bit that an output writes to. A constant of any value is refused before `netOf`
    // is asked, since otherwise the shared constant net would get a second driver.
    template <typename What> NetId driven(LocalBit bit, std::uint64_t line, What what) {
        const NetId net = isConstant(bit) ? undefinedNet : netOf(bit);
        if (net == undefinedNet)
            fail(line, what() + " drives a constant");
        return net;
    }

    std::string instanceText(const Item &item) const {
        const auto name = module_->instanceName(item);
        return name.empty() ? std::string() : " of '" + std::string(name) + "'";
    }

    /// Makes the two sides of each `assign` one net, so that a chain of them costs nothing and
    /// a name nothing drives may pass through them to names nothing reads. Where both sides are
    /// nets already (ports, supplies, constants), a BUF drives the left from the right.
    void joinAssigned() {
        joined_.assign(module_->bitCount, false);
        alias_.clear();
        std::vector<std::pair<LocalBit, LocalBit>> buffers; // (from, to)
        std::vector<std::uint64_t> bufferLines;
        for (const Item &item : module_->items) {
            if (item.kind != Item::Kind::Assign)
                continue;
            const std::uint64_t line = module_->lineOf(item);
            const auto sides = module_->connectionsOf(item);
            const auto leftBits = bitsOf(sides[0]);
            const auto right = fitted(sides[1], leftBits.size(), line,
                                      [] { return std::string("the left side of 'assign'"); });
            for (std::size_t b = 0; b < right.size(); ++b)
                if (!join(leftBits[b], right[b], line)) {
                    buffers.emplace_back(right[b], leftBits[b]);
                    bufferLines.push_back(line);
                }
        }
        const std::uint32_t buf = network_.typeId("BUF");
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            const NetId from = netOf(buffers[i].first);
            const NetId to = netOf(buffers[i].second);
            network_.addGate(buf, {&from, 1}, {&to, 1}, bufferLines[i]);
        }
    }

    /// Joins the bits of one side of an `assign`; false when a BUF must join them instead.
    bool join(LocalBit left, LocalBit right, std::uint64_t line) {
        if (isConstant(left))
            fail(line, "'assign' drives a constant");
        if (right == bitX || right == bitZ)
            return true; // the left stays undriven
        const LocalBit leftRoot = find(left);
        if (isConstant(right)) {
            const NetId constant = network_.constant(right == bitOne);
            if (global_[leftRoot] == noNet)
                global_[leftRoot] = constant;
            return global_[leftRoot] == constant;
        }
        const LocalBit rightRoot = find(right);
        if (leftRoot == rightRoot)
            return true;
        if (global_[leftRoot] != noNet && global_[rightRoot] != noNet)
            return global_[leftRoot] == global_[rightRoot];
        // The driving side names the net, unless only the left has one already.
        const auto [joined, root] = global_[leftRoot] != noNet ? std::pair(rightRoot, leftRoot)
                                                               : std::pair(leftRoot, rightRoot);
        alias_[joined] = root;
        joined_[joined] = true;
        return true;
    }

    void primitive(const Item &item) {
        const std::string &type = strings_[item.type];
        const std::uint64_t line = module_->lineOf(item);
        const bool manyOutputs = type == "NOT" || type == "BUF";
        const auto connections = module_->connectionsOf(item);
        const auto count = static_cast<std::uint32_t>(connections.size());
        std::vector<NetId> terms;
        for (std::uint32_t t = 0; t < count; ++t) {
            const Connection &connection = connections[t];
            const auto what = [&] {
                return "terminal " + std::to_string(t + 1) + instanceText(item);
            };
            if (connection.empty)
                fail(line, what() + " is not connected");
            const LocalBit bit = fitted(connection, 1, line, what).front();
            const bool output = manyOutputs ? t + 1 < count : t == 0;
            terms.push_back(output ? driven(bit, line, what) : driving(bit, line, what));
        }
        const std::uint32_t typeId = network_.typeId(type);
        if (!manyOutputs) {
            network_.addGate(typeId, {terms.data() + 1, terms.size() - 1}, {terms.data(), 1}, line);
            return;
        }
        for (std::uint32_t t = 0; t + 1 < count; ++t)
            network_.addGate(typeId, {&terms.back(), 1}, {&terms[t], 1}, line);
    }

    void instance(const Item &item, std::vector<Frame> &children) {
        const Resolved &resolved = resolve(item.type);
        if (resolved.kind == Resolved::Kind::Unknown)
            fail(module_->lineOf(item), "cell " + strings_[item.type] +
                                            " is unknown: give its library with --liberty FILE");
        if (resolved.kind == Resolved::Kind::Cell)
            return cellInstance(item, *resolved.cell);
        if (module_->parametersOf(item) != noString)
            fail(module_->lineOf(item), "parameters of module '" + strings_[item.type] +
                                            "' cannot be given: " + std::string(behavioural));
        children.push_back(childFrame(item, resolved.module));
    }

    /// The port each connection of an instance goes to, checked: a known pin, once. `owner`
    /// names the cell or module for a message ("cell NAND2X1"). Valid until the next call.
    template <typename PortOf, typename Owner>
    std::span<const std::uint32_t> portsOf(const Item &item, std::size_t portCount, PortOf portOf,
                                           Owner owner) {
        std::vector<std::uint32_t> &ports = portOfConnection_;
        std::vector<bool> &seen = portSeen_;
        const std::uint64_t line = module_->lineOf(item);
        const auto connections = module_->connectionsOf(item);
        ports.assign(connections.size(), 0);
        seen.assign(portCount, false);
        for (std::uint32_t c = 0; c < connections.size(); ++c) {
            const Connection &connection = connections[c];
            std::uint32_t port = c;
            if (connection.named()) {
                const auto found = portOf(connection.pin);
                if (!found)
                    fail(line, owner() + " has no pin " + strings_[connection.pin] +
                                   ": give its library with --liberty FILE");
                port = *found;
            } else if (c >= portCount) {
                fail(line, owner() + " has " + std::to_string(portCount) + " pins, connected to " +
                               std::to_string(connections.size()));
            }
            if (seen[port])
                fail(line, "a pin" + instanceText(item) + " is connected twice");
            seen[port] = true;
            ports[c] = port;
        }
        return ports;
    }

    void cellInstance(const Item &item, CellUse &use) {
        const Cell &cell = *use.cell;
        const auto owner = [&] { return "cell " + strings_[item.type]; };
        const auto ports = portsOf(
            item, cell.ports.size(),
            [&](StringId pin) -> std::optional<std::uint32_t> {
                const auto found = use.portOfPin.find(pin);
                return found == use.portOfPin.end() ? std::nullopt : std::optional(found->second);
            },
            owner);
        std::vector<NetId> &pins = pins_;
        pins.assign(cell.inputs + cell.outputs, noNet);
        const std::uint64_t line = module_->lineOf(item);
        const auto connections = module_->connectionsOf(item);
        for (std::uint32_t c = 0; c < connections.size(); ++c) {
            const Connection &connection = connections[c];
            if (connection.empty)
                continue;
            const CellPort &port = cell.ports[ports[c]];
            const auto what = [&] { return "pin " + port.name + instanceText(item); };
            const auto bits = fitted(connection, port.pins.size(), line, what);
            for (std::size_t b = 0; b < bits.size(); ++b)
                pins[port.pins[b]] = port.pins[b] < cell.inputs ? driving(bits[b], line, what)
                                                                : driven(bits[b], line, what);
        }
        for (std::uint32_t p = 0; p < pins.size(); ++p) {
            if (pins[p] != noNet)
                continue;
            if (p < cell.inputs)
                fail(line, "input pin " + cell.pinNames[p] + instanceText(item) + " (" +
                               strings_[item.type] + ") is not connected");
            pins[p] = network_.addNet();
            network_.nameGenerated(pins[p], frame_->prefix +
                                                std::string(module_->instanceName(item)) +
                                                hierarchySeparator + cell.pinNames[p]);
        }
        network_.addGate(typeOf(item, use), {pins.data(), cell.inputs},
                         {pins.data() + cell.inputs, cell.outputs}, line);
    }

    /// The network's type of an instance: the cell's, with the instance's parameters where a
    /// cell known by its name alone has them. Looked up once per cell, not per instance.
    std::uint32_t typeOf(const Item &item, CellUse &use) {
        const Cell &cell = *use.cell;
        if (const StringId parameters = module_->parametersOf(item);
            parameters != noString && cell.type == strings_[item.type])
            return network_.typeId(cell.type + " " + strings_[parameters], cell.sequential);
        if (!use.typeId)
            use.typeId = network_.typeId(cell.type, cell.sequential);
        return *use.typeId;
    }

    Frame childFrame(const Item &item, std::uint32_t child) {
        const Module &inner = modules_[child];
        std::vector<std::uint32_t> firstBit; // of each port among the port bits
        std::size_t portBits = 0;
        for (const std::uint32_t port : inner.ports) {
            firstBit.push_back(static_cast<std::uint32_t>(portBits));
            portBits += inner.widthOf(port);
        }
        const auto owner = [&] { return "module " + inner.name; };
        const auto ports = portsOf(
            item, inner.ports.size(),
            [&](StringId pin) -> std::optional<std::uint32_t> {
                const auto found = inner.portPosition.find(strings_[pin]);
                if (found == inner.portPosition.end())
                    return std::nullopt;
                return found->second;
            },
            owner);
        Frame frame{child,
                    frame_->prefix + std::string(module_->instanceName(item)) + hierarchySeparator,
                    std::vector<NetId>(portBits, noNet)};
        const auto connections = module_->connectionsOf(item);
        for (std::uint32_t c = 0; c < connections.size(); ++c) {
            const Connection &connection = connections[c];
            if (connection.empty)
                continue;
            const std::uint32_t portNet = inner.ports[ports[c]];
            const NetDecl &port = inner.nets[portNet];
            const auto what = [&] {
                return "port " + std::string(inner.nameOf(portNet)) + instanceText(item);
            };
            const std::uint64_t line = module_->lineOf(item);
            const auto bits = fitted(connection, inner.widthOf(portNet), line, what);
            for (std::size_t b = 0; b < bits.size(); ++b)
                frame.portNets[firstBit[ports[c]] + b] = port.direction == Direction::Input
                                                             ? netOf(bits[b])
                                                             : driven(bits[b], line, what);
        }
        return frame;
    }
};

} // namespace

Network readVerilog(std::istream &in, const VerilogOptions &options) {
    CellLibrary liberty;
    for (const std::string &path : options.liberty)
        readLiberty(path, liberty);
    Strings strings;
    std::vector<Module> modules;
    Parser(in, {}, false, strings, modules, options.expectedSize).read();
    const std::size_t fileModules = modules.size();
    for (const std::string &path : options.cells) {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw LibraryError(path + ": cannot open");
        Parser(file, path, true, strings, modules).read();
    }
    return Flattener(modules, fileModules, strings, options.library.get(), liberty)
        .flatten(options.top);
}

} // namespace quendral::convert

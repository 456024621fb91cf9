#include "Netlist.h"

#include "Document.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

namespace quendral::netlist {

namespace {

constexpr std::string_view rootName = "network";

std::string lineReason(std::size_t line, const std::string &reason) {
    return line == 0 ? reason : "line " + std::to_string(line) + ": " + reason;
}

std::string_view trim(std::string_view text) {
    // The newline is not in this set because parseBench has already split on it; '\r' is, so files
    // with CRLF line ends parse the same.
    constexpr std::string_view space = " \t\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast matters: toupper is undefined for negative values, which a signed char gives
        // for bytes above 0x7F.
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

/// A signal name or gate type: anything without spacing, control characters or the netlist's
/// own punctuation.
bool isName(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        // Compared as unsigned so that bytes of 0x80 and above, such as UTF-8 sequences, count as
        // name characters instead of falling below the space where char is signed.
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7F ||
               std::string_view("(),=#").find(c) != std::string_view::npos;
    });
}

/// `name(argument, ...)`, spacing allowed around every piece.
struct Call {
    // Both members are views into the text given to parseCall, so a Call must not outlive that
    // text.
    std::string_view name;
    std::vector<std::string_view> arguments;
};

std::optional<Call> parseCall(std::string_view text) {
    const auto open = text.find('(');
    // An empty text has no '(' and returns before back() is reached. Past this test the '(' lies
    // before the final ')', so the length computed below cannot wrap: "AND(a, b)" has open 3 and
    // size 9, which leaves 4 characters, "a, b".
    if (open == std::string_view::npos || text.back() != ')')
        return std::nullopt;
    Call call{trim(text.substr(0, open)), {}};
    const auto inside = trim(text.substr(open + 1, text.size() - open - 2));
    if (!isName(call.name))
        return std::nullopt;
    // An empty argument list is accepted here; callers that need a certain number of arguments
    // check it themselves.
    if (inside.empty())
        return call;
    for (std::size_t start = 0;;) {
        const auto comma = inside.find(',', start);
        // For the last argument comma is npos, and the huge count is clamped by substr to the end
        // of the text. After a trailing comma start equals the size, which gives an empty argument
        // that isName rejects.
        const auto argument = trim(inside.substr(start, comma - start));
        if (!isName(argument))
            return std::nullopt;
        call.arguments.push_back(argument);
        if (comma == std::string_view::npos)
            return call;
        start = comma + 1;
    }
}

bool isDff(const Gate &gate) {
    return equalsIgnoringCase(gate.type, "DFF");
}

/// Checks that every signal is defined once and every used signal is defined.
void checkSignals(const Netlist &netlist, const std::vector<std::size_t> &inputLines,
                  const std::vector<std::size_t> &outputLines) {
    // The keys are views of strings owned by the netlist, which stays unchanged while the map is
    // in use.
    std::unordered_map<std::string_view, std::size_t> definedOn;
    const auto define = [&](std::string_view signal, std::size_t line) {
        const auto [where, fresh] = definedOn.emplace(signal, line);
        if (!fresh)
            throw NetlistError(line, "signal '" + std::string(signal) +
                                         "' is already defined on line " +
                                         std::to_string(where->second));
    };
    const auto use = [&](std::string_view signal, std::size_t line) {
        if (!definedOn.contains(signal))
            throw NetlistError(line, "signal '" + std::string(signal) + "' is never defined");
    };
    // All definitions are gathered before any use is checked, so a gate may read a signal that is
    // defined further down. An OUTPUT line counts as a use, not as a definition.
    for (std::size_t i = 0; i < netlist.inputs.size(); ++i)
        define(netlist.inputs[i], inputLines[i]);
    for (const Gate &gate : netlist.gates)
        define(gate.output, gate.line);
    for (const Gate &gate : netlist.gates)
        for (const std::string &input : gate.inputs)
            use(input, gate.line);
    for (std::size_t i = 0; i < netlist.outputs.size(); ++i)
        use(netlist.outputs[i], outputLines[i]);
}

/// Every gate's level (see gatePositions), by Kahn's algorithm over the gates that are not DFFs.
std::vector<std::int64_t> gateLevels(const Netlist &netlist) {
    const std::size_t count = netlist.gates.size();
    // DFF outputs are left out, so a gate fed by a DFF does not wait for it; this is what lets a
    // feedback path through a DFF pass as loop-free.
    std::unordered_map<std::string_view, std::size_t> driver; // signal → combinational gate
    for (std::size_t g = 0; g < count; ++g)
        if (!isDff(netlist.gates[g]))
            driver.emplace(netlist.gates[g].output, g);

    std::vector<std::size_t> pending(count, 0);
    std::vector<std::vector<std::size_t>> consumers(count);
    for (std::size_t g = 0; g < count; ++g) {
        if (isDff(netlist.gates[g]))
            continue;
        for (const std::string &input : netlist.gates[g].inputs)
            if (const auto found = driver.find(input); found != driver.end()) {
                // A gate that reads the same signal twice is listed twice and has pending raised
                // twice, so the two counts still cancel out below.
                consumers[found->second].push_back(g);
                ++pending[g];
            }
    }

    // Here -1 means not yet levelled; gates that still hold it after the loop are on a
    // combinational loop or downstream of one.
    std::vector<std::int64_t> level(count, -1);
    std::vector<std::size_t> ready;
    for (std::size_t g = 0; g < count; ++g)
        if (pending[g] == 0)
            ready.push_back(g);
    while (!ready.empty()) {
        const std::size_t g = ready.back();
        ready.pop_back();
        // DFFs stay at level 0. Other gates get one more than their highest combinational driver:
        // with a an input, b = NOT(a) is level 1 and c = AND(a, b) is level 2. The order in which
        // ready gates are taken does not matter, since a gate enters only once all its drivers
        // have levels.
        level[g] = 0;
        if (!isDff(netlist.gates[g])) {
            for (const std::string &input : netlist.gates[g].inputs)
                if (const auto found = driver.find(input); found != driver.end())
                    level[g] = std::max(level[g], level[found->second]);
            ++level[g];
        }
        for (std::size_t consumer : consumers[g])
            if (--pending[consumer] == 0)
                ready.push_back(consumer);
    }

    const auto stuck = std::find(level.begin(), level.end(), -1);
    if (stuck == level.end())
        return level;
    // Every stuck gate has a stuck input, so following them for `count` steps ends on a loop.
    std::size_t g = static_cast<std::size_t>(stuck - level.begin());
    // The first stuck gate may merely hang off the loop, so the walk moves upstream before
    // reporting. With z = NOT(x), x = BUF(y), y = BUF(x) in that order, three steps go z, x, y, x
    // and the error names x.
    for (std::size_t step = 0; step < count; ++step)
        for (const std::string &input : netlist.gates[g].inputs)
            if (const auto found = driver.find(input);
                found != driver.end() && level[found->second] == -1) {
                g = found->second;
                break;
            }
    throw NetlistError(netlist.gates[g].line, "signal '" + netlist.gates[g].output +
                                                  "' depends on itself through a loop with no DFF");
}

/// What stands for `c` inside a double-quoted attribute value; empty when `c` stands for itself.
/// Tabs and line breaks are written as references too, so they survive attribute normalisation.
std::string_view characterReference(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return {};
    }
}

void writeElement(std::ostream &out, std::string_view indent, std::string_view name,
                  std::string_view id) {
    out << indent << '<' << name << ' ' << vocabulary::id << "=\"" << escapeAttribute(id)
        << "\"/>\n";
}

} // namespace

// The line is kept apart from the message too, so it can be read without parsing the text.
NetlistError::NetlistError(std::size_t line, const std::string &reason)
    : std::runtime_error(lineReason(line, reason)), line_(line) {}

Netlist parseBench(std::string_view text) {
    Netlist netlist;
    std::vector<std::size_t> inputLines, outputLines;
    std::size_t lineNumber = 0;
    // Using <= lets a last line without a newline, and empty text, go through the same path. The
    // final line sets start to size + 1, which ends the loop.
    for (std::size_t start = 0; start <= text.size(); ++lineNumber) {
        const auto end = std::min(text.find('\n', start), text.size());
        auto line = text.substr(start, end - start);
        start = end + 1;
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;

        const std::size_t number = lineNumber + 1;
        // The '=' is looked for first, so any line that has one must be a gate definition, even if
        // its signal is called INPUT.
        const auto equals = line.find('=');
        if (equals != std::string_view::npos) {
            const auto output = trim(line.substr(0, equals));
            const auto call = parseCall(trim(line.substr(equals + 1)));
            if (!isName(output) || !call)
                throw NetlistError(number, "expected 'signal = TYPE(signal, ...)'");
            // The views are copied into strings, so the netlist does not depend on the caller's
            // text once parsing is done.
            netlist.gates.push_back(
                {std::string(output), std::string(call->name),
                 std::vector<std::string>(call->arguments.begin(), call->arguments.end()), number});
            continue;
        }
        const auto call = parseCall(line);
        const bool isInput = call && equalsIgnoringCase(call->name, "INPUT");
        const bool isOutput = call && equalsIgnoringCase(call->name, "OUTPUT");
        // When either flag is true call holds a value, so it is dereferenced only after a
        // successful parse.
        if ((!isInput && !isOutput) || call->arguments.size() != 1)
            throw NetlistError(number, "expected 'INPUT(signal)', 'OUTPUT(signal)' or "
                                       "'signal = TYPE(signal, ...)'");
        (isInput ? netlist.inputs : netlist.outputs).emplace_back(call->arguments.front());
        (isInput ? inputLines : outputLines).push_back(number);
    }
    if (netlist.inputs.empty() && netlist.outputs.empty() && netlist.gates.empty())
        throw NetlistError(0, "no INPUT, OUTPUT or gate lines: not a .bench netlist");
    // Signals are checked first because gateLevels treats an unknown signal like a primary input
    // and would not report it.
    checkSignals(netlist, inputLines, outputLines);
    gateLevels(netlist); // a loop is a malformed netlist too
    return netlist;
}

std::vector<std::int32_t> gatePositions(const Netlist &netlist) {
    const auto level = gateLevels(netlist);
    std::vector<std::int64_t> indexInLevel(level.size());
    std::unordered_map<std::int64_t, std::int64_t> widths;
    // Gates within a level are numbered from 0 in netlist order.
    for (std::size_t g = 0; g < level.size(); ++g)
        indexInLevel[g] = widths[level[g]]++;

    // The stride becomes the smallest power of ten, at least 10, that is no less than the widest
    // level. Each index is therefore below the stride and no two gates share a y. If the widest
    // level has 12 gates the stride is 100, and the third gate of level 2 lands on 202.
    std::int64_t stride = 10;
    for (const auto &[lvl, width] : widths)
        while (stride < width)
            stride *= 10;
    std::vector<std::int32_t> positions(level.size());
    for (std::size_t g = 0; g < level.size(); ++g) {
        // Worked out in 64 bits so that the range check sees the true value before it is narrowed.
        const std::int64_t y = level[g] * stride + indexInLevel[g];
        if (y > INT32_MAX)
            throw NetlistError(0, "too many gates: y " + std::to_string(y) +
                                      " does not fit in 32 bits");
        positions[g] = static_cast<std::int32_t>(y);
    }
    return positions;
}

void writeNetwork(const Netlist &netlist, std::ostream &out) {
    // Computed before the first write, so a loop or an oversized position throws while the stream
    // is still untouched.
    const auto positions = gatePositions(netlist);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" << rootName << ">\n";
    for (const std::string &signal : netlist.inputs)
        writeElement(out, "  ", vocabulary::input, signal);
    for (std::size_t g = 0; g < netlist.gates.size(); ++g) {
        const Gate &gate = netlist.gates[g];
        // Gates are written in netlist order, not by level; positions shares the index of
        // netlist.gates.
        out << "  <" << vocabulary::gate << ' ' << vocabulary::y << "=\"" << positions[g] << "\" "
            << vocabulary::type << "=\"" << escapeAttribute(gate.type) << "\">\n";
        for (const std::string &signal : gate.inputs)
            writeElement(out, "    ", vocabulary::input, signal);
        writeElement(out, "    ", vocabulary::output, gate.output);
        out << "  </" << vocabulary::gate << ">\n";
    }
    for (const std::string &signal : netlist.outputs)
        writeElement(out, "  ", vocabulary::output, signal);
    out << "</" << rootName << ">\n";
}

std::string escapeAttribute(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // A single pass over the source means that the ampersands of inserted references are not
    // escaped again. Bytes of multi-byte UTF-8 characters match no case and are copied as they
    // are.
    for (char c : text)
        if (const auto reference = characterReference(c); !reference.empty())
            escaped += reference;
        else
            escaped += c;
    return escaped;
}

} // namespace quendral::netlist

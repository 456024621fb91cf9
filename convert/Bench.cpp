// ISCAS `.bench` netlists.
#include "Text.h"
#include <quendral/convert/Readers.h>

#include <optional>

namespace quendral::convert {

namespace {

using text::equalsIgnoringCase;
using text::trim;

/// A signal name or gate type: anything without spacing, control characters or the netlist's
/// own punctuation.
bool isName(std::string_view text) {
    // The cast makes bytes from 0x80 up compare as large values, so non-ASCII characters are
    // allowed in names.
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7F ||
               std::string_view("(),=#").find(c) != std::string_view::npos;
    });
}

/// `name(argument, ...)`, spacing allowed around every piece.
struct Call {
    // The pieces are views into the parsed text, so a call must not be kept beyond the line it
    // came from.
    std::string_view name;
    std::vector<std::string_view> arguments;
};

// Empty when the text does not have this form. `AND(a, b)` gives the name `AND` and the arguments
// `a` and `b`; nested calls fail because an argument may not contain parentheses.
std::optional<Call> parseCall(std::string_view text) {
    const auto open = text.find('(');
    // The last character can be read because finding a parenthesis proves that the text is not
    // empty.
    if (open == std::string_view::npos || text.back() != ')')
        return std::nullopt;
    Call call{trim(text.substr(0, open)), {}};
    const auto inside = trim(text.substr(open + 1, text.size() - open - 2));
    if (!isName(call.name))
        return std::nullopt;
    // `TYPE()` is a call without arguments, whereas an empty piece between or after commas, as in
    // `AND(a,)`, is refused by `isName`.
    if (inside.empty())
        return call;
    for (std::size_t start = 0;;) {
        const auto comma = inside.find(',', start);
        // For the last argument `comma` is `npos`; the count is then huge and `substr` clamps it
        // to the end.
        const auto argument = trim(inside.substr(start, comma - start));
        if (!isName(argument))
            return std::nullopt;
        call.arguments.push_back(argument);
        if (comma == std::string_view::npos)
            return call;
        start = comma + 1;
    }
}

} // namespace

Network readBench(std::istream &in) {
    Network network(PositionUnit::Line);
    text::Lines lines(in);
    std::vector<NetId> pins;
    bool anything = false;
    while (lines.next()) {
        const std::uint64_t number = lines.number();
        // Without a `#`, `find` returns `npos`, and the minimum keeps the whole line.
        const std::string_view line =
            trim(std::string_view(lines.line())
                     .substr(0, std::min(lines.line().find('#'), lines.line().size())));
        if (line.empty())
            continue;
        anything = true;

        const auto equals = line.find('=');
        // An equals sign decides between a gate and a declaration. Names cannot contain one, so
        // splitting at the first is enough: a second one makes the right side invalid.
        if (equals != std::string_view::npos) {
            const auto output = trim(line.substr(0, equals));
            const auto right = trim(line.substr(equals + 1));
            // ABC writes constants as `s = vdd` and `s = gnd`.
            if (isName(output) &&
                (equalsIgnoringCase(right, "vdd") || equalsIgnoringCase(right, "gnd"))) {
                // Handled before `parseCall`, which would refuse a right side without parentheses.
                // The constant becomes a gate without inputs.
                const NetId net = network.netNamed(output, number);
                network.addGate(
                    network.typeId(equalsIgnoringCase(right, "vdd") ? "CONST1" : "CONST0"), {},
                    {&net, 1}, number);
                continue;
            }
            const auto call = parseCall(right);
            if (!isName(output) || !call)
                throw NetlistError(PositionUnit::Line, number,
                                   "expected 'signal = TYPE(signal, ...)'");
            // The vector is reused from line to line and must be emptied first; the pins keep the
            // order of the arguments.
            pins.clear();
            for (std::string_view argument : call->arguments)
                pins.push_back(network.netNamed(argument, number));
            const NetId net = network.netNamed(output, number);
            network.addGate(network.typeId(call->name, equalsIgnoringCase(call->name, "DFF")), pins,
                            {&net, 1}, number);
            continue;
        }
        const auto call = parseCall(line);
        const bool isInput = call && equalsIgnoringCase(call->name, "INPUT");
        const bool isOutput = call && equalsIgnoringCase(call->name, "OUTPUT");
        // `INPUT()` parses as a call but is refused here, as is a declaration naming several
        // signals.
        if ((!isInput && !isOutput) || call->arguments.size() != 1)
            throw NetlistError(PositionUnit::Line, number,
                               "expected 'INPUT(signal)', 'OUTPUT(signal)' or "
                               "'signal = TYPE(signal, ...)'");
        const NetId net = network.netNamed(call->arguments.front(), number);
        if (isInput)
            network.addInput(net, number);
        else
            network.addOutput(net, number);
    }
    // Checked before the test for an empty netlist, so that a failed read is not reported as a
    // wrong format.
    if (in.bad())
        throw NetlistError("read error");
    if (!anything)
        throw NetlistError("no INPUT, OUTPUT or gate lines: not a .bench netlist");
    return network;
}

} // namespace quendral::convert

#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// Reading ISCAS `.bench` netlists and writing them as network description documents.
namespace quendral::netlist {

/// One assignment of a netlist, `output = type(inputs...)`, as written.
struct Gate {
    std::string output;
    std::string type;
    std::vector<std::string> inputs;
    std::size_t line = 0; ///< where it stands in the netlist, from 1
};

/// A `.bench` netlist: its INPUT, OUTPUT and gate lines, each in the order written.
struct Netlist {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<Gate> gates;
};

/// A malformed netlist. `what()` is "line N: reason", or just the reason when no line is to blame.
class NetlistError : public std::runtime_error {
public:
    NetlistError(std::size_t line, const std::string &reason);
    std::size_t line() const noexcept { return line_; }

private:
    std::size_t line_;
};

/// Reads a `.bench` netlist: `INPUT(s)`, `OUTPUT(s)` and `s = TYPE(a, b, ...)` lines, `#` comments,
/// blank lines, CR LF line ends and any spacing around the punctuation. Keywords are read in either
/// letter case; signal names and gate types are kept as written. Throws NetlistError when a line
/// has none of these forms, a signal is defined twice or used without a definition, the gates
/// form a loop that no DFF breaks, or there is nothing at all.
Netlist parseBench(std::string_view text);

/// The `y` of every gate, in netlist order: level × stride + index within the level, where a
/// gate's level is one more than the highest level among its inputs (signals no gate drives and
/// DFF outputs are level 0, and DFFs themselves stand at level 0), the index counts the gates of a
/// level in netlist order, and the stride is the smallest power of ten ≥ 10 that is larger than
/// any index. So all `y` are distinct, ascending `y` is a topological order, and the level can be
/// read off the digits. Throws NetlistError when the gates form a loop that no DFF breaks or a
/// `y` would not fit in 32 bits.
std::vector<std::int32_t> gatePositions(const Netlist &netlist);

/// Writes `netlist` as a network description document: root `network`, an `input` per INPUT, a
/// `gate` with `y` and `type` and its `input`/`output` pins per assignment, then an `output` per
/// OUTPUT, all in netlist order. UTF-8, one element per line. Throws as gatePositions() does.
void writeNetwork(const Netlist &netlist, std::ostream &out);

/// `text` made safe inside a double-quoted XML attribute value.
std::string escapeAttribute(std::string_view text);

} // namespace quendral::netlist

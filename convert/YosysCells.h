#pragma once

#include <optional>
#include <string_view>

namespace quendral::convert {

/// A cell of Yosys's own gate library: its input ports in the order the library declares them,
/// its one output port, and whether it stores (a flip-flop or latch: level 0, breaks loops).
struct GateCell {
    std::string_view inputs; // port names separated by spaces
    std::string_view output;
    bool storage = false;
};

/// The Yosys gate cell of that type (`$_AND_`, `$_DFF_P_`...), or nothing.
std::optional<GateCell> gateCell(std::string_view type);

} // namespace quendral::convert

#pragma once

#include <quendral/netlist/Netlist.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quendral::layout {

/// The shapes a gate is drawn with. Types are matched in any letter case, and Yosys' internal
/// cell names (`$_AND_`, `$_NOT_`, ...) stand for their plain names; any other type is a box
/// with its type text.
enum class Symbol : std::uint8_t { And, Or, Nand, Nor, Xor, Xnor, Not, Buf, Box };

/// The symbol of a gate type.
Symbol symbolOf(std::string_view type) noexcept;

/// The text a box shows for a gate type: a library cell's name alone (the type up to
/// " pins=", where its pins and functions begin, which the gate's hover text shows), any other
/// type whole.
std::string_view boxLabel(std::string_view type) noexcept;

/// The symbol of each gate of a netlist, worked out once per distinct type.
class GateSymbols {
public:
    explicit GateSymbols(const netlist::Netlist &netlist);
    Symbol of(netlist::GateIndex gate) const noexcept {
        return ofType_[netlist_->gateTypeIndex(gate)];
    }

private:
    const netlist::Netlist *netlist_;
    std::vector<Symbol> ofType_;
};

} // namespace quendral::layout

/*
 * Keeps the choice to a gate, a net or neither: the public calls go through set, which stores the
 * pair and signals only a real change.
 */
#include "Selection.h"

namespace quendral::view {

void Selection::chooseGate(std::uint32_t gate, const QObject *origin) {
    set(gate, netlist::none, origin);
}

void Selection::chooseNet(std::uint32_t net, const QObject *origin) {
    set(netlist::none, net, origin);
}

void Selection::clear(const QObject *origin) {
    set(netlist::none, netlist::none, origin);
}

void Selection::set(std::uint32_t gate, std::uint32_t net, const QObject *origin) {
    if (gate == gate_ && net == net_)
        return;
    gate_ = gate;
    net_ = net;
    // Emitted once both fields are stored, so that slots read the new pair.
    emit changed(origin);
}

} // namespace quendral::view

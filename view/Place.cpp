/*
 * Carries a view's position over a reload by pinning it to a gate instead of to bare coordinates.
 * placeOf() reads scale and centre from the view and picks the gate nearest the centre as an
 * anchor; restorePlace() looks that gate up in the new network and moves the view so that the gate
 * has its old distance from the centre. placeOf() must run while the view still holds the old
 * drawing, restorePlace() once it draws the new one.
 */
#include "Place.h"

#include "SchematicView.h"

#include <vector>

namespace quendral::view {

using layout::none;

Place placeOf(const SchematicView &view) {
    Place place;
    place.scale = view.scale();
    place.centre = view.centre();
    const auto *drawing = view.drawing();
    // Without a drawing the anchor stays empty (no id, number 0), and restorePlace() then falls
    // back to the bare centre.
    if (drawing == nullptr)
        return place;
    // The gate nearest the centre within a few dozen pixels.
    const double reach = 40 / place.scale;
    std::vector<layout::ElementIndex> near;
    // At scale 0.5 the reach is 80 units, so this asks for a square 160 units wide around the
    // centre.
    drawing->elementsIn({static_cast<layout::Coord>(place.centre.x() - reach),
                         static_cast<layout::Coord>(place.centre.y() - reach),
                         static_cast<layout::Coord>(2 * reach),
                         static_cast<layout::Coord>(2 * reach)},
                        near);
    // Negative means no gate has been found yet; real distances are never below 0.
    double best = -1;
    for (const std::uint32_t e : near) {
        const auto element = drawing->element(layout::ElementIndex(e));
        if (element.kind != layout::Drawing::ElementKind::Gate)
            continue;
        const QPointF centre(element.box.x + element.box.width / 2.0,
                             element.box.y + element.box.height / 2.0);
        const QPointF offset = centre - place.centre;
        const double distance = offset.manhattanLength();
        if (best >= 0 && distance >= best)
            continue;
        best = distance;
        const auto &netlist = drawing->netlist();
        place.gateNumber = netlist.gateNumber(layout::GateIndex(element.index));
        // A farther gate met earlier may have left its id here, and this one may drive no net at
        // all.
        place.netId.clear();
        for (auto pin = netlist.firstPin(layout::GateIndex(element.index));
             pin < netlist.endPin(layout::GateIndex(element.index)); ++pin)
            if (netlist.drives(pin) && netlist.netOf(pin) != none) {
                place.netId = netlist.netId(layout::NetIndex(netlist.netOf(pin)));
                break;
            }
        place.offset = offset;
    }
    return place;
}

void restorePlace(SchematicView &view, const Loaded &loaded, const Place &place) {
    const auto &netlist = *loaded.netlist;
    std::uint32_t gate = none;
    // The net's id is tried before the gate's number, so the gate is still found when its number
    // has changed.
    if (!place.netId.empty()) {
        const std::uint32_t net = netlist.netNamed(place.netId);
        if (net != none)
            for (const layout::Terminal driver : netlist.drivers(layout::NetIndex(net)))
                if (netlist.terminalKind(driver) == layout::Netlist::TerminalKind::GatePin) {
                    gate = netlist.gateOfPin(driver);
                    break;
                }
    }
    // Number 0 marks a place saved without a gate.
    if (gate == none && place.gateNumber != 0)
        gate = netlist.gateNumbered(place.gateNumber);
    const std::uint32_t element =
        gate != none ? loaded.drawing->elementOfGate(layout::GateIndex(gate)) : none;
    if (element == none) {
        view.setPlace(place.scale, place.centre);
        return;
    }
    const auto box = loaded.drawing->element(layout::ElementIndex(element)).box;
    const QPointF centre(box.x + box.width / 2.0, box.y + box.height / 2.0);
    // The offset was gate minus centre, so it is subtracted: a gate now at (100, 50) with offset
    // (10, -5) puts the centre at (90, 55).
    view.setPlace(place.scale, centre - place.offset);
}

} // namespace quendral::view

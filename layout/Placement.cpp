// Placement: the elements into their columns, ordered by sweeps between neighbours, then the
// columns side by side.
#include "DrawingBuilder.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quendral::layout {

using namespace geometry;

namespace {

// Holds for values from 0 up, as integer division truncates: were row 10, 21 would become 30 and
// 20 stay 20.
Coord roundUpToRow(Coord value) {
    return (value + row - 1) / row * row;
}

/// Places an element in its column's slot that starts at `top`.
void placeAt(const Netlist &netlist, PlacedElement &element, Coord top) {
    switch (element.elementKind()) {
    case Drawing::ElementKind::Input: // its pin, a driver, at y ≡ 0 (mod row)
        // The pin sits half a row below y, so it lands on top + row. The bottom is one and a half
        // rows below `top`, which stack rounds up to two.
        element.y = top + row / 2;
        element.setHeight(row);
        return;
    case Drawing::ElementKind::Output: // its pin, a reader, at y ≡ row/2
        element.y = top;
        element.setHeight(row);
        return;
    case Drawing::ElementKind::Gate:
        break;
    }
    // Outputs stand one half row below inputs; a gate with as many outputs as rows needs the
    // half row more for its last one.
    const Coord rows = gateRows(netlist, GateIndex(element.index));
    const bool fullOutputs =
        static_cast<Coord>(netlist.gateOutputCount(GateIndex(element.index))) >= rows;
    element.y = top;
    // Two rows with two outputs make a height of two and a half rows.
    element.setHeight(rows * row + (fullOutputs ? row / 2 : 0));
}

} // namespace

// A counting sort by column: columnBegin_[c + 1] first holds the size of column c, then, after the
// running sum, its end. A column's elements start as inputs, gates, outputs. Over three columns,
// two inputs, two gates in column 1, one gate in column 2 and one output give columnBegin_ {0, 2,
// 4, 6}. Needs at least one column. Bubbles are left to placeBubbles.
void DrawingBuilder::placeElements(const std::vector<GateIndex> &gates,
                                   const std::vector<PortIndex> &inputs,
                                   const std::vector<PortIndex> &outputs, std::uint32_t columns) {
    auto &elements = data_->elements;
    data_->columns.assign(columns, {});
    columnBegin_.assign(columns + 1, 0);
    columnBegin_[1] = static_cast<std::uint32_t>(inputs.size());
    for (const GateIndex gate : gates)
        if (!isBubble(gate))
            ++columnBegin_[gateColumn_[gate] + 1];
    // Added, not assigned: the last column may already count gates and, if it is the only one, the
    // inputs.
    columnBegin_[columns] += static_cast<std::uint32_t>(outputs.size());
    for (std::uint32_t c = 1; c <= columns; ++c)
        columnBegin_[c] += columnBegin_[c - 1];
    elements.resize(columnBegin_[columns]);
    std::vector<std::uint32_t> fill(columnBegin_.begin(), columnBegin_.end() - 1);
    for (const PortIndex input : inputs)
        elements[fill[0]++] = {Drawing::ElementKind::Input, input, 0};
    for (const GateIndex gate : gates)
        if (!isBubble(gate))
            elements[fill[gateColumn_[gate]]++] = {Drawing::ElementKind::Gate, gate,
                                                   gateColumn_[gate]};
    for (const PortIndex output : outputs)
        elements[fill[columns - 1]++] = {Drawing::ElementKind::Output, output, columns - 1};
    for (std::uint32_t c = 0; c < columns; ++c)
        stack(c);
}

// Must follow each reordering of a column, for it renews both the elements' y and the indices by
// which gates and ports find their elements.
void DrawingBuilder::stack(std::uint32_t column) {
    Coord top = 0;
    for (std::uint32_t e = columnBegin_[column]; e < columnBegin_[column + 1]; ++e) {
        auto &element = data_->elements[e];
        placeAt(netlist_, element, top);
        const auto kind = element.elementKind();
        (kind == Drawing::ElementKind::Gate    ? data_->gateElement[element.index]
         : kind == Drawing::ElementKind::Input ? data_->inputElement[element.index]
                                               : data_->outputElement[element.index]) =
            ElementIndex(e);
        top = roundUpToRow(element.bottom()) + gap;
    }
}

// `stamp` must be new for each sweep: entries of netPlaces_ with another stamp count as empty,
// which spares clearing them all.
void DrawingBuilder::sweep(std::uint32_t column, std::uint32_t neighbour, std::uint32_t stamp) {
    // Each element of `column` moves to the barycenter of its connections to the neighbouring
    // column, just reordered: the mean y of the drivers there of its input nets when sweeping
    // forward, of the readers there of its output nets backward, each connection counted once.
    // Elements without a connection there keep their places; the others fill the remaining
    // places in the order of their barycenters (ties keep their order).
    const bool forward = neighbour < column;
    for (std::uint32_t e = columnBegin_[neighbour]; e < columnBegin_[neighbour + 1]; ++e) {
        const PlacedElement &element = data_->elements[e];
        forEachTerminal(netlist_, element, [&](Terminal t) {
            if (netlist_.drives(t) != forward)
                return;
            // A reader's net is looked up through effectiveReader here and in the second pass, so
            // that both directions see the same connections.
            const NetIndex net = netlist_.netOf(forward ? t : effectiveReader(t));
            if (net.isNone())
                return;
            auto &places = netPlaces_[net];
            if (places.stamp != stamp)
                places = {0, 0, stamp};
            places.sum += element.y + (element.elementKind() == Drawing::ElementKind::Gate
                                           ? pinOffsetY(netlist_, GateIndex(element.index), t)
                                           : row / 2);
            ++places.count;
        });
    }
    const std::uint32_t first = columnBegin_[column], end = columnBegin_[column + 1];
    keyed_.clear();
    free_.clear();
    for (std::uint32_t e = first; e < end; ++e) {
        const auto &element = data_->elements[e];
        double sum = 0;
        std::uint32_t count = 0;
        forEachTerminal(netlist_, element, [&](Terminal t) {
            if (netlist_.drives(t) == forward)
                return;
            const NetIndex net = netlist_.netOf(forward ? effectiveReader(t) : t);
            if (!net.isNone() && netPlaces_[net].stamp == stamp) {
                // If one net has drivers at 10 and 30 and another has one at 50, the sum is 90
                // over 3 connections: the barycenter is 30, not 35, the mean of the nets' own
                // means.
                sum += netPlaces_[net].sum;
                count += netPlaces_[net].count;
            }
        });
        if (count) {
            keyed_.emplace_back(sum / count, element);
            free_.push_back(e);
        }
    }
    std::stable_sort(keyed_.begin(), keyed_.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // keyed_ holds copies, so overwriting an element loses nothing. If the elements at places 4
    // and 6 have barycenters 30 and 10 and the one at 5 has none, 4 and 6 swap and 5 stays.
    for (std::size_t i = 0; i < free_.size(); ++i)
        data_->elements[free_[i]] = keyed_[i].second;
    stack(column);
}

// Belongs after the last sweep: a bubble takes its y from the pin it sits at and would not follow
// if that gate moved.
void DrawingBuilder::placeBubbles() {
    auto &data = *data_;
    data.bubbleBegin = ElementIndex(static_cast<std::uint32_t>(data.elements.size()));
    if (bubbleReader_.empty())
        return;
    for (std::uint32_t e = 0; e < data.bubbleBegin; ++e) {
        // A copy, because the push_back below may reallocate the elements. The loop's bound, fixed
        // beforehand, keeps it off the bubbles being added.
        const auto element = data.elements[e];
        if (element.elementKind() != Drawing::ElementKind::Gate)
            continue;
        for (const Terminal t : netlist_.pins(GateIndex(element.index))) {
            const GateIndex gate = bubbleAtPin_[t];
            if (gate.isNone())
                continue;
            const Coord y = yOf(t);
            data.gateElement[gate] = ElementIndex(static_cast<std::uint32_t>(data.elements.size()));
            PlacedElement placed(Drawing::ElementKind::Gate, gate, element.column, true);
            placed.y = y - bubble / 2;
            placed.setHeight(bubble);
            data.elements.push_back(placed);
        }
    }
    // Filled after the loop, since it reads the element indices the bubbles have just been given.
    data.bubbleOfPin.resize(bubbleAtPin_.size());
    std::transform(bubbleAtPin_.begin(), bubbleAtPin_.end(), data.bubbleOfPin.begin(),
                   [&](GateIndex gate) {
                       return gate.isNone() ? ElementIndex::nothing() : data.gateElement[gate];
                   });
    bubbleAtPin_ = {};
}

// Needs the trackCount that assignTracks leaves in each column, as it sets the width of the
// channel to the right.
void DrawingBuilder::placeColumns() {
    auto &data = *data_;
    Coord x = 0, bottom = 0;
    for (std::uint32_t c = 0; c < data.columns.size(); ++c) {
        auto &column = data.columns[c];
        column.x = x;
        column.right = x + 2 * lead + bodyWidth;
        column.firstElement = ElementIndex(columnBegin_[c]);
        column.endElement = ElementIndex(columnBegin_[c + 1]);
        // stack works downwards, so a column's last element is its lowest; an empty column has
        // none to ask.
        if (column.endElement > column.firstElement)
            bottom = std::max(bottom, data.elements[column.endElement - 1].bottom());
        const Coord tracks = static_cast<Coord>(column.trackCount);
        // Three tracks need two pitches between the margins. The max keeps a channel without
        // tracks from becoming a pitch narrower than its margins.
        x = column.right + 2 * channelMargin + std::max<Coord>(tracks - 1, 0) * trackPitch;
    }
    // Not x, which already lies beyond the channel after the last column.
    const Coord right = data.columns.empty() ? 0 : data.columns.back().right;
    data.bounds = {-channelMargin, -row, right + 2 * channelMargin, bottom + 2 * row};
}

} // namespace quendral::layout

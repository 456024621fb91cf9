#pragma once

#include <quendral/layout/Drawing.h>

#include <ostream>
#include <span>
#include <stdexcept>

namespace quendral::layout {

/// The SVG could not be written (the stream failed).
class SvgWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Writes `drawing` as SVG to `out`, streaming (libxml2's xmlTextWriter): one `g.gate` per gate
/// with its pins, title and symbol, one `g.port` per network input or output, one `g.net` per
/// drawn net with its wires, stubs (and their labels) and junction dots. Throws SvgWriteError
/// when `out` fails.
void writeSvg(const Drawing &drawing, std::ostream &out);

/// Writes the part of `drawing` that `area` shows, as a window showing it would paint it: the
/// elements that meet the area, and of the nets there their wires, the stubs that meet the area
/// and the junctions inside it; the view box is the area. The SVG rules of whole drawings do not
/// hold for a part: connections that leave the area end at its edge. Throws as writeSvg().
void writeSvg(const Drawing &drawing, std::ostream &out, const Rect &area);

/// Simulated values to write with a drawing: one per net of its netlist, or none at all.
using NetValues = std::span<const NetValue>;

/// Writes `drawing` (all of it, or what `area` shows) with simulated values: each `g.net` and
/// each connected pin gets the class of its net's value, `v0`, `v1` or `vx`, and the style sheet
/// paints them in the value colours. Without values, the same as the writers above.
void writeSvg(const Drawing &drawing, std::ostream &out, const Rect *area, NetValues values);

} // namespace quendral::layout

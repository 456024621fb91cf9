#pragma once

#include <quendral/layout/Drawing.h>

#include <ostream>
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

} // namespace quendral::layout

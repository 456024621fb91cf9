#pragma once

#include <quendral/layout/Drawing.h>

#include <string>
#include <vector>

namespace quendral::testing {

/// Checks a drawing against the rules its SVG promises, on the model itself: every pin of a net
/// joined to the others by the net's segments or every separated part carrying a stub; no two
/// nets sharing a stretch; no segment through or onto another net's pin or into a gate's body;
/// junction dots at every T. Returns one line per fault (empty: none).
std::vector<std::string> drawingFaults(const layout::Drawing &drawing);

} // namespace quendral::testing

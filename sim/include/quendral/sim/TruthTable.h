#pragma once

#include <quendral/sim/Simulator.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::sim {

/// Sets the inputs of `simulator` to the 64 rows of the truth table that start at row `first`
/// (a multiple of 64): row r gives input i (the first the highest bit) bit inputs−1−i of r.
/// With fewer than six inputs the rows beyond the last repeat the first ones.
void setTruthTableRows(Simulator &simulator, std::uint64_t first);
/// The same rows as the values of each of `inputs` inputs, in input order.
std::vector<Word> truthTableRows(std::size_t inputs, std::uint64_t first);

/// `text` as one CSV field: as it stands, or quoted (quotes doubled) when it holds a comma, a
/// quote or a line break.
std::string csvField(std::string_view text);

} // namespace quendral::sim

#pragma once

#include <string>
#include <string_view>

namespace quendral::fuzz {

/// Makes a small network from `bytes` (gates of the simulator's plain types and an unknown one,
/// pins on any net, so with undriven nets, nets with several drivers and loops), simulates
/// input words from the bytes that follow, and compares every net of some vectors with a slow
/// reference evaluator. Returns the first disagreement, or empty.
std::string checkSimulation(std::string_view bytes);

} // namespace quendral::fuzz

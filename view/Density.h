#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace quendral::view {

/// Turns counts per cell (`width` × `height`, row by row) into a picture: more gates, darker.
QImage densityImage(const std::vector<std::uint32_t> &counts, int width, int height);

} // namespace quendral::view

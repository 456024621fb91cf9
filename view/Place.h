#pragma once

#include "Loaded.h"

#include <QPointF>

#include <cstdint>
#include <string>

namespace quendral::view {

class SchematicView;

/// Where a drawing looked before a reload: a gate near the centre, by its output net's id and
/// its number, and its offset from the centre.
struct Place {
    double scale = 0;
    QPointF centre;
    std::string netId;
    std::uint32_t gateNumber = 0;
    QPointF offset;
};

/// The place `view` shows now.
Place placeOf(const SchematicView &view);

/// Shows `place` in `view`, which now draws `loaded`: the same gate at the same spot where it
/// still exists, else the same point.
void restorePlace(SchematicView &view, const Loaded &loaded, const Place &place);

} // namespace quendral::view

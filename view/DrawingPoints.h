#pragma once

#include <quendral/layout/Drawing.h>

#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <string_view>

namespace quendral::view {

/// A drawing's point and rectangle as Qt's.
inline QPointF pointOf(layout::Point point) {
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

inline QRectF rectOf(const layout::Rect &rect) {
    return {static_cast<double>(rect.x), static_cast<double>(rect.y),
            static_cast<double>(rect.width), static_cast<double>(rect.height)};
}

/// A netlist's text (UTF-8) as Qt's.
inline QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A coordinate of the drawing from a widget's, kept within the drawing's range.
inline layout::Coord clampCoord(double value) {
    return static_cast<layout::Coord>(std::clamp(value, -2.0e9, 2.0e9));
}

} // namespace quendral::view

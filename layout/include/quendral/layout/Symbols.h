#pragma once

#include <quendral/netlist/Netlist.h>

#include <span>
#include <string>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quendral::layout {

/// Drawing units (the SVG writes them as they are; the window scales them).
using Coord = std::int32_t;

struct Point {
    Coord x = 0;
    Coord y = 0;
    bool operator==(const Point &) const = default;
};

/// An axis-parallel stretch of wire from `from` to `to`.
struct Segment {
    Point from;
    Point to;
    bool operator==(const Segment &) const = default;
};

struct Colour {
    std::uint8_t red, green, blue;
};

/// A line's colour and width, in drawing units.
struct Pen {
    Colour colour;
    double width;
};

/// A net's simulated value, as a drawing paints it.
enum class NetValue : std::uint8_t { Zero, One, Unknown };

/// How every drawing looks, on screen and in SVG alike: the colours and line widths of bodies,
/// leads, wires, stubs, junctions, pins and texts. Selection and highlight colours are the
/// window's own, not the drawing's.
namespace look {
inline constexpr Colour paper{0xFF, 0xFF, 0xFF};
inline constexpr Colour ink{0x22, 0x22, 0x22};
inline constexpr Colour gateFill{0xFF, 0xFE, 0xF6};
inline constexpr Colour portFill{0xEE, 0xF4, 0xFF};
inline constexpr Pen body{ink, 0.7};
inline constexpr Pen lead{ink, 0.6};
inline constexpr Pen wire{{0x1D, 0x4F, 0x91}, 0.6};
inline constexpr Pen stub{{0xA3, 0x52, 0x00}, 0.6};
inline constexpr Colour junction = wire.colour;
inline constexpr Colour pin = ink;
/// A pin without a net, input or output: a hollow ring of this pen, filled with paper, of radius
/// geometry::pinRadius + 1.
inline constexpr Pen openPin{{0xDD, 0x00, 0x00}, 0.5};
inline constexpr Colour gateNumber{0x66, 0x66, 0x66};
inline constexpr double stubLabelHalo = 1.2; ///< width of the paper outline of a stub's label
inline constexpr double gateNumberSize = 3.5;
inline constexpr double typeSize = 4.5;
/// Simulated values on wires, stubs, junctions and pins: the Okabe–Ito colours, which readers
/// with the common colour-vision deficiencies still tell apart (0 blue, 1 vermillion, unknown
/// reddish purple).
inline constexpr Colour value0{0x00, 0x72, 0xB2};
inline constexpr Colour value1{0xD5, 0x5E, 0x00};
inline constexpr Colour valueUnknown{0xCC, 0x79, 0xA7};
constexpr Colour valueColour(NetValue value) noexcept {
    return value == NetValue::Zero ? value0 : value == NetValue::One ? value1 : valueUnknown;
}
/// The CSS class of a value in SVG: v0, v1 or vx.
constexpr const char *valueClass(NetValue value) noexcept {
    return value == NetValue::Zero ? "v0" : value == NetValue::One ? "v1" : "vx";
}
/// A problem at a pin or a port (an undriven net, an unused input, an unread output, an open pin,
/// a second driver) is marked there with problemMarkShape(), filled with its severity's colour
/// and outlined in paper so that it stands clear of the wires under it.
inline constexpr Colour errorMark{0xD0, 0x10, 0x10};
inline constexpr Colour warningMark{0xF0, 0xA0, 0x00};
inline constexpr Pen problemMarkOutline{paper, 0.6};
/// The mark's half height, in drawing units; the window keeps it at least a few pixels tall.
inline constexpr Coord problemMarkSize = 3;
} // namespace look

/// "#rgb" when each channel's two digits agree, else "#rrggbb".
std::string cssColour(Colour colour);

/// The shapes a gate is drawn with. Types are matched in any letter case, and Yosys' internal
/// cell names (`$_AND_`, `$_NOT_`, ...) stand for their plain names; any other type is a box
/// with its type text.
enum class Symbol : std::uint8_t { And, Or, Nand, Nor, Xor, Xnor, Not, Buf, Box };

/// The symbol of a gate type.
Symbol symbolOf(std::string_view type) noexcept;

/// The text a box shows for a gate type: a library cell's name alone (the type up to
/// " pins=", where its pins and functions begin, which the gate's hover text shows), any other
/// type whole.
std::string_view boxLabel(std::string_view type) noexcept;

/// What a gate's box shows: its `boxLabel`, cut to eight characters and an ellipsis when longer.
std::string gateBoxText(std::string_view type);
/// What a port's tag shows: its net's id, cut to seven characters and an ellipsis when longer.
std::string portTagText(std::string_view id);

/// One step of an outline, as SVG path data has them.
struct PathStep {
    enum class Kind : std::uint8_t {
        Move,       ///< to `to`
        Horizontal, ///< to `to.x`
        Vertical,   ///< to `to.y`
        Line,       ///< to `to`
        Quad,       ///< to `to`, through the control point `via`
        Arc,        ///< clockwise half of the ellipse with radii `via` to `to`
        Close,
    };
    Kind kind;
    Point to{};
    Point via{};
};

/// A gate's symbol in drawing units, its body's top left corner at the origin.
struct SymbolShape {
    std::vector<PathStep> leads; ///< from each pin to the body (into a curved back)
    std::vector<PathStep> body;  ///< the filled outline
    std::vector<PathStep> back;  ///< an exclusive gate's second back line, stroked as a lead
    std::vector<Point> bubbles;  ///< centres of the inversion bubbles, one per output
    bool showsType = false;      ///< a box: its type stands at typeAt, centred
    Point typeAt{};
};

/// Where a pin of a symbol stands: its height below the body's top, and its side.
struct PinPlace {
    Coord y;
    bool output;
};

/// The symbol of a gate of `symbol`, `height` tall, with its pins (in document order).
SymbolShape symbolShape(Symbol symbol, Coord height, std::span<const PinPlace> pins);

/// A network port's tag, an arrow pointing the way the signal flows, with its lead, for the
/// box at (x, y) of `width` × `height`; its id's text stands at typeAt.
SymbolShape portShape(bool input, Coord x, Coord y, Coord width, Coord height);

/// A problem's mark centred on `at`: a diamond look::problemMarkSize from its centre to each tip.
std::vector<PathStep> problemMarkShape(Point at);

/// The symbol of each gate of a netlist, worked out once per distinct type.
class GateSymbols {
public:
    explicit GateSymbols(const netlist::Netlist &netlist);
    Symbol of(netlist::GateIndex gate) const noexcept {
        return ofType_[netlist_->gateTypeIndex(gate)];
    }

private:
    const netlist::Netlist *netlist_;
    std::vector<Symbol> ofType_;
};

} // namespace quendral::layout

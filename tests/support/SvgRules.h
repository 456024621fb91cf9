#pragma once

// A reader that checks a drawing of a gate network, written as SVG, against the network's
// description document. It is independent of the code that lays out and writes drawings, so that
// tests of that code (and its fuzz target) can tell a wrong drawing from a right one.
//
// What a drawing must be:
// - `<g class="gate" data-gate="N" data-type="TYPE" data-box="X Y W H">` once per drawn gate,
//   N its number in the map, TYPE the document's type, holding one
//   `<circle class="pin" data-dir="in|out" data-net="ID" cx cy r/>` per pin in document order
//   (an absent or empty id as data-net=""); input pin centres on or left of the box, output pin
//   centres on or right of it. A whole drawing holds every gate of the map.
// - `<g class="port" data-dir="in|out" data-net="ID" data-box="X Y W H">` per network input
//   ("in") and output ("out"), in document order, holding exactly one pin circle whose data-dir
//   is the opposite ("out" for a network input, which drives its net) and whose net is the
//   port's. A whole drawing holds every port.
// - `<g class="net" data-net="ID">` at most once per net of the document, holding only
//   `<path class="wire" d>`, `<path class="stub" d>` each directly followed by
//   `<text class="stub" x y>ID</text>`, and `<circle class="junction" cx cy r/>`.
// - Path data: absolute M, H, V and L commands only, every segment axis-parallel.
// - Connectivity: a pin lies on its net when its centre lies on one of the net's segments; two
//   segments of a net are joined when an endpoint of one lies on the other (segments that only
//   cross are not joined); pins of a net with the same centre are joined. All of a net's pins
//   and segments form one part, or every part holds a stub.
// - A junction dot of the net exactly where one of its segments ends inside another of its
//   segments, or where three or more of its segment ends meet, and nowhere else.
// - No two nets overlap along a positive length; no segment passes through or ends on the centre
//   of another net's pin (a pin with data-net="" counts as another net); pins of different nets
//   never share a centre; no segment enters the interior of a gate's box.
//
// Where the agreed conventions leave a choice, the reader takes the strict one:
// - Numbers are integers or have one or two decimals (`-?D+(.D{1,2})?`, no exponent, no `+`),
//   and are compared exactly: two positions that differ by 0.01 or more are different.
// - Class names are matched as whole attribute values ("pin", not "pin big").
// - Pins, wires, stubs, stub texts and junctions are direct children of their groups, and groups
//   never nest in one another; a net group holds nothing but the four kinds above. Elements
//   count only in the SVG namespace, and the root must be an SVG `svg` element.
// - Every command letter of path data is followed by exactly its own numbers (no implicit
//   repetition); numbers are separated by white space or one comma. A path that draws no
//   segment is a fault.
// - Input ports follow the document's order of the network inputs, and output ports that of the
//   outputs (the two columns need not interleave as the document does); in a cone drawing each
//   is a subsequence of it.
// - A junction dot where the junction rule asks for none is a fault: a reader of the drawing
//   would take two crossing wires for one net.
// - A stub's text must be the path's next sibling element; its position is required but not
//   measured against the stub.

#include <quendral/map/Document.h>

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::testing {

/// One broken rule of a drawing.
struct SvgRuleBreak {
    std::string rule;  ///< one of the names in svgRule
    std::string where; ///< the object it concerns: `gate 3`, `port "a"`, `net "a"` or `line 7`
    std::string text;  ///< what is wrong, on one line
};

/// The names of the rules the reader checks, each with what breaks it.
namespace svgRule {
/// The drawing is not well-formed XML
inline constexpr std::string_view wellFormed = "well-formed";
/// An element where it does not belong
inline constexpr std::string_view structure = "structure";
/// An absent or malformed attribute
inline constexpr std::string_view badAttribute = "bad-attribute";
/// Path data of more than absolute M, H, V and L commands
inline constexpr std::string_view pathCommand = "path-command";
/// A segment that is not axis-parallel
inline constexpr std::string_view diagonalSegment = "diagonal-segment";
/// A gate group whose number is no gate of the map
inline constexpr std::string_view gateNumber = "gate-number";
/// A gate drawn twice
inline constexpr std::string_view duplicateGate = "duplicate-gate";
/// A gate a whole drawing lacks
inline constexpr std::string_view missingGate = "missing-gate";
/// A gate's type not the document's
inline constexpr std::string_view gateType = "gate-type";
/// A gate's pins not the document's
inline constexpr std::string_view gatePins = "gate-pins";
/// A pin centre inside its gate's box or on the wrong side
inline constexpr std::string_view pinPlace = "pin-place";
/// A port that is no network input or output, or out of order
inline constexpr std::string_view port = "port";
/// A port a whole drawing lacks
inline constexpr std::string_view missingPort = "missing-port";
/// A net group of no net, without an id, or a second one
inline constexpr std::string_view netGroup = "net-group";
/// A stub without its text, or a text that is not the net's id
inline constexpr std::string_view stubText = "stub-text";
/// A net in parts that do not all hold a stub
inline constexpr std::string_view disconnected = "disconnected";
/// A branch without a junction dot
inline constexpr std::string_view missingJunction = "missing-junction";
/// A junction dot where its net does not branch
inline constexpr std::string_view strayJunction = "stray-junction";
/// Two nets along one stretch
inline constexpr std::string_view sharedStretch = "shared-stretch";
/// A segment through or onto another net's pin
inline constexpr std::string_view throughPin = "through-pin";
/// Pins of different nets on one centre
inline constexpr std::string_view pinOnPin = "pin-on-pin";
/// A segment inside a gate's box
inline constexpr std::string_view throughGate = "through-gate";
} // namespace svgRule

enum class DrawingScope {
    Whole, ///< every gate and port of the map
    Cone,  ///< some of them, each at most once
};

/// Every broken rule of the drawing `svgBytes` of `document`'s network, the drawing's own faults
/// in the order they are read, then those of its geometry. Runs in O(n log n) for a drawing of n
/// elements, without deep recursion. Throws the map's failure (EVariantError, EConvertError)
/// when the document has no map, since no drawing of it can then exist.
std::vector<SvgRuleBreak> checkDrawing(const Document &document, std::string_view svgBytes,
                                       DrawingScope scope);

/// A break as one line: `WHERE: TEXT [RULE]`.
std::string formatBreak(const SvgRuleBreak &ruleBreak);

/// The command `svg-rules NETWORK.xml DRAWING.svg [--cone]`: prints each broken rule of the
/// drawing on a line of its own to `out` and returns the exit status: 0 when none is broken, 1
/// when some are, 2 when a file cannot be read, the network has no map, or the arguments are
/// wrong (the reason on `err`).
int runSvgRules(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err);

} // namespace quendral::testing

/*
 * Maps gate type texts to symbols and describes symbols, port tags and problem marks as path steps
 * that do not depend on an output format. symbolOf recognises a type; symbolShape then builds
 * body, leads and bubbles from the height and the pin positions. GateSymbols does the recognition
 * once per type of a netlist, so it need not be repeated per gate. Coordinates grow to the right
 * and downwards; symbolShape works from the body's top left corner, portShape from the position it
 * is given.
 */
#include <quendral/layout/Symbols.h>

#include <quendral/layout/Drawing.h>
#include <quendral/map/Utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>

namespace quendral::layout {

namespace {

/// `text` cut to `limit` characters, with an ellipsis for what was cut.
std::string shortened(std::string_view text, std::size_t limit) {
    // at counts bytes while the loop counts characters, so the cut does not split a UTF-8
    // character. The ellipsis comes on top of the limit: with 8, nine letters become eight and an
    // ellipsis, while eight stay as they are.
    std::size_t at = 0;
    for (std::size_t characters = 0; at < text.size() && characters < limit; ++characters)
        nextCharacter(text, at);
    return at < text.size() ? std::string(text.substr(0, at)) + "\u2026" : std::string(text);
}

/// `type` in upper case, with a Yosys internal name `$_AND_` taken as `AND`.
std::string plainTypeName(std::string_view type) {
    // The size test leaves at least one character between the prefix and the last underscore.
    // "$_AND_" has 6 characters, so 3 are taken from position 2.
    if (type.size() > 3 && type.starts_with("$_") && type.ends_with("_"))
        type = type.substr(2, type.size() - 3);
    std::string upper(type);
    // The cast to unsigned char is needed because std::toupper is undefined for the negative
    // values that non-ASCII bytes have where char is signed.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

std::string_view boxLabel(std::string_view type) noexcept {
    // Without " pins=" find returns npos and substr keeps the whole text; "RAM pins=4" gives
    // "RAM".
    return type.substr(0, type.find(" pins="));
}

std::string gateBoxText(std::string_view type) {
    return shortened(boxLabel(type), 8);
}

std::string portTagText(std::string_view id) {
    return shortened(id, 7);
}

Symbol symbolOf(std::string_view type) noexcept {
    static constexpr std::array<std::pair<std::string_view, Symbol>, 10> names{{
        {"AND", Symbol::And},
        {"OR", Symbol::Or},
        {"NAND", Symbol::Nand},
        {"NOR", Symbol::Nor},
        {"XOR", Symbol::Xor},
        {"XNOR", Symbol::Xnor},
        {"NOT", Symbol::Not},
        {"INV", Symbol::Not},
        {"BUF", Symbol::Buf},
        {"BUFF", Symbol::Buf}, // as ISCAS netlists spell it
    }};
    // The longest text that can match is a four-letter name in Yosys form, such as "$_NAND_" with
    // 7 characters, so longer ones need no conversion.
    if (type.size() > 8)
        return Symbol::Box;
    const std::string plain = plainTypeName(type);
    // The whole name has to match, whatever its case: "nand" and "$_NAND_" both give Nand, while
    // "$_DFF_P_" becomes "DFF_P" and stays a box.
    for (const auto &[name, symbol] : names)
        if (plain == name)
            return symbol;
    return Symbol::Box;
}

std::string cssColour(Colour colour) {
    static constexpr char digits[] = "0123456789abcdef";
    const std::uint8_t channels[] = {colour.red, colour.green, colour.blue};
    // CSS reads #f80 as #ff8800, so the short form serves when both hex digits agree in each
    // channel: 255, 136, 0 gives #f80. One channel such as 18, hex 12, makes it six digits.
    const bool doubled = std::all_of(std::begin(channels), std::end(channels),
                                     [](std::uint8_t c) { return c >> 4 == (c & 15); });
    std::string text = "#";
    for (const std::uint8_t c : channels) {
        text += digits[c >> 4];
        if (!doubled)
            text += digits[c & 15];
    }
    return text;
}

SymbolShape symbolShape(Symbol symbol, Coord height, std::span<const PinPlace> pins) {
    using namespace geometry;
    using Kind = PathStep::Kind;
    const bool curvedBack = symbol == Symbol::Or || symbol == Symbol::Nor ||
                            symbol == Symbol::Xor || symbol == Symbol::Xnor;
    const bool exclusive = symbol == Symbol::Xor || symbol == Symbol::Xnor;
    const bool inverted = symbol == Symbol::Nand || symbol == Symbol::Nor ||
                          symbol == Symbol::Xnor || symbol == Symbol::Not;
    const Coord top = 0, bottom = height, middle = height / 2;
    // The body of an exclusive gate starts 3 units in, which leaves room for its second back line
    // at 0.
    const Coord left = exclusive ? 3 : 0;
    // An inverting gate gives up the bubble's width from its body, so output leads start at
    // bodyWidth with or without a bubble.
    const Coord right = bodyWidth - (inverted ? bubble : 0);
    const Coord width = right - left;
    const Coord backDepth = 8; // the control point of a curved back
    SymbolShape shape;
    // Stays in the middle for a gate without an output pin; otherwise the first output in the
    // order of pins replaces it.
    Coord firstOutput = middle;
    bool anyOutput = false;
    for (const PinPlace &pin : pins) {
        if (pin.output) {
            if (!anyOutput)
                firstOutput = pin.y;
            anyOutput = true;
            shape.leads.push_back({Kind::Move, {bodyWidth, pin.y}});
            shape.leads.push_back({Kind::Horizontal, {bodyWidth + lead, pin.y}});
            if (inverted)
                shape.bubbles.push_back({right + bubble / 2, pin.y});
            continue;
        }
        Coord inset = 0; // a lead ends on a curved back
        if (curvedBack) {
            // The back is a quadratic curve with both ends at x 0 and its control point at
            // backDepth, halfway down. Its y grows evenly with s, so s is the pin's share of the
            // height and x is 2s(1-s) times backDepth: at height 20, a pin at 10 gets 4 and one at
            // 5 gets 3. The height has to be above zero.
            const double s = static_cast<double>(pin.y - top) / height;
            inset = static_cast<Coord>(2 * s * (1 - s) * backDepth);
        }
        shape.leads.push_back({Kind::Move, {-lead, pin.y}});
        shape.leads.push_back({Kind::Horizontal, {inset, pin.y}});
    }
    auto &body = shape.body;
    switch (symbol) {
    case Symbol::And:
    case Symbol::Nand:
        // The last pair of the arc step holds its radii, half the width and half the height, which
        // makes the right side a half ellipse.
        body = {{Kind::Move, {left, top}},
                {Kind::Horizontal, {left + width / 2, top}},
                {Kind::Arc, {left + width / 2, bottom}, {width / 2, height / 2}},
                {Kind::Horizontal, {left, bottom}},
                {Kind::Close}};
        break;
    case Symbol::Or:
    case Symbol::Nor:
    case Symbol::Xor:
    case Symbol::Xnor:
        // Two curves meet at the tip on the right and a third forms the hollow back. Multiplying
        // by 3 before dividing by 5 loses less to integer division: a width of 24 gives 14, not
        // 12.
        body = {{Kind::Move, {left, top}},
                {Kind::Quad, {right, middle}, {left + width * 3 / 5, top}},
                {Kind::Quad, {left, bottom}, {left + width * 3 / 5, bottom}},
                {Kind::Quad, {left, top}, {left + backDepth, middle}},
                {Kind::Close}};
        break;
    case Symbol::Not:
    case Symbol::Buf:
        // The tip sits at the height of the first output, so that its lead continues from the tip
        // or the bubble even when the pin is off the middle.
        body = {{Kind::Move, {left, top}},
                {Kind::Line, {right, firstOutput}},
                {Kind::Line, {left, bottom}},
                {Kind::Close}};
        break;
    case Symbol::Box:
        body = {{Kind::Move, {0, top}},
                {Kind::Horizontal, {bodyWidth, top}},
                {Kind::Vertical, {bodyWidth, bottom}},
                {Kind::Horizontal, {0, bottom}},
                {Kind::Close}};
        shape.showsType = true;
        // This y is the text's baseline, so it lies a little below the middle to bring the letters
        // around it.
        shape.typeAt = {bodyWidth / 2, middle + 2};
        break;
    }
    if (exclusive)
        shape.back = {{Kind::Move, {0, top}}, {Kind::Quad, {0, bottom}, {backDepth, middle}}};
    return shape;
}

SymbolShape portShape(bool input, Coord x, Coord y, Coord width, Coord height) {
    using namespace geometry;
    using Kind = PathStep::Kind;
    const Coord right = x + width, bottom = y + height, middle = y + height / 2, tip = row / 2;
    SymbolShape shape;
    if (input) {
        // An input's tag points right and its lead leaves from the point; an output's tag points
        // left and its lead runs into the point. The slope is half a row long in both.
        shape.body = {{Kind::Move, {x, y}},
                      {Kind::Horizontal, {right - tip, y}},
                      {Kind::Line, {right, middle}},
                      {Kind::Line, {right - tip, bottom}},
                      {Kind::Horizontal, {x, bottom}},
                      {Kind::Close}};
        shape.leads = {{Kind::Move, {right, middle}}, {Kind::Horizontal, {right + lead, middle}}};
    } else {
        shape.body = {{Kind::Move, {x, middle}},
                      {Kind::Line, {x + tip, y}},
                      {Kind::Horizontal, {right, y}},
                      {Kind::Vertical, {right, bottom}},
                      {Kind::Horizontal, {x + tip, bottom}},
                      {Kind::Close}};
        shape.leads = {{Kind::Move, {x - lead, middle}}, {Kind::Horizontal, {x, middle}}};
    }
    shape.showsType = true;
    shape.typeAt = {x + width / 2, middle + 1};
    return shape;
}

std::vector<PathStep> problemMarkShape(Point at) {
    using Kind = PathStep::Kind;
    const Coord size = look::problemMarkSize;
    // A diamond around the point: at (10,10) with size 3 the corners are (10,7), (13,10), (10,13)
    // and (7,10).
    return {{Kind::Move, {at.x, at.y - size}},
            {Kind::Line, {at.x + size, at.y}},
            {Kind::Line, {at.x, at.y + size}},
            {Kind::Line, {at.x - size, at.y}},
            {Kind::Close}};
}

GateSymbols::GateSymbols(const netlist::Netlist &netlist) : netlist_(&netlist) {
    // Symbols are added in index order, so a type's index is also its place in ofType_. The
    // netlist is kept by pointer and has to outlive this object.
    ofType_.reserve(netlist.typeCount());
    for (std::uint32_t type = 0; type < netlist.typeCount(); ++type)
        ofType_.push_back(symbolOf(netlist.typeText(netlist::TypeIndex(type))));
}

} // namespace quendral::layout

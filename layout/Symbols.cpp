#include <quendral/layout/Symbols.h>

#include <array>
#include <cctype>
#include <string>

namespace quendral::layout {

namespace {

/// `type` in upper case, with a Yosys internal name `$_AND_` taken as `AND`.
std::string plainTypeName(std::string_view type) {
    if (type.size() > 3 && type.starts_with("$_") && type.ends_with("_"))
        type = type.substr(2, type.size() - 3);
    std::string upper(type);
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

std::string_view boxLabel(std::string_view type) noexcept {
    return type.substr(0, type.find(" pins="));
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
    if (type.size() > 8)
        return Symbol::Box;
    const std::string plain = plainTypeName(type);
    for (const auto &[name, symbol] : names)
        if (plain == name)
            return symbol;
    return Symbol::Box;
}

GateSymbols::GateSymbols(const netlist::Netlist &netlist) : netlist_(&netlist) {
    ofType_.reserve(netlist.typeCount());
    for (std::uint32_t type = 0; type < netlist.typeCount(); ++type)
        ofType_.push_back(symbolOf(netlist.typeText(netlist::TypeIndex(type))));
}

} // namespace quendral::layout

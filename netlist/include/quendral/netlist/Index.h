#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace quendral::netlist {

/// Marks "no such thing" among the indices of a netlist or a drawing.
inline constexpr std::uint32_t none = 0xFFFFFFFFu;

/// A number that stands for one kind of thing (a gate, a net, a terminal, an element of a
/// drawing). It reads as its number wherever a number is wanted (to index a table, to count),
/// but is made from a number only on purpose, so one kind can never be passed for another: a
/// gate index given where a net is expected does not compile.
template <class Tag> class Index {
public:
    using difference_type = std::int64_t; // for ranges over indices (std::views::iota)

    constexpr Index() noexcept = default;
    constexpr explicit Index(std::uint32_t value) noexcept : value_(value) {}
    /// The index that stands for nothing (`none`).
    static constexpr Index nothing() noexcept { return Index(none); }

    constexpr operator std::uint32_t() const noexcept { return value_; }
    constexpr std::uint32_t value() const noexcept { return value_; }
    constexpr bool isNone() const noexcept { return value_ == none; }

    constexpr Index &operator++() noexcept {
        ++value_;
        return *this;
    }
    constexpr Index operator++(int) noexcept {
        Index before = *this;
        ++value_;
        return before;
    }
    friend constexpr bool operator==(Index, Index) noexcept = default;
    friend constexpr auto operator<=>(Index, Index) noexcept = default;

private:
    std::uint32_t value_ = 0;
};

/// A gate of the netlist, in document order.
using GateIndex = Index<struct GateTag>;
/// A net, numbered by first appearance of its id.
using NetIndex = Index<struct NetTag>;
/// A place where a net meets the network: a gate's pin or a network input or output.
using Terminal = Index<struct TerminalTag>;
/// A network input or output port, by its place among the inputs (or the outputs).
using PortIndex = Index<struct PortTag>;
/// One of a document's distinct gate type texts.
using TypeIndex = Index<struct TypeTag>;

} // namespace quendral::netlist

template <class Tag> struct std::hash<quendral::netlist::Index<Tag>> {
    std::size_t operator()(quendral::netlist::Index<Tag> index) const noexcept {
        return std::hash<std::uint32_t>{}(index.value());
    }
};

#pragma once

#include <cstdint>

namespace quendral::sim {

/// Indices into a network, as the netlist numbers them: gates in document order, nets by id in
/// order of first appearance, network inputs and outputs in document order.
enum class GateIndex : std::uint32_t {};
enum class NetIndex : std::uint32_t {};
enum class InputIndex : std::uint32_t {};
enum class OutputIndex : std::uint32_t {};

/// One value of a net: 0, 1 or unknown.
enum class Logic : std::uint8_t { Zero, One, Unknown };

/// 64 values of a net, one per vector: bit i of `unknown` set means vector i is X, otherwise bit
/// i of `bits` is its value. Where `unknown` is set, `bits` is 0.
struct Word {
    std::uint64_t bits = 0;
    std::uint64_t unknown = ~std::uint64_t{0};

    static constexpr Word allUnknown() noexcept { return {0, ~std::uint64_t{0}}; }
    static constexpr Word known(std::uint64_t bits) noexcept { return {bits, 0}; }
    constexpr Logic at(unsigned vector) const noexcept {
        if (unknown >> vector & 1)
            return Logic::Unknown;
        return (bits >> vector & 1) != 0 ? Logic::One : Logic::Zero;
    }
    /// Sets vector `vector` to `value`.
    constexpr void set(unsigned vector, Logic value) noexcept {
        const std::uint64_t bit = std::uint64_t{1} << vector;
        bits = value == Logic::One ? bits | bit : bits & ~bit;
        unknown = value == Logic::Unknown ? unknown | bit : unknown & ~bit;
    }
    constexpr bool operator==(const Word &) const = default;
};

/// A character for a value: '0', '1' or 'x'.
constexpr char logicChar(Logic value) noexcept {
    return value == Logic::Zero ? '0' : value == Logic::One ? '1' : 'x';
}

} // namespace quendral::sim

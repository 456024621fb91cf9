#pragma once

#include <quendral/sim/Circuit.h>
#include <quendral/sim/Values.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quendral::sim {

/// The state flip-flops and latches start in, and return to on reset().
enum class InitialState : std::uint8_t { Unknown, Zero };

/// One entry of the explanation of a net's value: the net, its value, the gate that drives it
/// (none for a network input or an undriven net) and the entry that needed it (none for the
/// net asked about).
struct Reason {
    NetIndex net;
    Logic value;
    Circuit::SlotSource source;
    std::uint32_t gate;   ///< netlist gate index, Circuit::none when there is none
    std::uint32_t parent; ///< index in the explanation, Circuit::none for the first
};

/// Simulates 64 input vectors at once over a compiled circuit. Inputs start unknown and the
/// flip-flops in the initial state; the constructor evaluates everything once. After that,
/// update() evaluates only the steps that the changes since the last update reach, in step
/// order (each after those it reads), without recursion.
class Simulator {
public:
    explicit Simulator(const Circuit &circuit, InitialState initial = InitialState::Unknown);
    /// For a caller that sets every input and calls evaluateAll() before it reads a value:
    /// the steps' values stay unknown until then, without the first evaluation.
    struct Unevaluated {};
    Simulator(const Circuit &circuit, InitialState initial, Unevaluated);

    const Circuit &circuit() const noexcept { return circuit_; }

    /// Gives a network input new values (evaluated at the next update()).
    void setInput(InputIndex input, Word values);
    Word input(InputIndex input) const noexcept;
    /// Evaluates what changed inputs and flip-flops reach. Returns how many steps it evaluated.
    std::size_t update();
    /// Evaluates every step again.
    void evaluateAll();
    /// One clock: every flip-flop and latch takes its next state from the values now on its
    /// pins; then what changed is evaluated.
    void clock();
    /// Flip-flops and latches back to the initial state, evaluated.
    void reset();

    Word net(NetIndex net) const noexcept {
        return values_[circuit_.netSlot_[static_cast<std::uint32_t>(net)]];
    }
    Word output(OutputIndex output) const noexcept;
    /// The nets whose values changed since clearChanges() (or since the simulator was made),
    /// each once; evaluateAll() clears the list.
    const std::vector<NetIndex> &changedNets() const noexcept { return changed_; }
    void clearChanges();

    /// Why `net` has its value in vector `vector`: the chain of controlling values back to
    /// network inputs, flip-flops, constants and unknown sources, the asked net first. An AND
    /// at 0 lists one input at 0, at 1 all inputs; an OR the other way round; XOR all inputs;
    /// an unknown value one unknown input that caused it.
    std::vector<Reason> why(NetIndex net, unsigned vector) const;

    /// Bytes of the values and of the bookkeeping of what to evaluate again.
    std::size_t bytesUsed() const noexcept;

private:
    void initialiseStorage();
    void evaluateStep(std::uint32_t step);
    void prefetchStep(std::uint32_t step) const noexcept;
    static constexpr std::uint32_t prefetchDistance = 12;
    void evaluateLoop(std::uint32_t loop, bool propagate);
    void schedule(std::uint32_t slot, const Circuit::Loop *skip = nullptr);
    void store(std::uint32_t slot, Word value);
    void noteChange(std::uint32_t slot);

    const Circuit &circuit_;
    InitialState initial_;
    std::vector<Word> values_;          ///< per slot
    std::vector<std::uint64_t> queued_; ///< a bit per step to evaluate at the next update
    static constexpr std::uint32_t noneQueued = 0xFFFFFFFFu;
    std::uint32_t firstPending_ = noneQueued; ///< no marked step comes before it
    std::vector<std::uint64_t> changedBits_;  ///< a bit per net, for changed_
    std::vector<NetIndex> changed_;
};

} // namespace quendral::sim

#pragma once

#include <quendral/sim/CellFunction.h>
#include <quendral/sim/Operation.h>
#include <quendral/sim/Values.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::netlist {
class Netlist;
}

namespace quendral::sim {

/// A gate type the simulator does not know, or a known type on a gate whose pins do not fit it:
/// its gates' outputs are unknown.
struct UnknownType {
    std::string type;
    std::size_t gates = 0;
    /// Why: "its outputs are unknown" or "its pins do not fit the type".
    std::string reason;
};

/// The simulator's own flat form of a network, made once from the netlist: the gates that
/// compute, each after those it reads, with their input and output value places (slots), the
/// flip-flops and latches, and the nets' readers for re-evaluating only what a change reaches.
///
/// Slots: each net's value has a slot, numbered in the order the steps write them. A net with
/// several drivers also has one slot per driver, merged into the net by a resolving step; two
/// more slots hold an unknown that never changes (read by pins without a net) and a sink
/// (written by outputs without a net).
///
/// Names are views into the document the netlist was made from, which must outlive this.
class Circuit {
public:
    /// Compiles `netlist`'s network.
    static Circuit compile(const netlist::Netlist &netlist);

    std::size_t netCount() const noexcept { return netIds_.size(); }
    std::string_view netId(NetIndex net) const noexcept {
        return netIds_[static_cast<std::uint32_t>(net)];
    }
    /// The net of an id; netCount() when there is none (looks through every net).
    NetIndex netNamed(std::string_view id) const noexcept;
    std::size_t inputCount() const noexcept { return inputSlot_.size(); }
    std::size_t outputCount() const noexcept { return outputSlot_.size(); }
    std::string_view inputId(InputIndex input) const noexcept;
    std::string_view outputId(OutputIndex output) const noexcept;
    /// The net of a network input or output; netCount() without an id.
    NetIndex inputNet(InputIndex input) const noexcept;
    NetIndex outputNet(OutputIndex output) const noexcept;
    std::size_t gateCount() const noexcept { return gateCount_; }
    /// The stored values: one per flip-flop or latch, two per library cell with a storage (its
    /// state and its inverted state); none in a combinational network.
    std::size_t storageCount() const noexcept { return storage_.size(); }
    /// The types whose gates drive unknown values, in order of first appearance.
    const std::vector<UnknownType> &unknownTypes() const noexcept { return unknownTypes_; }
    /// Gates that are part of a combinational loop.
    std::size_t loopGateCount() const noexcept;
    /// Bytes of the compiled form (without the document's texts).
    std::size_t bytesUsed() const noexcept;

    /// A compiled gate: its operation's place, its inputs' slots [inputBegin, inputEnd) in
    /// `inputSlots`, its output slot and the netlist gate it comes from (none for a resolving
    /// step).
    struct Step {
        OperationKind kind;
        std::uint32_t table; ///< Sop, Lut: index in tables_; Cell: in cells_; MuxTree: select count
        std::uint32_t inputBegin;
        std::uint32_t output;
        std::uint32_t loop; ///< index in loops_, or none
    };
    /// A flip-flop or latch: its pins' slots by part (none where absent), its output slot.
    /// A library cell's storage is two of these, its state and its inverted state (`inverted`:
    /// starts at 1 where the others start at 0), each taking its data from a step that
    /// computes it from the cell's functions.
    struct Storage {
        StorageShape shape;
        std::uint32_t data, enable, reset, set, load, loadData;
        std::uint32_t output;
        std::uint32_t gate;
        bool inverted;
    };
    /// Steps [begin, end) that form a loop, evaluated together until they settle.
    struct Loop {
        std::uint32_t begin, end;
    };
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    /// What gives a slot its value.
    enum class SlotSource : std::uint8_t {
        Nothing,     ///< an undriven net: unknown
        Input,       ///< a network input
        Gate,        ///< a gate the simulator evaluates
        Storage,     ///< a flip-flop or latch
        UnknownGate, ///< a gate of a type the simulator does not know
        Drivers,     ///< several drivers, merged
    };
    static constexpr OperationKind resolving = OperationKind::Storage; ///< as a Step's kind

private:
    friend class Compiler;
    friend class Simulator;

    std::size_t gateCount_ = 0;
    std::vector<std::string_view> netIds_;
    std::vector<std::uint32_t> netSlot_; ///< per net, the slot of its value
    std::vector<std::string_view> inputIds_, outputIds_;
    std::vector<std::uint32_t> inputSlot_;  ///< per network input: the slot it writes
    std::vector<std::uint32_t> outputSlot_; ///< per network output: the slot it reads
    std::uint32_t slotCount_ = 0;
    std::uint32_t unknownSlot_ = 0, sinkSlot_ = 0;

    std::vector<Step> steps_;               ///< each after its writers; one end marker
    std::vector<std::uint32_t> inputSlots_; ///< the steps' inputs
    std::vector<std::uint32_t> stepGate_;   ///< per step, its netlist gate (or none)
    std::vector<Loop> loops_;
    std::vector<Storage> storage_;
    std::vector<Operation> tables_; ///< Sop and Lut operations
    std::vector<CellFunction> cells_;

    /// Per slot, the steps that read it: readers_[readerBegin_[s] .. readerBegin_[s + 1]).
    std::vector<std::uint32_t> readerBegin_, readers_;
    /// Per slot, what writes it: the step, or none (an input, a flip-flop, nothing); the
    /// netlist gate behind it (none for an input, a resolving step or nothing); its net.
    std::vector<std::uint32_t> slotWriter_;
    std::vector<std::uint32_t> slotGate_;
    std::vector<std::uint32_t> slotNet_;
    std::vector<SlotSource> slotSource_;
    std::vector<UnknownType> unknownTypes_;
};

} // namespace quendral::sim

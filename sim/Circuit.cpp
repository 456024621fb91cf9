/*
 * Answers queries about a built circuit from parallel lists. Inputs and outputs lead through a
 * slot to a net, and an index equal to the net count stands for no net.
 */
#include <quendral/sim/Circuit.h>

#include <algorithm>

namespace quendral::sim {

// A linear scan that returns the first match; an unknown name gives the length of netIds_.
NetIndex Circuit::netNamed(std::string_view id) const noexcept {
    const auto found = std::find(netIds_.begin(), netIds_.end(), id);
    return NetIndex{static_cast<std::uint32_t>(found - netIds_.begin())};
}

std::string_view Circuit::inputId(InputIndex input) const noexcept {
    return inputIds_[static_cast<std::uint32_t>(input)];
}

std::string_view Circuit::outputId(OutputIndex output) const noexcept {
    return outputIds_[static_cast<std::uint32_t>(output)];
}

NetIndex Circuit::inputNet(InputIndex input) const noexcept {
    const std::uint32_t slot = inputSlot_[static_cast<std::uint32_t>(input)];
    // An input has no net if it uses the sink slot or its slot's entry is none; both become the
    // net count.
    const std::uint32_t net = slot == sinkSlot_ ? none : slotNet_[slot];
    return NetIndex{net == none ? static_cast<std::uint32_t>(netCount()) : net};
}

NetIndex Circuit::outputNet(OutputIndex output) const noexcept {
    const std::uint32_t slot = outputSlot_[static_cast<std::uint32_t>(output)];
    return NetIndex{slot == unknownSlot_ ? static_cast<std::uint32_t>(netCount()) : slotNet_[slot]};
}

std::size_t Circuit::loopGateCount() const noexcept {
    std::size_t count = 0;
    for (const Loop &loop : loops_)
        count += loop.end - loop.begin;
    return count;
}

std::size_t Circuit::bytesUsed() const noexcept {
    // Counts reserved capacity, not just elements in use, and excludes memory the elements
    // themselves own.
    const auto bytes = [](const auto &list) { return list.capacity() * sizeof(list[0]); };
    return bytes(netIds_) + bytes(netSlot_) + bytes(inputIds_) + bytes(outputIds_) +
           bytes(inputSlot_) + bytes(outputSlot_) + bytes(steps_) + bytes(inputSlots_) +
           bytes(stepGate_) + bytes(loops_) + bytes(storage_) + bytes(readerBegin_) +
           bytes(readers_) + bytes(slotWriter_) + bytes(slotGate_) + bytes(slotNet_) +
           bytes(slotSource_) + bytes(cells_);
}

} // namespace quendral::sim

// The one place that reads the netlist: it becomes the simulator's flat, level-ordered form.
#include <quendral/sim/Circuit.h>

#include <quendral/netlist/Netlist.h>

#include <algorithm>
#include <numeric>
#include <span>
#include <unordered_map>
#include <utility>

namespace quendral::sim {

namespace {

using netlist::Netlist;
using netlist::Terminal;
// Marks an absent net, slot, step, gate or loop in the tables built here; code that maps or
// follows such a number has to test for it first.
constexpr std::uint32_t none = Circuit::none;

/// A step before the steps are put in level order.
struct Draft {
    // Its inputBegin and loop are placeholders until lay() copies the step out and fills them in.
    Circuit::Step step;
    std::uint32_t inputBegin, inputEnd; ///< in Compiler::draftInputs_
    // The gate the step came from, or none for a step that merges the drivers of a net.
    std::uint32_t gate;
};

} // namespace

/// Builds a Circuit from a netlist: slots, steps, flip-flops, then the level order.
class Compiler {
public:
    explicit Compiler(const Netlist &netlist) : netlist_(netlist) {}
    Circuit compile();

private:
    using SlotSource = Circuit::SlotSource;
    void makeSlots();
    std::uint32_t newSlot(std::uint32_t net, SlotSource source);
    std::uint32_t writtenSlot(Terminal terminal);
    std::uint32_t readSlot(Terminal terminal) const;
    void addPorts();
    void addGate(std::uint32_t gate);
    void addUnknown(std::uint32_t gate, std::string_view type, std::string_view reason);
    void addStorage(std::uint32_t gate, const Operation &operation,
                    const std::vector<std::uint32_t> &inputs, std::uint32_t output);
    void addCell(std::uint32_t gate, const CompiledCell &cell);
    std::uint32_t cellFunctions(const CompiledCell &cell);
    void addResolvingSteps();
    void order();
    bool layListedWritersFirst(const std::vector<std::uint32_t> &writer);
    static std::vector<std::uint32_t>
    byLevelAndComponent(const std::vector<std::uint32_t> &component,
                        const std::vector<std::uint32_t> &componentLevel);
    void lay(const std::vector<std::uint32_t> &order, const std::vector<std::uint32_t> &component);
    void renumberSlots();
    void listReaders();

    const Netlist &netlist_;
    Circuit circuit_;
    /// The slot written by each driver of a net with several drivers.
    std::unordered_map<Terminal, std::uint32_t> driverSlot_;
    std::vector<std::uint32_t> severalDrivers_; ///< nets with more than one driver
    std::vector<Draft> drafts_;
    std::vector<std::uint32_t> draftInputs_;
    std::span<const std::uint32_t> inputsOf(const Draft &draft) const {
        return {draftInputs_.data() + draft.inputBegin, draftInputs_.data() + draft.inputEnd};
    }
    void addDraft(const Circuit::Step &step, std::span<const std::uint32_t> inputs,
                  std::uint32_t gate) {
        const auto begin = static_cast<std::uint32_t>(draftInputs_.size());
        draftInputs_.insert(draftInputs_.end(), inputs.begin(), inputs.end());
        drafts_.push_back({step, begin, static_cast<std::uint32_t>(draftInputs_.size()), gate});
    }
    std::vector<std::uint32_t> gateInputs_; ///< the gate being added: its inputs' slots
    std::vector<Terminal> gateOutputs_;
    std::unordered_map<std::string_view, std::optional<Operation>> operations_;
    std::string_view lastType_;
    const std::optional<Operation> *lastOperation_ = nullptr; ///< lastType_'s; stays put
    std::unordered_map<std::string_view, std::size_t> unknownIndex_;
    /// Per library cell type, where its functions start in cells_.
    std::unordered_map<const CompiledCell *, std::uint32_t> cellBase_;
    std::vector<std::uint32_t> variableSlots_, stepInputs_; ///< the cell gate being added
};

Circuit Circuit::compile(const netlist::Netlist &netlist) {
    return Compiler(netlist).compile();
}

Circuit Compiler::compile() {
    // Slots come first because ports and gates look up the driver, unknown and sink slots. After
    // that a net's number is also its slot's number, which the steps up to order() rely on.
    makeSlots();
    addPorts();
    drafts_.reserve(netlist_.gateCount());
    draftInputs_.reserve(netlist_.pinCount());
    for (std::uint32_t gate = 0; gate < netlist_.gateCount(); ++gate)
        addGate(gate);
    addResolvingSteps();
    circuit_.gateCount_ = netlist_.gateCount();
    // These three depend on one another: renumberSlots() follows the final step order, and
    // listReaders() indexes by the final slot numbers.
    order();
    renumberSlots();
    listReaders();
    // Moving the circuit out leaves this object spent, so compile() can run once per Compiler.
    return std::move(circuit_);
}

// The four per-slot arrays grow together, so one slot number is valid in each of them. A slot with
// net none belongs to no net, such as a cell's own state.
std::uint32_t Compiler::newSlot(std::uint32_t net, SlotSource source) {
    const auto slot = static_cast<std::uint32_t>(circuit_.slotNet_.size());
    circuit_.slotNet_.push_back(net);
    circuit_.slotSource_.push_back(source);
    circuit_.slotWriter_.push_back(none);
    circuit_.slotGate_.push_back(none);
    return slot;
}

/// Slot n for net n, then the slots of the drivers of nets driven more than once, the unknown
/// and the sink.
void Compiler::makeSlots() {
    const auto nets = static_cast<std::uint32_t>(netlist_.netCount());
    circuit_.netIds_.reserve(nets);
    for (std::uint32_t net = 0; net < nets; ++net) {
        circuit_.netIds_.push_back(netlist_.netId(netlist::NetIndex(net)));
        newSlot(net, SlotSource::Nothing);
    }
    for (std::uint32_t net = 0; net < nets; ++net) {
        const auto drivers = netlist_.drivers(netlist::NetIndex(net));
        // A net with one driver needs no merging: the driver writes the net's own slot. With 10
        // nets of which only net 5 has two drivers, slot 5 keeps the merged value, the drivers
        // write slots 10 and 11, the unknown is 12 and the sink 13.
        if (drivers.size() < 2)
            continue;
        severalDrivers_.push_back(net);
        circuit_.slotSource_[net] = SlotSource::Drivers;
        for (const Terminal driver : drivers)
            driverSlot_[driver] = newSlot(net, SlotSource::Nothing);
    }
    // No step or flip-flop writes this slot, so it keeps the unknown value the simulator starts
    // with. Unconnected input pins read it.
    circuit_.unknownSlot_ = newSlot(none, SlotSource::Nothing);
    // Takes the results of outputs without a net. Several steps may write it, but readSlot() does
    // not hand it out, so nothing depends on what it holds.
    circuit_.sinkSlot_ = newSlot(none, SlotSource::Nothing);
}

// Where a driving terminal puts its value: the sink without a net, its own slot when it shares the
// net with other drivers, otherwise the net's slot. The one-driver-per-slot rule that order() and
// renumberSlots() need comes from here.
std::uint32_t Compiler::writtenSlot(Terminal terminal) {
    const std::uint32_t net = netlist_.netOf(terminal);
    if (net == netlist::none)
        return circuit_.sinkSlot_;
    if (const auto found = driverSlot_.find(terminal); found != driverSlot_.end())
        return found->second;
    return net;
}

// Readers of a shared net get the net's slot, hence the merged value, and not the slot of one
// driver.
std::uint32_t Compiler::readSlot(Terminal terminal) const {
    const std::uint32_t net = netlist_.netOf(terminal);
    return net == netlist::none ? circuit_.unknownSlot_ : net;
}

void Compiler::addPorts() {
    for (std::uint32_t input = 0; input < netlist_.inputCount(); ++input) {
        const Terminal terminal = netlist_.inputTerminal(netlist::PortIndex(input));
        // When the port shares its net with other drivers this is the port's own slot. The net's
        // slot then stays marked as Drivers, and setting the input changes just one of the merged
        // values.
        const std::uint32_t slot = writtenSlot(terminal);
        if (slot != circuit_.sinkSlot_)
            circuit_.slotSource_[slot] = SlotSource::Input;
        circuit_.inputSlot_.push_back(slot);
        // The name is looked up through the terminal's net, because the slot may be a driver's own
        // slot, whose number lies beyond the nets.
        circuit_.inputIds_.push_back(slot == circuit_.sinkSlot_ ? std::string_view{}
                                                                : netlist_.netId(netlist::NetIndex(
                                                                      netlist_.netOf(terminal))));
    }
    for (std::uint32_t output = 0; output < netlist_.outputCount(); ++output) {
        const Terminal terminal = netlist_.outputTerminal(netlist::PortIndex(output));
        const std::uint32_t slot = readSlot(terminal);
        circuit_.outputSlot_.push_back(slot);
        // Here the slot can serve as the net number, since readSlot() returns either the unknown
        // slot or the net itself.
        circuit_.outputIds_.push_back(slot == circuit_.unknownSlot_
                                          ? std::string_view{}
                                          : netlist_.netId(netlist::NetIndex(slot)));
    }
}

void Compiler::addGate(std::uint32_t gate) {
    const std::string_view type = netlist_.gateType(netlist::GateIndex(gate));
    // Gates of one type tend to follow each other: comparing with the last type costs less than
    // hashing it.
    if (!lastOperation_ || type != lastType_) {
        auto known = operations_.find(type);
        if (known == operations_.end())
            known = operations_.emplace(type, operationOf(type)).first;
        lastType_ = type;
        lastOperation_ = &known->second;
    }
    std::vector<std::uint32_t> &inputs = gateInputs_;
    std::vector<Terminal> &outputs = gateOutputs_;
    inputs.assign(netlist_.gateInputCount(netlist::GateIndex(gate)), 0);
    outputs.assign(netlist_.gateOutputCount(netlist::GateIndex(gate)), Terminal(0));
    for (const Terminal pin : netlist_.pins(netlist::GateIndex(gate))) {
        if (netlist_.drives(pin))
            outputs[netlist_.pinRank(pin)] = pin;
        else
            inputs[netlist_.pinRank(pin)] = readSlot(pin);
    }
    const std::optional<Operation> &known = *lastOperation_;
    if (!known) {
        addUnknown(gate, type, "its outputs are unknown");
        return;
    }
    const Operation &operation = *known;
    if (!fitsPins(operation, inputs.size(), outputs.size())) {
        addUnknown(gate, type, "its pins do not fit the type, its outputs are unknown");
        return;
    }
    if (operation.kind == OperationKind::Cell) {
        addCell(gate, *operation.cell);
        return;
    }
    const std::uint32_t output = writtenSlot(outputs.front());
    circuit_.slotGate_[output] = gate;
    if (operation.kind == OperationKind::Storage) {
        addStorage(gate, operation, inputs, output);
        return;
    }
    Circuit::Step step{operation.kind, 0, 0, output, none};
    if (operation.kind == OperationKind::Sop || operation.kind == OperationKind::Lut) {
        step.table = static_cast<std::uint32_t>(circuit_.tables_.size());
        circuit_.tables_.push_back(operation);
    } else if (operation.kind == OperationKind::MuxTree) {
        step.table = operation.inputs == 6 ? 2 : operation.inputs == 11 ? 3 : 4;
    }
    circuit_.slotSource_[output] = SlotSource::Gate;
    addDraft(step, inputs, gate);
}

// Adds no step, so the outputs' slots keep the unknown value they start with. On a shared net the
// gate marks its own driver slot, and the merging step then makes the whole net unknown.
void Compiler::addUnknown(std::uint32_t gate, std::string_view type, std::string_view reason) {
    for (Terminal pin = netlist_.firstPin(netlist::GateIndex(gate));
         pin < netlist_.endPin(netlist::GateIndex(gate)); ++pin) {
        if (!netlist_.drives(pin))
            continue;
        const std::uint32_t slot = writtenSlot(pin);
        if (slot == circuit_.sinkSlot_)
            continue;
        circuit_.slotSource_[slot] = SlotSource::UnknownGate;
        circuit_.slotGate_[slot] = gate;
    }
    // One entry per type is enough for the reason too: whether a type can be parsed depends on its
    // text alone, so the gates of one type that end up here share the same reason.
    auto [entry, added] = unknownIndex_.emplace(type, circuit_.unknownTypes_.size());
    if (added)
        circuit_.unknownTypes_.push_back({std::string(type), 0, std::string(reason)});
    ++circuit_.unknownTypes_[entry->second].gates;
}

void Compiler::addStorage(std::uint32_t gate, const Operation &operation,
                          const std::vector<std::uint32_t> &inputs, std::uint32_t output) {
    const StorageShape &shape = operation.storage;
    // Turns a pin position of the shape into the slot connected there; a negative position means
    // the type has no such pin and becomes none.
    const auto pin = [&](std::int8_t index) {
        return index < 0 ? none : inputs[static_cast<std::size_t>(index)];
    };
    // A storage gate gets no step. Its output counts as a source in order(), so feedback through a
    // flip-flop is not a loop, and its pins are not among the readers: the clock reads them.
    circuit_.storage_.push_back({shape, pin(shape.data), pin(shape.enable), pin(shape.reset),
                                 pin(shape.set), pin(shape.load), pin(shape.loadData), output, gate,
                                 false});
    // The entry is kept even when the output goes to the sink; the simulator skips such entries
    // when it starts and clocks.
    if (output != circuit_.sinkSlot_)
        circuit_.slotSource_[output] = SlotSource::Storage;
}

std::uint32_t Compiler::cellFunctions(const CompiledCell &cell) {
    // The address can serve as the key because operations_ keeps the shared cell alive while
    // compiling. Gates of one type then share one copy of its functions.
    const auto [entry, added] =
        cellBase_.emplace(&cell, static_cast<std::uint32_t>(circuit_.cells_.size()));
    if (added)
        circuit_.cells_.insert(circuit_.cells_.end(), cell.functions.begin(), cell.functions.end());
    return entry->second;
}

/// A library cell: a step per output function; with a storage, two slots of its own for the
/// state and the inverted state, and a step for each one's next value, which the clock stores.
void Compiler::addCell(std::uint32_t gate, const CompiledCell &cell) {
    const std::uint32_t base = cellFunctions(cell);
    std::vector<std::uint32_t> &slots = variableSlots_;
    // The list follows the cell's variable numbers: inputs, two states if it has a storage,
    // outputs, then the unknown. With 3 inputs, a storage and 1 output, 0 to 2 are inputs, 3 and 4
    // the states, 5 the output and 6 the unknown. The order must match the numbers in the cell's
    // functions.
    slots.assign(gateInputs_.begin(), gateInputs_.end());
    if (cell.storage) {
        slots.push_back(newSlot(none, SlotSource::Storage));
        slots.push_back(newSlot(none, SlotSource::Storage));
    }
    // A function that refers to an output pin sees the net's merged value, or the unknown if the
    // pin is unconnected.
    for (const Terminal output : gateOutputs_)
        slots.push_back(readSlot(output));
    slots.push_back(circuit_.unknownSlot_);
    const auto addFunction = [&](std::uint32_t index, std::uint32_t output) {
        // The inputs are listed in the order of the function's own variables, because the
        // evaluation fetches variable v as the step's input v.
        stepInputs_.clear();
        for (const std::uint32_t variable : circuit_.cells_[base + index].variables)
            stepInputs_.push_back(slots[variable]);
        circuit_.slotGate_[output] = gate;
        circuit_.slotSource_[output] = SlotSource::Gate;
        addDraft({OperationKind::Cell, base + index, 0, output, none}, stepInputs_, gate);
    };
    // Unlike a plain gate, a cell gets no step for an unconnected output, as other outputs and the
    // state can do without it.
    for (std::uint32_t o = 0; o < cell.outputs; ++o)
        if (const std::uint32_t output = writtenSlot(gateOutputs_[o]); output != circuit_.sinkSlot_)
            addFunction(o, output);
    if (!cell.storage)
        return;
    for (std::uint32_t k = 0; k < 2; ++k) {
        // The next value has a slot apart from the state. Writing the state directly would change
        // it during evaluation and turn its feedback into a loop.
        const std::uint32_t next = newSlot(none, SlotSource::Gate);
        addFunction(cell.outputs + k, next);
        // The states were pushed right after the inputs, so stateVariable has to be the position
        // of the first of them.
        const std::uint32_t state = slots[cell.stateVariable + k];
        circuit_.slotGate_[state] = gate;
        // With the data pin alone, the clock copies the next value as it is; enables, resets and
        // sets are already part of the cell's function. The last field marks the inverted state,
        // which starts at 1 when the state starts at 0.
        circuit_.storage_.push_back(
            {StorageShape{}, next, none, none, none, none, none, state, gate, k == 1});
    }
}

/// A net with several drivers gets its value from one more step, which merges its drivers'.
void Compiler::addResolvingSteps() {
    for (const std::uint32_t net : severalDrivers_) {
        std::vector<std::uint32_t> inputs;
        for (const Terminal driver : netlist_.drivers(netlist::NetIndex(net)))
            inputs.push_back(driverSlot_.at(driver));
        addDraft({Circuit::resolving, 0, 0, net, none}, inputs, none);
    }
}

namespace {

/// The positions 0 … keys.size() − 1 ordered by their keys (each below `keyCount`), positions
/// of equal keys in their own order: a counting sort.
std::vector<std::uint32_t> countingOrder(const std::vector<std::uint32_t> &keys,
                                         std::size_t keyCount) {
    std::vector<std::uint32_t> begin(keyCount + 1, 0), order(keys.size());
    for (const std::uint32_t key : keys)
        ++begin[key + 1];
    std::partial_sum(begin.begin(), begin.end(), begin.begin());
    for (std::uint32_t position = 0; position < keys.size(); ++position)
        order[begin[keys[position]]++] = position;
    return order;
}

} // namespace

/// Puts each step after the steps whose outputs it reads: in the listed order where that is
/// one already, otherwise in level order, the steps of a loop (a strongly connected set, found
/// by Tarjan's algorithm without recursion) together at one level.
void Compiler::order() {
    const auto count = static_cast<std::uint32_t>(drafts_.size());
    std::vector<std::uint32_t> writer(circuit_.slotNet_.size(), none);
    bool oneWriterEach = true;
    for (std::uint32_t d = 0; d < count; ++d) {
        std::uint32_t &slotWriter = writer[drafts_[d].step.output];
        oneWriterEach = oneWriterEach && slotWriter == none;
        slotWriter = d;
    }
    if (oneWriterEach && layListedWritersFirst(writer))
        return;
    // Readers per slot, among the drafts.
    std::vector<std::uint32_t> begin(writer.size() + 1, 0), readers;
    for (const Draft &draft : drafts_)
        for (const std::uint32_t slot : inputsOf(draft))
            ++begin[slot + 1];
    std::partial_sum(begin.begin(), begin.end(), begin.begin());
    readers.resize(begin.back());
    {
        std::vector<std::uint32_t> fill(begin.begin(), begin.end() - 1);
        for (std::uint32_t d = 0; d < count; ++d)
            for (const std::uint32_t slot : inputsOf(drafts_[d]))
                readers[fill[slot]++] = d;
    }
    // Tarjan: components come out readers first.
    std::vector<std::uint32_t> index(count, none), low(count), component(count, none);
    std::vector<std::uint32_t> stack, emitted;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frames; // draft, next reader position
    std::uint32_t next = 0, components = 0;
    constexpr std::uint32_t readerAhead = 4;
    for (std::uint32_t root = 0; root < count; ++root) {
        if (index[root] != none)
            continue;
        const auto enter = [&](std::uint32_t d) {
            index[d] = low[d] = next++;
            stack.push_back(d);
            frames.emplace_back(d, begin[drafts_[d].step.output]);
        };
        enter(root);
        while (!frames.empty()) {
            auto &[d, position] = frames.back();
            const std::uint32_t end = begin[drafts_[d].step.output + 1];
            if (position < end) {
                // The readers lie all over the drafts: those a few places on are asked for now.
                if (position + readerAhead < end) {
                    const std::uint32_t later = readers[position + readerAhead];
                    __builtin_prefetch(&index[later]);
                    __builtin_prefetch(&drafts_[later]);
                }
                const std::uint32_t r = readers[position++];
                if (index[r] == none)
                    enter(r);
                else if (component[r] == none)
                    low[d] = std::min(low[d], index[r]);
                continue;
            }
            const std::uint32_t done = d;
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().first] = std::min(low[frames.back().first], low[done]);
            if (low[done] != index[done])
                continue;
            std::uint32_t member;
            do {
                member = stack.back();
                stack.pop_back();
                component[member] = components;
                emitted.push_back(member);
            } while (member != done);
            ++components;
        }
    }
    // Levels, components taken writers first (the reverse of how they came out).
    std::vector<std::uint32_t> componentLevel(components, 0);
    // Each draft's inputs lead all over the drafts: the draft, then its inputs, then their
    // writers are asked for in stages ahead of their turn.
    const auto fetchAhead = [&](auto at) {
        constexpr std::ptrdiff_t stage = 4;
        if (emitted.rend() - at > 3 * stage)
            __builtin_prefetch(&drafts_[at[3 * stage]]);
        if (emitted.rend() - at > 2 * stage)
            __builtin_prefetch(draftInputs_.data() + drafts_[at[2 * stage]].inputBegin);
        if (emitted.rend() - at > stage)
            for (const std::uint32_t slot : inputsOf(drafts_[at[stage]]))
                __builtin_prefetch(&writer[slot]);
    };
    for (auto it = emitted.rbegin(); it != emitted.rend();) {
        const std::uint32_t c = component[*it];
        auto end = it;
        std::uint32_t highest = 0;
        for (; end != emitted.rend() && component[*end] == c; ++end)
            for (fetchAhead(end); const std::uint32_t slot : inputsOf(drafts_[*end]))
                if (writer[slot] != none && component[writer[slot]] != c)
                    highest = std::max(highest, componentLevel[component[writer[slot]]]);
        componentLevel[c] = highest + 1;
        it = end;
    }
    lay(byLevelAndComponent(component, componentLevel), component);
}

/// When every draft reads only slots written by earlier drafts (as a netlist converted from
/// AIGER is listed), there are no loops and the listing itself is an order to evaluate in: the
/// component search and the levels are left out, and the steps keep the netlist's neighbours
/// (on hyp the evaluation is faster so too). Lays the steps and returns true then; returns
/// false for any other listing.
bool Compiler::layListedWritersFirst(const std::vector<std::uint32_t> &writer) {
    const auto count = static_cast<std::uint32_t>(drafts_.size());
    constexpr std::uint32_t ahead = 8;
    for (std::uint32_t d = 0; d < count; ++d) {
        if (d + ahead < count)
            for (const std::uint32_t slot : inputsOf(drafts_[d + ahead]))
                __builtin_prefetch(&writer[slot]);
        for (const std::uint32_t slot : inputsOf(drafts_[d]))
            if (const std::uint32_t w = writer[slot]; w != none && w >= d)
                return false;
    }
    // Each draft is a component of its own.
    std::vector<std::uint32_t> listed(count);
    std::iota(listed.begin(), listed.end(), 0);
    lay(listed, listed);
    return true;
}

/// The drafts by level, those of a level by component, those of a component in their order.
/// All of a component share its level, so the components are ordered by level first and then
/// give out their drafts.
std::vector<std::uint32_t>
Compiler::byLevelAndComponent(const std::vector<std::uint32_t> &component,
                              const std::vector<std::uint32_t> &componentLevel) {
    const std::uint32_t levels =
        componentLevel.empty()
            ? 0
            : *std::max_element(componentLevel.begin(), componentLevel.end()) + 1;
    const std::vector<std::uint32_t> components = countingOrder(componentLevel, levels);
    const std::vector<std::uint32_t> drafts = countingOrder(component, componentLevel.size());
    // Where each component's drafts start among `drafts`.
    std::vector<std::uint32_t> begin(componentLevel.size() + 1, 0);
    for (const std::uint32_t c : component)
        ++begin[c + 1];
    std::partial_sum(begin.begin(), begin.end(), begin.begin());
    std::vector<std::uint32_t> sequence;
    sequence.reserve(component.size());
    for (const std::uint32_t c : components)
        sequence.insert(sequence.end(), drafts.begin() + begin[c], drafts.begin() + begin[c + 1]);
    return sequence;
}

/// Writes the steps in `sequence` order, marking the loops: components of several steps, or
/// of one that reads its own output.
void Compiler::lay(const std::vector<std::uint32_t> &sequence,
                   const std::vector<std::uint32_t> &component) {
    circuit_.steps_.reserve(sequence.size() + 1);
    circuit_.stepGate_.reserve(sequence.size());
    circuit_.inputSlots_.reserve(draftInputs_.size());
    // The sequence jumps all over the drafts: each is fetched a few steps before it is laid.
    constexpr std::size_t ahead = 8;
    const auto fetchAhead = [&](std::size_t k) {
        if (k + 2 * ahead < sequence.size())
            __builtin_prefetch(&drafts_[sequence[k + 2 * ahead]]);
        if (k + ahead < sequence.size()) {
            const Draft &later = drafts_[sequence[k + ahead]];
            __builtin_prefetch(draftInputs_.data() + later.inputBegin);
            __builtin_prefetch(&circuit_.slotWriter_[later.step.output], 1);
        }
    };
    for (std::size_t i = 0; i < sequence.size();) {
        std::size_t end = i + 1;
        while (end < sequence.size() && component[sequence[end]] == component[sequence[i]])
            ++end;
        const Draft &first = drafts_[sequence[i]];
        const auto firstInputs = inputsOf(first);
        const bool selfLoop = std::find(firstInputs.begin(), firstInputs.end(),
                                        first.step.output) != firstInputs.end();
        std::uint32_t loop = none;
        if (end - i > 1 || selfLoop) {
            loop = static_cast<std::uint32_t>(circuit_.loops_.size());
            circuit_.loops_.push_back(
                {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end)});
        }
        for (std::size_t k = i; k < end; ++k) {
            fetchAhead(k);
            const Draft &draft = drafts_[sequence[k]];
            const auto inputs = inputsOf(draft);
            Circuit::Step step = draft.step;
            step.inputBegin = static_cast<std::uint32_t>(circuit_.inputSlots_.size());
            step.loop = loop;
            circuit_.slotWriter_[step.output] = static_cast<std::uint32_t>(k);
            circuit_.inputSlots_.insert(circuit_.inputSlots_.end(), inputs.begin(), inputs.end());
            circuit_.steps_.push_back(step);
            circuit_.stepGate_.push_back(draft.gate);
        }
        i = end;
    }
    circuit_.steps_.push_back({OperationKind::Buf, 0,
                               static_cast<std::uint32_t>(circuit_.inputSlots_.size()), none,
                               none});
}

/// Numbers the slots again: first those no step writes, then each step's output in step order,
/// so that a full evaluation writes the values one after another and reads recent ones nearby.
void Compiler::renumberSlots() {
    const std::size_t slots = circuit_.slotNet_.size();
    const std::uint32_t sink = circuit_.sinkSlot_;
    std::vector<char> written(slots, 0);
    const std::size_t steps = circuit_.steps_.size() - 1;
    // The sink is treated as unwritten so that it gets one number. Several steps may write it, and
    // a number for each would run past the slot count.
    for (std::size_t s = 0; s < steps; ++s)
        written[circuit_.steps_[s].output] = circuit_.steps_[s].output != sink;
    std::vector<std::uint32_t> renumbered(slots, none);
    std::uint32_t next = 0;
    // If steps write slot 1 and then slot 0 out of five, slots 2, 3 and 4 become 0, 1 and 2, slot
    // 1 becomes 3 and slot 0 becomes 4.
    for (std::uint32_t slot = 0; slot < slots; ++slot)
        if (!written[slot])
            renumbered[slot] = next++;
    for (std::size_t s = 0; s < steps; ++s)
        if (circuit_.steps_[s].output != sink)
            renumbered[circuit_.steps_[s].output] = next++;
    const auto map = [&](std::uint32_t &slot) {
        if (slot != none)
            slot = renumbered[slot];
    };
    for (auto *list : {&circuit_.inputSlot_, &circuit_.outputSlot_, &circuit_.inputSlots_})
        std::for_each(list->begin(), list->end(), map);
    for (std::size_t s = 0; s < steps; ++s)
        map(circuit_.steps_[s].output);
    for (Circuit::Storage &ff : circuit_.storage_)
        for (std::uint32_t *slot :
             {&ff.data, &ff.enable, &ff.reset, &ff.set, &ff.load, &ff.loadData, &ff.output})
            map(*slot);
    map(circuit_.unknownSlot_);
    map(circuit_.sinkSlot_);
    // Works from a copy, since writing in place would overwrite entries not yet moved. Only
    // positions change: the lists hold nets, sources, gates and step numbers, not slots.
    const auto permute = [&](auto &list) {
        auto old = list;
        for (std::size_t slot = 0; slot < slots; ++slot)
            list[renumbered[slot]] = old[slot];
    };
    permute(circuit_.slotNet_);
    permute(circuit_.slotSource_);
    permute(circuit_.slotGate_);
    permute(circuit_.slotWriter_);
    // Net n had slot n until now, so the first entries of the mapping are where the nets went.
    circuit_.netSlot_.assign(renumbered.begin(), renumbered.begin() + circuit_.netCount());
}

// The same counting as in order(), now over final steps and slots. Steps are taken in order, so
// the readers of a slot are ascending; a step that reads a slot twice is listed twice, which only
// marks it again.
void Compiler::listReaders() {
    const std::size_t slots = circuit_.slotNet_.size();
    auto &begin = circuit_.readerBegin_;
    begin.assign(slots + 1, 0);
    for (const std::uint32_t slot : circuit_.inputSlots_)
        ++begin[slot + 1];
    std::partial_sum(begin.begin(), begin.end(), begin.begin());
    circuit_.readers_.resize(begin.back());
    std::vector<std::uint32_t> fill(begin.begin(), begin.end() - 1);
    const std::size_t steps = circuit_.steps_.size() - 1;
    for (std::uint32_t s = 0; s < steps; ++s)
        for (std::uint32_t i = circuit_.steps_[s].inputBegin; i < circuit_.steps_[s + 1].inputBegin;
             ++i)
            circuit_.readers_[fill[circuit_.inputSlots_[i]]++] = s;
    circuit_.slotCount_ = static_cast<std::uint32_t>(slots);
}

} // namespace quendral::sim

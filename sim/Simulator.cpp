/*
 * Simulates a circuit on 64 independent vectors at once, one bit of a Word for each, with values
 * 0, 1 and unknown. Values live in slots; a step reads its input slots through an Evaluation,
 * which works in two rails, and the result goes back as a Word. Storing a changed value marks the
 * steps that read it, and update() evaluates the marked steps in step order, handing cyclic groups
 * to evaluateLoop(). setInput() only stores and marks, so update() has to run before outputs are
 * read or clock() is called. Changed nets collect in changed_ until clearChanges(), and why()
 * walks back from a net to the values that explain it.
 */
#include <quendral/sim/Simulator.h>

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <functional>
#include <span>
#include <unordered_set>

namespace quendral::sim {

namespace {

constexpr std::uint32_t none = Circuit::none;
constexpr std::uint64_t all = ~std::uint64_t{0};

/// Values in two rails: where each vector can be 1, where it can be 0. Unknown is both, so
/// three-valued logic becomes plain bit operations: AND(0, X) = 0 and OR(1, X) = 1 fall out.
struct Rail {
    std::uint64_t one, zero;
};

// Relies on bits being 0 wherever unknown is 1. With unknown = 1 and bits = 0 both rails are set;
// with bits = 1 the zero rail would be clear and the vector would count as a known 1.
constexpr Rail railOf(Word w) noexcept {
    return {w.bits | w.unknown, ~w.bits};
}
// Inverse of railOf: both rails set becomes unknown with bit 0, which keeps the form railOf and
// the comparison in store() depend on. A vector with neither rail set would read as a known 0.
constexpr Word wordOf(Rail r) noexcept {
    return {r.one & ~r.zero, r.one & r.zero};
}
// Swapping the rails leaves unknown as it is, since both of its rails are set.
constexpr Rail invert(Rail r) noexcept {
    return {r.zero, r.one};
}
constexpr Rail both(Rail a, Rail b) noexcept {
    return {a.one & b.one, a.zero | b.zero};
}
constexpr Rail either(Rail a, Rail b) noexcept {
    return {a.one | b.one, a.zero & b.zero};
}
// Can be 1 where the operands can differ, can be 0 where they can be equal. With a = 1 and b
// unknown both hold, so one unknown operand makes the result unknown.
constexpr Rail differ(Rail a, Rail b) noexcept {
    return {(a.one & b.zero) | (a.zero & b.one), (a.zero & b.zero) | (a.one & b.one)};
}
/// select ? high : low; an unknown select gives the data where both agree.
constexpr Rail choose(Rail low, Rail high, Rail select) noexcept {
    return {(select.zero & low.one) | (select.one & high.one),
            (select.zero & low.zero) | (select.one & high.zero)};
}
constexpr Rail zeros{0, all}, ones{all, 0};

/// The evaluation of one step over its inputs' values.
class Evaluation {
public:
    // Keeps references and a span, so it must not outlive the step, the values or the tables. The
    // callers here build it as a temporary and use its result at once.
    Evaluation(const Circuit::Step &step, std::span<const std::uint32_t> inputs,
               const std::vector<Word> &values, const std::vector<Operation> &tables,
               const std::vector<CellFunction> &cells)
        : step_(step), inputs_(inputs), values_(values), tables_(tables), cells_(cells) {}

    Rail in(std::size_t i) const noexcept { return railOf(values_[inputs_[i]]); }

    Rail result() const {
        using K = OperationKind;
        // For Sop, Lut and Cell, step_.table is an index into a table list; for MuxTree it is the
        // number of select inputs.
        switch (step_.kind) {
        case K::Const0:
            return zeros;
        case K::Const1:
            return ones;
        case K::Buf:
            return in(0);
        case K::Not:
            return invert(in(0));
        case K::And:
            return fold(both);
        // The inversion comes once, after the whole fold. Inverting each pair instead would give a
        // different function for three or more inputs.
        case K::Nand:
            return invert(fold(both));
        case K::Or:
            return fold(either);
        case K::Nor:
            return invert(fold(either));
        case K::Xor:
            return fold(differ);
        case K::Xnor:
            return invert(fold(differ));
        case K::AndNot:
            return both(in(0), invert(in(1)));
        case K::OrNot:
            return either(in(0), invert(in(1)));
        // The inputs are low data, high data, select, in that order; controllingInputs() counts on
        // the same order.
        case K::Mux:
            return choose(in(0), in(1), in(2));
        case K::NMux:
            return invert(choose(in(0), in(1), in(2)));
        case K::MuxTree:
            return muxTree();
        case K::Aoi3:
            return invert(either(both(in(0), in(1)), in(2)));
        case K::Oai3:
            return invert(both(either(in(0), in(1)), in(2)));
        case K::Aoi4:
            return invert(either(both(in(0), in(1)), both(in(2), in(3))));
        case K::Oai4:
            return invert(both(either(in(0), in(1)), either(in(2), in(3))));
        // The result is known only where enable is a known 1 and the data is known. Where enable
        // can be 0, both rails are set, so a disabled or possibly disabled driver reads as
        // unknown.
        case K::TriState: {
            const Rail a = in(0), enable = in(1);
            return {(a.one & enable.one) | enable.zero, (a.zero & enable.one) | enable.zero};
        }
        case K::Sop:
            return sop(tables_[step_.table]);
        case K::Lut:
            return lut(tables_[step_.table]);
        case K::Cell:
            return cell(cells_[step_.table]);
        case K::Storage:
            return resolve();
        }
        // Reached only by a kind without a case above; it gives unknown in all vectors.
        return {all, all};
    }

private:
    // Needs at least one input, because the first one seeds the result. A single input passes
    // through unchanged.
    template <typename Combine> Rail fold(Combine combine) const noexcept {
        Rail r = in(0);
        for (std::size_t i = 1; i < inputs_.size(); ++i)
            r = combine(r, in(i));
        return r;
    }
    /// Several drivers: each vector can be what any driver can be, unknown where they differ.
    Rail resolve() const noexcept {
        // Starts with both rails empty, so that only the drivers add possibilities: 1 and 1 stay
        // 1, while 1 and 0 set both rails and give unknown.
        Rail r{0, 0};
        for (std::size_t i = 0; i < inputs_.size(); ++i)
            r = {r.one | in(i).one, r.zero | in(i).zero};
        return r;
    }
    /// Selects among 2^k data inputs by the k inputs after them, the first the lowest bit.
    Rail muxTree() const {
        const std::uint32_t selects = step_.table;
        std::vector<Rail> data;
        for (std::size_t i = 0; i < (std::size_t{1} << selects); ++i)
            data.push_back(in(i));
        // With two selects there are six inputs: data in 0 to 3, selects in 4 and 5, so the first
        // select is input 6 - 2 = 4.
        return reduce(data, inputs_.size() - selects);
    }
    /// Halves `data` by each select from input `firstSelect` on.
    Rail reduce(std::vector<Rail> &data, std::size_t firstSelect) const {
        for (std::size_t s = firstSelect; data.size() > 1; ++s) {
            const Rail select = in(s);
            // Working in place is possible because entry i is written after entries 2i and 2i + 1
            // are read, and later rounds of this loop read only higher entries.
            for (std::size_t i = 0; i < data.size() / 2; ++i)
                data[i] = choose(data[2 * i], data[2 * i + 1], select);
            data.resize(data.size() / 2);
        }
        return data.front();
    }
    // Sum of products: the table holds rows of `width` literals, where '1' takes the input, '-'
    // skips it and anything else takes its inverse. The row "1-0" is in(0) AND NOT in(2). A cover
    // with inputs but no rows gives 0 before the complement is applied.
    Rail sop(const Operation &cover) const noexcept {
        const std::size_t width = cover.inputs;
        Rail sum = zeros;
        for (std::size_t row = 0; width == 0 || row * width < cover.table.size(); ++row) {
            Rail product = ones;
            for (std::size_t i = 0; i < width; ++i) {
                const char literal = cover.table[row * width + i];
                if (literal != '-')
                    product = both(product, literal == '1' ? in(i) : invert(in(i)));
            }
            sum = either(sum, product);
            // Without inputs a row has no length and the loop condition stays true, so this ends
            // it after one pass. The empty product is 1, which makes such a cover constant 1, or
            // constant 0 when complemented.
            if (width == 0)
                break;
        }
        return cover.complemented ? invert(sum) : sum;
    }
    // The table has one character per input combination, with input 0 as the lowest bit of the
    // index. In "0100" only index 1 gives 1, that is in(0) = 1 and in(1) = 0. The length must be 2
    // to the power of the number of inputs.
    Rail lut(const Operation &table) const {
        std::vector<Rail> data;
        data.reserve(table.table.size());
        for (const char bit : table.table)
            data.push_back(bit == '1' ? ones : zeros);
        return reduce(data, 0);
    }

    Rail cell(const CellFunction &f) const {
        if (f.form == CellFunction::Form::Table)
            return cellTable(f);
        constexpr std::size_t smallDepth = 32;
        // Shallow formulas run on a fixed array and avoid a heap allocation at each evaluation. In
        // both cases f.depth must cover the tallest stack the formula builds, since formula() does
        // not check bounds.
        if (f.depth <= smallDepth) {
            std::array<Rail, smallDepth> stack;
            return formula(f, stack.data());
        }
        std::vector<Rail> stack(f.depth);
        return formula(f, stack.data());
    }
    /// The formula in postfix order over a stack of values.
    Rail formula(const CellFunction &f, Rail *stack) const noexcept {
        using Op = convert::BooleanFunction::Op;
        // `top` is the number of values on the stack. For a, b, And, Not the two variables bring
        // it to 2, And writes to entry 0 and brings it to 1, and Not changes entry 0 in place. A
        // well-formed formula ends with exactly one value, the one returned.
        std::size_t top = 0;
        for (const auto &step : f.formula) {
            switch (step.op) {
            case Op::Variable:
                stack[top++] = in(step.variable);
                break;
            case Op::Zero:
                stack[top++] = zeros;
                break;
            case Op::One:
                stack[top++] = ones;
                break;
            case Op::Not:
                stack[top - 1] = invert(stack[top - 1]);
                break;
            case Op::And:
                --top, stack[top - 1] = both(stack[top - 1], stack[top]);
                break;
            case Op::Or:
                --top, stack[top - 1] = either(stack[top - 1], stack[top]);
                break;
            case Op::Xor:
                --top, stack[top - 1] = differ(stack[top - 1], stack[top]);
                break;
            }
        }
        return stack[0];
    }
    /// The table's rows halved by each variable in turn: an unknown variable keeps what both
    /// halves agree on, which makes the result exact.
    Rail cellTable(const CellFunction &f) const noexcept {
        // Sized for the largest table form, so a cell with more than tableVariables variables must
        // not get here.
        std::array<Rail, std::size_t{1} << CellFunction::tableVariables> rows;
        std::size_t count = std::size_t{1} << f.variables.size();
        for (std::size_t r = 0; r < count; ++r)
            rows[r] = (f.table[r / 64] >> (r % 64) & 1) != 0 ? ones : zeros;
        // For a two-input AND the rows are 0 0 0 1. An unknown first variable turns them into 0
        // and unknown, and a second variable of 0 then picks the 0, so the result is known in
        // spite of the unknown input. With no variables, row 0 is the result.
        for (std::size_t v = 0; count > 1; ++v) {
            const Rail select = in(v);
            count /= 2;
            for (std::size_t r = 0; r < count; ++r)
                rows[r] = choose(rows[2 * r], rows[2 * r + 1], select);
        }
        return rows[0];
    }

    const Circuit::Step &step_;
    std::span<const std::uint32_t> inputs_;
    const std::vector<Word> &values_;
    const std::vector<Operation> &tables_;
    const std::vector<CellFunction> &cells_;
};

// Turns an active-low pin round so that 1 means active for every control; an unknown pin stays
// unknown.
Rail activeRail(Rail pin, bool high) {
    return high ? pin : invert(pin);
}

/// The next state of a flip-flop or latch from its pins' values.
Word nextState(const Circuit::Storage &ff, const std::vector<Word> &values) {
    const auto pin = [&](std::uint32_t slot) { return railOf(values[slot]); };
    const StorageShape &shape = ff.shape;
    const Rail state = pin(ff.output);
    // Each control below wraps the result so far, so a later one wins over an earlier one: reset
    // over set, set over load, load over enabled data. With set and reset both active and
    // resetValue false, the next state is 0. Controls equal to `none` are skipped, as they have no
    // slot to read. An unknown control keeps the state known only where both alternatives agree.
    Rail next = ff.data == none ? state : pin(ff.data);
    if (ff.enable != none && !shape.enableOverReset)
        next = choose(state, next, activeRail(pin(ff.enable), shape.enableHigh));
    if (ff.load != none)
        next = choose(next, pin(ff.loadData), activeRail(pin(ff.load), shape.loadHigh));
    if (ff.set != none)
        next = choose(next, ones, activeRail(pin(ff.set), shape.setHigh));
    if (ff.reset != none)
        next = choose(next, shape.resetValue ? ones : zeros,
                      activeRail(pin(ff.reset), shape.resetHigh));
    // Applied last, the enable also gates load, set and reset: where it is inactive the old state
    // is held even while reset is active.
    if (ff.enable != none && shape.enableOverReset)
        next = choose(state, next, activeRail(pin(ff.enable), shape.enableHigh));
    return wordOf(next);
}

} // namespace

Simulator::Simulator(const Circuit &circuit, InitialState initial)
    : Simulator(circuit, initial, Unevaluated{}) {
    evaluateAll();
}

// Sets up the slots and the storage state but evaluates no step. The bit sets round up to whole
// words, so 65 steps take (65 + 63) / 64 = 2 words.
Simulator::Simulator(const Circuit &circuit, InitialState initial, Unevaluated)
    : circuit_(circuit), initial_(initial), values_(circuit.slotCount_, Word::allUnknown()),
      queued_((circuit.steps_.size() + 63) / 64, 0), changedBits_((circuit.netCount() + 63) / 64) {
    initialiseStorage();
}

void Simulator::initialiseStorage() {
    for (const Circuit::Storage &ff : circuit_.storage_) {
        // Storage on the sink slot is left out here and in clock(), so neither writes to that
        // slot.
        if (ff.output == circuit_.sinkSlot_)
            continue;
        // An inverted output holds the complement of the state, so a zero state is stored there as
        // 1 in all vectors.
        if (initial_ == InitialState::Zero)
            store(ff.output, Word::known(ff.inverted ? all : 0));
        else
            store(ff.output, Word::allUnknown());
    }
}

void Simulator::setInput(InputIndex input, Word values) {
    const std::uint32_t slot = circuit_.inputSlot_[static_cast<std::uint32_t>(input)];
    if (slot != circuit_.sinkSlot_) {
        // Clears the bits of unknown vectors, the form railOf() needs. It also lets store() see
        // two equal values as equal whatever bits the caller left under the unknown ones.
        values.bits &= ~values.unknown;
        store(slot, values);
    }
}

// An input on the sink slot reads as unknown whatever was set, because setInput() drops its value.
Word Simulator::input(InputIndex input) const noexcept {
    const std::uint32_t slot = circuit_.inputSlot_[static_cast<std::uint32_t>(input)];
    return slot == circuit_.sinkSlot_ ? Word::allUnknown() : values_[slot];
}

Word Simulator::output(OutputIndex output) const noexcept {
    return values_[circuit_.outputSlot_[static_cast<std::uint32_t>(output)]];
}

/// Gives a slot a value; when that changes it, its readers are evaluated at the next update.
void Simulator::store(std::uint32_t slot, Word value) {
    // Stopping at an equal value is what ends the spread of a change: if a step's new result
    // matches the old one, its readers are not marked on its account.
    if (values_[slot] == value)
        return;
    values_[slot] = value;
    noteChange(slot);
    schedule(slot);
}

void Simulator::noteChange(std::uint32_t slot) {
    const std::uint32_t net = circuit_.slotNet_[slot];
    // The bit in changedBits_ keeps a net from entering changed_ twice. A net that changes and
    // then returns to its earlier value stays listed until clearChanges(). The range check keeps
    // the bit index inside changedBits_.
    if (net == none || net >= circuit_.netCount() || (changedBits_[net / 64] >> (net % 64) & 1))
        return;
    changedBits_[net / 64] |= std::uint64_t{1} << (net % 64);
    changed_.push_back(NetIndex{net});
}

/// Marks the readers of a slot for the next update, but those in `skip` (a loop's own steps).
void Simulator::schedule(std::uint32_t slot, const Circuit::Loop *skip) {
    // The readers of a slot lie side by side in readers_, from its own offset up to that of the
    // next slot, so readerBegin_ needs one entry beyond the last slot.
    for (std::uint32_t r = circuit_.readerBegin_[slot]; r < circuit_.readerBegin_[slot + 1]; ++r) {
        const std::uint32_t step = circuit_.readers_[r];
        if (skip && step >= skip->begin && step < skip->end)
            continue;
        queued_[step / 64] |= std::uint64_t{1} << (step % 64);
        // update() starts at the word of this step, so marking a step without lowering
        // firstPending_ could leave it waiting.
        firstPending_ = std::min(firstPending_, step);
    }
}

/// Goes through the marked steps in step order, in which a step's readers come after it, so
/// what it marks is reached later in the same pass.
std::size_t Simulator::update() {
    std::size_t evaluated = 0;
    for (std::size_t w = firstPending_ / 64; w < queued_.size(); ++w) {
        // The word is read again on each round, since evaluating a step can mark later steps in
        // the same word.
        while (queued_[w] != 0) {
            // Takes the lowest marked step, and the next line clears its bit: with w = 1 and only
            // bit 3 set, the step is 67.
            const auto step = static_cast<std::uint32_t>(w * 64 + std::countr_zero(queued_[w]));
            queued_[w] &= queued_[w] - 1;
            ++evaluated;
            const std::uint32_t loop = circuit_.steps_[step].loop;
            if (loop == none) {
                evaluateStep(step);
                continue;
            }
            const Circuit::Loop &range = circuit_.loops_[loop];
            // One evaluateLoop() call covers all steps of the loop, so their marks are dropped
            // together. The loop also counts as one in the returned number, however many
            // evaluations it takes to settle.
            for (std::uint32_t s = range.begin; s < range.end; ++s)
                queued_[s / 64] &= ~(std::uint64_t{1} << (s % 64));
            evaluateLoop(loop, true);
        }
    }
    firstPending_ = noneQueued;
    return evaluated;
}

void Simulator::evaluateStep(std::uint32_t step) {
    const Circuit::Step &s = circuit_.steps_[step];
    // A step's inputs end where those of the next step begin: offsets 10 and 13 mean three inputs.
    // The last real step therefore needs a closing entry after it in steps_.
    const std::span<const std::uint32_t> inputs(circuit_.inputSlots_.data() + s.inputBegin,
                                                circuit_.steps_[step + 1].inputBegin -
                                                    s.inputBegin);
    store(s.output,
          wordOf(Evaluation(s, inputs, values_, circuit_.tables_, circuit_.cells_).result()));
}

/// Evaluates a loop from unknown outputs until nothing changes. Each evaluation only turns
/// unknown values known (three-valued logic is monotone), so each output changes at most 64
/// times and the loop settles; what cannot be decided stays unknown.
void Simulator::evaluateLoop(std::uint32_t loop, bool propagate) {
    const Circuit::Loop range = circuit_.loops_[loop];
    const auto size = range.end - range.begin;
    // The old outputs are kept so that only a different final value is reported. The loop writes
    // values_ directly instead of calling store(), which would note and pass on each passing
    // unknown.
    std::vector<Word> before(size);
    for (std::uint32_t s = range.begin; s < range.end; ++s) {
        const std::uint32_t slot = circuit_.steps_[s].output;
        before[s - range.begin] = values_[slot];
        // Starting from unknown makes the result depend on the loop's inputs alone, not on what it
        // held before. Two cross-coupled NAND gates whose outer inputs are both 1 thus end
        // unknown, while a 0 on one outer input decides that gate's output.
        values_[slot] = Word::allUnknown();
    }
    std::vector<std::uint32_t> work;
    std::vector<char> inWork(size, 1);
    // Pushed in reverse, so the first step of the loop is on top and the first round runs in step
    // order.
    for (std::uint32_t s = range.end; s-- > range.begin;)
        work.push_back(s);
    while (!work.empty()) {
        const std::uint32_t step = work.back();
        work.pop_back();
        // Cleared before the evaluation, so that a step reading its own output can be queued again
        // when that output changes.
        inWork[step - range.begin] = 0;
        const Circuit::Step &s = circuit_.steps_[step];
        const std::span<const std::uint32_t> inputs(circuit_.inputSlots_.data() + s.inputBegin,
                                                    circuit_.steps_[step + 1].inputBegin -
                                                        s.inputBegin);
        const Word value =
            wordOf(Evaluation(s, inputs, values_, circuit_.tables_, circuit_.cells_).result());
        if (value == values_[s.output])
            continue;
        values_[s.output] = value;
        for (std::uint32_t r = circuit_.readerBegin_[s.output];
             r < circuit_.readerBegin_[s.output + 1]; ++r) {
            const std::uint32_t reader = circuit_.readers_[r];
            if (reader >= range.begin && reader < range.end && !inWork[reader - range.begin]) {
                inWork[reader - range.begin] = 1;
                work.push_back(reader);
            }
        }
    }
    for (std::uint32_t s = range.begin; s < range.end; ++s) {
        const std::uint32_t slot = circuit_.steps_[s].output;
        if (values_[slot] == before[s - range.begin])
            continue;
        noteChange(slot);
        // The loop's own steps are skipped, as they have already settled. Marking them would queue
        // the loop again, and marks in words that update() has passed would be left behind.
        if (propagate)
            schedule(slot, &range);
    }
}

/// Asks the processor for the values a later step reads and writes: a large network's values
/// are far apart in memory, and fetching several at once hides most of the waiting.
void Simulator::prefetchStep(std::uint32_t step) const noexcept {
    // Covers both a step number past the end and the closing entry, which has no successor to
    // bound its inputs.
    if (step + 1 >= circuit_.steps_.size())
        return;
    const Circuit::Step &s = circuit_.steps_[step];
    for (std::uint32_t i = s.inputBegin; i < circuit_.steps_[step + 1].inputBegin; ++i)
        __builtin_prefetch(&values_[circuit_.inputSlots_[i]]);
    __builtin_prefetch(&values_[s.output], 1);
}

void Simulator::evaluateAll() {
    std::fill(queued_.begin(), queued_.end(), 0);
    firstPending_ = noneQueued;
    // The closing entry of steps_ is not a step, hence the subtraction; steps_ must hold at least
    // that entry.
    const auto steps = static_cast<std::uint32_t>(circuit_.steps_.size() - 1);
    for (std::uint32_t step = 0; step < steps;) {
        prefetchStep(step + prefetchDistance);
        const std::uint32_t loop = circuit_.steps_[step].loop;
        if (loop == none) {
            const Circuit::Step &s = circuit_.steps_[step];
            const std::span<const std::uint32_t> inputs(circuit_.inputSlots_.data() + s.inputBegin,
                                                        circuit_.steps_[step + 1].inputBegin -
                                                            s.inputBegin);
            // Written without marking readers: outside loops they come later in step order, and
            // this pass evaluates every step anyway.
            values_[s.output] =
                wordOf(Evaluation(s, inputs, values_, circuit_.tables_, circuit_.cells_).result());
            ++step;
            continue;
        }
        evaluateLoop(loop, false);
        step = circuit_.loops_[loop].end;
    }
    // Storage setup and loops may have noted changes on the way. Dropping them makes the fully
    // evaluated state the baseline for later changes.
    clearChanges();
    std::fill(queued_.begin(), queued_.end(), 0);
    firstPending_ = noneQueued;
}

void Simulator::clock() {
    std::vector<std::pair<std::uint32_t, Word>> next;
    next.reserve(circuit_.storage_.size());
    // All next states are computed from the old values before any is stored. In a shift register
    // with A = 1, B = 0 and 0 at its input, A becomes 0 and B becomes 1; storing A first would let
    // B pick up the new 0.
    for (const Circuit::Storage &ff : circuit_.storage_)
        if (ff.output != circuit_.sinkSlot_)
            next.emplace_back(ff.output, nextState(ff, values_));
    for (const auto &[slot, value] : next)
        store(slot, value);
    update();
}

// Puts the storage back into its initial state and lets the effects spread; the inputs keep their
// values, and the nets that change are noted as in any other update.
void Simulator::reset() {
    initialiseStorage();
    update();
}

void Simulator::clearChanges() {
    // Only the bits of listed nets are cleared, so the cost follows the number of changes and not
    // the size of the circuit. This works because noteChange() sets a bit and adds the net
    // together.
    for (const NetIndex net : changed_) {
        const auto n = static_cast<std::uint32_t>(net);
        changedBits_[n / 64] &= ~(std::uint64_t{1} << (n % 64));
    }
    changed_.clear();
}

namespace {

/// The inputs of a step that explain its output's value `value` in one vector.
std::vector<std::uint32_t> controllingInputs(OperationKind kind,
                                             std::span<const std::uint32_t> inputs,
                                             const std::vector<Word> &values, unsigned vector,
                                             Logic value) {
    using K = OperationKind;
    const auto at = [&](std::uint32_t slot) { return values[slot].at(vector); };
    const auto firstWith = [&](Logic wanted) -> std::vector<std::uint32_t> {
        for (const std::uint32_t slot : inputs)
            if (at(slot) == wanted)
                return {slot};
        // With no such input, all inputs count as the explanation, as for a tri-state step that is
        // unknown because its known enable is 0.
        return {inputs.begin(), inputs.end()};
    };
    if (value == Logic::Unknown)
        return firstWith(Logic::Unknown);
    const bool inverted = kind == K::Nand || kind == K::Nor;
    // The value before the output inversion, so NAND and NOR share the rules of AND and OR. A NAND
    // at 1 has core 0, which a single input at 0 explains; at 0 it has core 1 and needs all its
    // inputs, through the last return.
    const Logic core = inverted ? (value == Logic::One ? Logic::Zero : Logic::One) : value;
    if ((kind == K::And || kind == K::Nand) && core == Logic::Zero)
        return firstWith(Logic::Zero);
    if ((kind == K::Or || kind == K::Nor) && core == Logic::One)
        return firstWith(Logic::One);
    if ((kind == K::Mux || kind == K::NMux) && inputs.size() == 3)
        return {inputs[2], at(inputs[2]) == Logic::One ? inputs[1] : inputs[0]};
    return {inputs.begin(), inputs.end()};
}

} // namespace

// Searches breadth first, so an entry comes after the one that led to it, and `parent` is that
// entry's index in the result, or `none` for the net asked about. It reads the stored values, so
// changes still waiting for update() are not reflected.
std::vector<Reason> Simulator::why(NetIndex net, unsigned vector) const {
    std::vector<Reason> reasons;
    // Lets each slot in once, under the first parent that reaches it. This also ends the walk when
    // the circuit has a loop.
    std::unordered_set<std::uint32_t> seen;
    std::deque<std::pair<std::uint32_t, std::uint32_t>> waiting; // slot, parent
    const std::uint32_t start = circuit_.netSlot_[static_cast<std::uint32_t>(net)];
    waiting.emplace_back(start, none);
    seen.insert(start);
    while (!waiting.empty()) {
        const auto [slot, parent] = waiting.front();
        waiting.pop_front();
        const Logic value = values_[slot].at(vector);
        const Circuit::SlotSource source = circuit_.slotSource_[slot];
        // Taken before the push, so it is the position this slot's own entry gets.
        const auto index = static_cast<std::uint32_t>(reasons.size());
        reasons.push_back(
            {NetIndex{circuit_.slotNet_[slot]}, value, source, circuit_.slotGate_[slot], parent});
        const std::uint32_t step = circuit_.slotWriter_[slot];
        // A slot that no step writes is an end point: its entry stays in the result, but nothing
        // further back is followed.
        if (step == none)
            continue;
        const Circuit::Step &s = circuit_.steps_[step];
        const std::span<const std::uint32_t> inputs(circuit_.inputSlots_.data() + s.inputBegin,
                                                    circuit_.steps_[step + 1].inputBegin -
                                                        s.inputBegin);
        for (const std::uint32_t input : controllingInputs(s.kind, inputs, values_, vector, value))
            // A library cell's own state has no net: the chain stops at the cell.
            if (circuit_.slotNet_[input] != none && seen.insert(input).second)
                waiting.emplace_back(input, index);
    }
    return reasons;
}

// Counts reserved capacity, not just the elements in use, for the four vectors held here; the
// circuit itself is not included.
std::size_t Simulator::bytesUsed() const noexcept {
    return values_.capacity() * sizeof(Word) + queued_.capacity() * sizeof(std::uint64_t) +
           changedBits_.capacity() * sizeof(std::uint64_t) + changed_.capacity() * sizeof(NetIndex);
}

} // namespace quendral::sim

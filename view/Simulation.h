#pragma once

#include "Loaded.h"

#include <quendral/layout/Symbols.h>
#include <quendral/sim/Simulator.h>

#include <QObject>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace quendral::view {

/// The values of a simulated network at one moment, as the window shows them (the simulator's
/// first vector). Made whole off the user-interface thread, then only read, by every drawing of
/// the network and by the values pane.
struct SimulatedValues {
    std::vector<layout::NetValue> nets; ///< per net
    std::vector<sim::Logic> inputs;     ///< per network input
    std::vector<sim::Logic> outputs;    ///< per network output
    /// Why the explained net has its value (sim::Simulator::why), that net first; empty when no
    /// net is explained.
    std::vector<sim::Reason> why;
    std::uint32_t explainedNet = layout::none;
    /// The nets and the netlist gates of `why`, sorted, for the drawing to find what of the
    /// chain is in view.
    std::vector<std::uint32_t> whyNets, whyGates;
    /// Whether the network holds flip-flops or latches (Krok clocks them).
    bool sequential = false;
    /// The types whose gates drive unknown values, one line each.
    QString unknownTypes;

    layout::NetValue net(std::uint32_t net) const noexcept { return nets[net]; }
    bool explains(layout::NetIndex net) const noexcept {
        return std::binary_search(whyNets.begin(), whyNets.end(), net.value());
    }
    bool explainsGate(layout::GateIndex gate) const noexcept {
        return std::binary_search(whyGates.begin(), whyGates.end(), gate.value());
    }
};

/// The value a drawing paints for a simulator's value.
constexpr layout::NetValue netValueOf(sim::Logic value) noexcept {
    return value == sim::Logic::Zero  ? layout::NetValue::Zero
           : value == sim::Logic::One ? layout::NetValue::One
                                      : layout::NetValue::Unknown;
}

/// The simulation of the shown network: its inputs as the user sets them, its flip-flops, and
/// its values. Compiling, evaluating and explaining run off the user-interface thread, one job
/// at a time; what the user asks meanwhile is queued and done by the next job, so that the window
/// answers throughout and no request is lost. Inputs start at 0, flip-flops unknown.
class Simulation final : public QObject {
    Q_OBJECT
public:
    explicit Simulation(QObject *parent = nullptr);
    ~Simulation() override;

    /// Starts simulating `loaded`'s network (any earlier one is dropped): valuesChanged() when
    /// its first values are ready.
    void start(std::shared_ptr<const Loaded> loaded);
    /// Stops simulating; the values go.
    void stop();
    bool isOn() const noexcept { return loaded_ != nullptr; }
    /// Whether a job is under way (or queued).
    bool isBusy() const noexcept { return busy_; }
    const std::shared_ptr<const Loaded> &loaded() const noexcept { return loaded_; }
    /// The latest values; none before the first ones are ready.
    const std::shared_ptr<const SimulatedValues> &values() const noexcept { return values_; }
    /// The compiled network, shared with work such as the truth table; none before it is ready.
    std::shared_ptr<const sim::Circuit> circuit() const;

    /// The value the user gave a network input (it may not be evaluated yet).
    sim::Logic input(layout::PortIndex input) const { return inputs_[input]; }
    void setInput(layout::PortIndex input, sim::Logic value);
    /// 0 → 1 → X → 0.
    void cycleInput(layout::PortIndex input);
    /// Every input 0 or 1 at random.
    void randomInputs();
    /// One clock: the flip-flops and latches take their next state.
    void step();
    /// The flip-flops and latches back to their initial state.
    void reset();
    /// Explains `net`'s value with every new value (none: explains nothing).
    void explain(std::uint32_t net);

signals:
    /// New values are ready (values()).
    void valuesChanged();
    /// The network could not be simulated; the simulation is off.
    void failed(const QString &reason);

private:
    struct Engine;
    struct Command {
        enum class Kind : std::uint8_t { SetInput, Clock, Reset } kind;
        std::uint32_t input;
        sim::Logic value;
    };
    struct Job {
        std::vector<Command> commands;
        std::uint32_t explain = layout::none;
        bool explainAsked = false;
    };
    /// Does `job` on `engine` (compiling it first, the inputs at 0): the values after it.
    static std::shared_ptr<const SimulatedValues> run(Engine &engine, const Job &job);
    void queue(Command command);
    void runNext();
    void finished(std::shared_ptr<const SimulatedValues> values);

    std::shared_ptr<const Loaded> loaded_;
    std::shared_ptr<Engine> engine_;
    std::shared_ptr<const SimulatedValues> values_;
    std::vector<sim::Logic> inputs_;
    Job pending_;
    bool busy_ = false;
    bool pendingWork_ = false;
    std::uint64_t generation_ = 0; ///< a result of an earlier generation is for a dropped network
    std::mt19937_64 random_;
};

} // namespace quendral::view

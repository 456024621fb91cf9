/*
 * Evaluates the network in jobs that run aside, while the user-interface thread keeps the requests
 * and the latest values. Requests gather in pending_; runNext hands them with the engine to one
 * job, and finished stores the result, signals it and starts the next job if more was asked
 * meanwhile. The engine is the running job's to change; the other side reads just its circuit,
 * once values exist. Stopping does not wait for a job: it lets go of the engine and raises
 * generation_, by which a late result is recognised and dropped.
 */
#include "Simulation.h"

#include "Aside.h"

#include <quendral/sim/Circuit.h>

#include <QFutureWatcher>

#include <new>

namespace quendral::view {

using layout::none;

/// What the jobs work on, one job at a time: the compiled network and its simulator. The
/// circuit views the texts of the loaded network, which it keeps.
struct Simulation::Engine {
    // Members are destroyed from the last to the first, so the simulator goes before the circuit
    // it was made from, and the circuit before the network whose texts it views.
    std::shared_ptr<const Loaded> loaded;
    std::shared_ptr<const sim::Circuit> circuit;
    std::unique_ptr<sim::Simulator> simulator;
    std::uint32_t explained = none;
    std::shared_ptr<const SimulatedValues> last;
};

namespace {

/// What a job hands back: new values, or why there are none.
struct JobResult {
    std::shared_ptr<const SimulatedValues> values;
    QString failure;
};

/// The same value in all 64 vectors.
sim::Word wordOf(sim::Logic value) {
    switch (value) {
    case sim::Logic::Zero:
        return sim::Word::known(0);
    case sim::Logic::One:
        return sim::Word::known(~std::uint64_t{0});
    case sim::Logic::Unknown:
        break;
    }
    return sim::Word::allUnknown();
}

// One line per type with its number of gates, for example "ABC (3×)" for three gates of type ABC;
// empty when there are none.
QString unknownTypesOf(const sim::Circuit &circuit) {
    QStringList lines;
    for (const sim::UnknownType &type : circuit.unknownTypes())
        lines << QStringLiteral("%1 (%2×)").arg(QString::fromUtf8(type.type)).arg(type.gates);
    return lines.join(QLatin1Char('\n'));
}

/// The first values of a newly compiled network: every net.
std::shared_ptr<SimulatedValues> allValues(const sim::Simulator &simulator) {
    const sim::Circuit &circuit = simulator.circuit();
    auto values = std::make_shared<SimulatedValues>();
    values->nets.resize(circuit.netCount());
    // Every vector is given the same inputs, so vector 0 stands for all of them.
    for (std::uint32_t net = 0; net < circuit.netCount(); ++net)
        values->nets[net] = netValueOf(simulator.net(sim::NetIndex(net)).at(0));
    values->sequential = circuit.storageCount() > 0;
    values->unknownTypes = unknownTypesOf(circuit);
    return values;
}

/// The values after a job: the last ones with the nets that changed since.
std::shared_ptr<SimulatedValues> changedValues(const SimulatedValues &last,
                                               const sim::Simulator &simulator) {
    auto values = std::make_shared<SimulatedValues>();
    // Copies the whole list, since the last values may still be read by the window and must not
    // change under it.
    values->nets = last.nets;
    values->sequential = last.sequential;
    values->unknownTypes = last.unknownTypes;
    for (const sim::NetIndex net : simulator.changedNets())
        values->nets[static_cast<std::uint32_t>(net)] = netValueOf(simulator.net(net).at(0));
    return values;
}

void fillPorts(SimulatedValues &values, const sim::Simulator &simulator) {
    const sim::Circuit &circuit = simulator.circuit();
    values.inputs.resize(circuit.inputCount());
    for (std::uint32_t i = 0; i < circuit.inputCount(); ++i)
        values.inputs[i] = simulator.input(sim::InputIndex(i)).at(0);
    values.outputs.resize(circuit.outputCount());
    for (std::uint32_t o = 0; o < circuit.outputCount(); ++o)
        values.outputs[o] = simulator.output(sim::OutputIndex(o)).at(0);
}

// Sorted for the binary searches in SimulatedValues; a net or gate that occurs in several reasons
// is kept once.
void sortUnique(std::vector<std::uint32_t> &list) {
    std::ranges::sort(list);
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

void indexWhy(SimulatedValues &values) {
    for (const sim::Reason &reason : values.why) {
        values.whyNets.push_back(static_cast<std::uint32_t>(reason.net));
        // A reason without a gate adds its net alone.
        if (reason.gate != sim::Circuit::none)
            values.whyGates.push_back(reason.gate);
    }
    sortUnique(values.whyNets);
    sortUnique(values.whyGates);
}

} // namespace

// Off the user-interface thread -----------------------------------------------------------------

std::shared_ptr<const SimulatedValues> Simulation::run(Engine &engine, const Job &job) {
    // A missing simulator marks the engine's first job, which compiles the network and sets every
    // input to 0 before any command is done.
    const bool first = engine.simulator == nullptr;
    if (first) {
        engine.circuit =
            std::make_shared<const sim::Circuit>(sim::Circuit::compile(*engine.loaded->netlist));
        engine.simulator = std::make_unique<sim::Simulator>(*engine.circuit);
        for (std::uint32_t i = 0; i < engine.circuit->inputCount(); ++i)
            engine.simulator->setInput(sim::InputIndex(i), wordOf(sim::Logic::Zero));
    }
    sim::Simulator &simulator = *engine.simulator;
    for (const Command &command : job.commands) {
        using Kind = Command::Kind;
        if (command.kind == Kind::SetInput) {
            simulator.setInput(sim::InputIndex(command.input), wordOf(command.value));
            // Inputs are only set here. A run of them is evaluated together by the next update,
            // either before a clock or reset or after the loop.
            continue;
        }
        simulator.update(); // the flip-flops take what their pins hold now
        if (command.kind == Kind::Clock)
            simulator.clock();
        else
            simulator.reset();
    }
    simulator.update();
    // Without a new request the earlier net stays explained, so that a clock step renews its
    // explanation too.
    if (job.explainAsked)
        engine.explained = job.explain;
    // The first job has no last values to build on and reads every net. Later jobs rely on the
    // change list, which therefore has to be read before it is cleared and cleared before the next
    // job adds to it.
    auto values = first ? allValues(simulator) : changedValues(*engine.last, simulator);
    simulator.clearChanges();
    fillPorts(*values, simulator);
    if (engine.explained != none) {
        values->explainedNet = engine.explained;
        values->why = simulator.why(sim::NetIndex(engine.explained), 0);
        indexWhy(*values);
    }
    engine.last = values;
    return values;
}

// On the user-interface thread ------------------------------------------------------------------

Simulation::Simulation(QObject *parent) : QObject(parent), random_(std::random_device{}()) {}

Simulation::~Simulation() = default;

std::shared_ptr<const sim::Circuit> Simulation::circuit() const {
    // Set by the first job, which has ended once there are values.
    return values_ != nullptr ? engine_->circuit : nullptr;
}

void Simulation::start(std::shared_ptr<const Loaded> loaded) {
    stop();
    loaded_ = std::move(loaded);
    engine_ = std::make_shared<Engine>();
    engine_->loaded = loaded_;
    inputs_.assign(loaded_->netlist->inputCount(), sim::Logic::Zero);
    // There are no commands yet; the flag alone makes runNext start the job that compiles and
    // gives the first values.
    pendingWork_ = true;
    runNext();
}

void Simulation::stop() {
    ++generation_; // a job under way finishes on its own engine, and its values are dropped
    loaded_ = nullptr;
    engine_ = nullptr;
    values_ = nullptr;
    inputs_.clear();
    pending_ = {};
    // Cleared even if a job is still running, so that a following start need not wait for it; the
    // two work on different engines.
    busy_ = false;
    pendingWork_ = false;
}

void Simulation::setInput(layout::PortIndex input, sim::Logic value) {
    if (!isOn() || input >= inputs_.size())
        return;
    // Stored at once, ahead of the evaluation, so that cycleInput counts quick clicks correctly:
    // two clicks on an input at 0 give 1 and then X, even if no job has ended between them.
    inputs_[input] = value;
    queue({Command::Kind::SetInput, input, value});
}

void Simulation::cycleInput(layout::PortIndex input) {
    if (!isOn() || input >= inputs_.size())
        return;
    const sim::Logic now = inputs_[input];
    setInput(input, now == sim::Logic::Zero  ? sim::Logic::One
                    : now == sim::Logic::One ? sim::Logic::Unknown
                                             : sim::Logic::Zero);
}

void Simulation::randomInputs() {
    // When idle, the first input starts a job by itself and the others gather for the next one.
    // When the simulation is off the list is empty and nothing happens.
    for (std::uint32_t i = 0; i < inputs_.size(); ++i)
        setInput(layout::PortIndex(i), (random_() & 1) != 0 ? sim::Logic::One : sim::Logic::Zero);
}

void Simulation::step() {
    if (isOn())
        queue({Command::Kind::Clock, 0, sim::Logic::Unknown});
}

void Simulation::reset() {
    if (isOn())
        queue({Command::Kind::Reset, 0, sim::Logic::Unknown});
}

void Simulation::explain(std::uint32_t net) {
    if (!isOn())
        return;
    // Unlike commands, which are all kept in order, only the latest net asked for counts.
    pending_.explain = net;
    pending_.explainAsked = true;
    pendingWork_ = true;
    runNext();
}

void Simulation::queue(Command command) {
    pending_.commands.push_back(command);
    pendingWork_ = true;
    runNext();
}

void Simulation::runNext() {
    if (busy_ || !pendingWork_ || !engine_)
        return;
    busy_ = true;
    pendingWork_ = false;
    Job job = std::move(pending_);
    // Moving leaves explain and explainAsked as they were, so without this reset the next job
    // would repeat the request.
    pending_ = {};
    auto *watcher = new QFutureWatcher<JobResult>(this);
    // Connected before the future is set, so that even a job that ends at once is noticed. The
    // generation is copied now, to be compared with the one current at the end.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation = generation_] {
                takeOver();
                watcher->deleteLater();
                const JobResult result = watcher->result();
                if (generation != generation_)
                    return; // for a network no longer simulated
                if (!result.failure.isEmpty()) {
                    // Stopped before the signal, so that its receivers already find the simulation
                    // off.
                    stop();
                    emit failed(result.failure);
                    return;
                }
                finished(result.values);
            });
    // The job shares ownership of the engine and run is static, so the engine lives until the job
    // ends, whatever stop() has done meanwhile.
    watcher->setFuture(runAside([engine = engine_, job = std::move(job)]() -> JobResult {
        // Exceptions become a text in the result, which the user-interface thread reports. Lack of
        // memory is caught first because bad_alloc is itself a std::exception.
        try {
            return {run(*engine, job), {}};
        } catch (const std::bad_alloc &) {
            return {nullptr, tr("Nedostatek paměti")};
        } catch (const std::exception &failure) {
            return {nullptr, QString::fromStdString(failure.what())};
        }
    }));
}

void Simulation::finished(std::shared_ptr<const SimulatedValues> values) {
    // Freed before the signal, so a slot that asks for more can start a job directly; the runNext
    // below then finds it busy and returns.
    busy_ = false;
    values_ = std::move(values);
    emit valuesChanged();
    runNext();
}

} // namespace quendral::view

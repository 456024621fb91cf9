/*
 * Simulates a gate network from the command line and prints or dumps its values for the input
 * vectors. run() reads the arguments and the input, builds the netlist, compiles it into a circuit
 * and calls simulate(), which picks the output streams for one Session. The session turns text
 * lines, random words or table rows into batches of up to 64 lanes, one vector per lane, and
 * evaluates them here or through ParallelBatches. A network with storage takes one lane at a time,
 * because a cycle depends on the one before. Expected errors travel as Failed, whose status run()
 * returns.
 */
#include "QuendralSim.h"

#include "Vcd.h"
#include "VectorReader.h"

#include "OptionReader.h"
#include "ParallelBatches.h"

#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>
#include <quendral/netlist/Netlist.h>
#include <quendral/sim/Circuit.h>
#include <quendral/sim/Simulator.h>
#include <quendral/sim/TruthTable.h>

#include <ToolSupport.h>
#include <quendral/convert/Conversion.h>
#include <quendral/io/WholeFile.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace quendral::simcli {

namespace {

using sim::Logic;
using sim::Word;

// Follows the message of a wrong argument. helpText opens with the same three lines, so a new
// option has to be entered in both.
constexpr std::string_view usage =
    "usage: quendral-sim [--vectors FILE | --random N [--seed S] | --truth-table] [--csv]\n"
    "                    [--watch ID]... [--vcd FILE [--vcd-all]] [--zero] [--threads N]\n"
    "                    [--liberty FILE]... [--cells FILE.v]... [--top NAME] IN\n";

/// The most inputs a truth table is written for: 2^24 rows.
constexpr std::size_t truthTableInputs = 24;

} // namespace

// The limit of 24 inputs and the exit statuses are written out by hand here, apart from
// truthTableInputs and the status names, so a change to those has to be repeated in this text.
const std::string_view helpText =
    "usage: quendral-sim [--vectors FILE | --random N [--seed S] | --truth-table] [--csv]\n"
    "                    [--watch ID]... [--vcd FILE [--vcd-all]] [--zero] [--threads N]\n"
    "                    [--liberty FILE]... [--cells FILE.v]... [--top NAME] IN\n"
    "\n"
    "Simulates the gate network IN with the values 0, 1 and x (unknown) and prints, for each\n"
    "input vector, the network outputs' values in document order. IN is a network description\n"
    "document or a netlist that quendral-convert reads (.bench, .aag, .aig, .blif, .json, .v),\n"
    "converted in memory; '-' reads standard input.\n"
    "\n"
    "Vectors come from standard input, one per line: the network inputs' values in document\n"
    "order as 0, 1, x (spaces allowed), or name=value pairs (the inputs not named keep their\n"
    "values from the line before, x at first). '#' starts a comment. In a network with\n"
    "flip-flops each line is one clock cycle: the values are printed, then every flip-flop\n"
    "takes its next state.\n"
    "\n"
    "  --vectors FILE   read the vectors from FILE ('-': standard input)\n"
    "  --random N       simulate N random vectors instead\n"
    "  --seed S         the random vectors' seed (default 1)\n"
    "  --truth-table    every input combination (at most 24 inputs), with a header of names\n"
    "  --csv            comma-separated, with a header: inputs, outputs, watched nets\n"
    "  --watch ID       also print the net ID (repeatable)\n"
    "  --vcd FILE       write the outputs and watched nets as a Value Change Dump, one time\n"
    "                   step per vector ('-': to standard output, instead of the lines)\n"
    "  --vcd-all        every net in the Value Change Dump\n"
    "  --zero           flip-flops and latches start at 0 (default: x)\n"
    "  --threads N      evaluate a network without flip-flops on N threads, 64 vectors at a\n"
    "                   time each (default: one per processor)\n"
    "  --liberty FILE   Verilog: read the cells of the Liberty library FILE (.lib, .lib.gz);\n"
    "                   repeatable\n"
    "  --cells FILE.v   Verilog: the modules of FILE.v are cells, by their ports; repeatable\n"
    "  --top NAME       Verilog: the module NAME is the network\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  simulated\n"
    "  1  the map would fail (its message)\n"
    "  2  IN cannot be read, parsed or converted, a vector line is wrong\n"
    "     (quendral-sim: VECTORS:LINE: reason; nothing after it is simulated), or wrong\n"
    "     arguments\n"
    "  3  the output or the Value Change Dump cannot be written\n";

namespace {

enum class Mode : std::uint8_t { Vectors, Random, TruthTable };

// The options after parsing, with the defaults that hold when an option is absent. "-" stands for
// a standard stream in `vectors`, `vcd` and `in`; an empty `vcd` optional means no dump at all.
struct Arguments {
    Mode mode = Mode::Vectors;
    std::string vectors = "-";
    std::uint64_t randomCount = 0;
    std::uint64_t seed = 1;
    bool csv = false;
    std::vector<std::string> watched;
    std::optional<std::string> vcd;
    bool vcdAll = false;
    bool zero = false;
    // hardware_concurrency() may return 0 when the number is not known, hence the lower bound of
    // 1.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    convert::VerilogOptions verilog;
    std::string in;
};

using cli::Failed;

// Ends the run with status NotRead. The message then ends in a line break, since the usage text
// does, and run() adds no second one.
[[noreturn]] void wrongArguments(const std::string &message) {
    throw Failed(NotRead, message + "\n" + std::string(usage));
}

// Takes decimal digits only, over the whole text: "12a" stops before the end, "-1" and "" do not
// parse, and 18446744073709551616 is out of range. All of them are refused with the option's name.
std::uint64_t numberOf(std::string_view option, std::string_view text) {
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        wrongArguments(std::string(option) + ": '" + std::string(text) +
                       "' is not a whole number from 0 to 18446744073709551615");
    return number;
}

/// The most threads asked for; more would only cost memory (a simulator's values each).
constexpr std::uint64_t mostThreads = 1024;

// The range is checked in 64 bits before the cast: 4294967297 would otherwise narrow to 1 and
// pass.
unsigned threadCount(std::string_view text) {
    const std::uint64_t threads = numberOf("--threads", text);
    if (threads < 1 || threads > mostThreads)
        wrongArguments("--threads: '" + std::string(text) + "' is not from 1 to " +
                       std::to_string(mostThreads));
    return static_cast<unsigned>(threads);
}

/// Reads the options; returns nothing when --help or --version answered.
std::optional<Arguments> readArguments(std::span<const std::string_view> given, std::ostream &out) {
    // The values run from 1 to 12, clear of the '?' (63) that getopt_long returns for a wrong
    // option, so errors reach the default case.
    enum : int {
        Vectors = 1,
        Random,
        Seed,
        TruthTable,
        Csv,
        Watch,
        Vcd,
        VcdAll,
        Zero,
        Threads,
        Help,
        Version
    };
    static const option longOptions[] = {{"vectors", required_argument, nullptr, Vectors},
                                         {"random", required_argument, nullptr, Random},
                                         {"seed", required_argument, nullptr, Seed},
                                         {"truth-table", no_argument, nullptr, TruthTable},
                                         {"csv", no_argument, nullptr, Csv},
                                         {"watch", required_argument, nullptr, Watch},
                                         {"vcd", required_argument, nullptr, Vcd},
                                         {"vcd-all", no_argument, nullptr, VcdAll},
                                         {"zero", no_argument, nullptr, Zero},
                                         {"threads", required_argument, nullptr, Threads},
                                         cli::libertyOption,
                                         cli::cellsOption,
                                         cli::topOption,
                                         {"help", no_argument, nullptr, Help},
                                         {"version", no_argument, nullptr, Version},
                                         {nullptr, 0, nullptr, 0}};
    Arguments arguments;
    // `modes` counts the options that choose a source of vectors. `vectorsGiven` serves just the
    // wording of a later message, while `seedGiven` is needed because a seed of 1 looks the same
    // as the default.
    bool vectorsGiven = false, seedGiven = false;
    int modes = 0;
    cli::OptionReader reader("quendral-sim", given, longOptions);
    for (int option; (option = reader.next()) != -1;) {
        switch (option) {
        case Vectors:
            // The mode stays at its default, Vectors. Counting the option is what makes --vectors
            // together with --random an error.
            arguments.vectors = optarg, vectorsGiven = true, ++modes;
            break;
        case Random:
            arguments.mode = Mode::Random, ++modes;
            arguments.randomCount = numberOf("--random", optarg);
            break;
        case Seed:
            arguments.seed = numberOf("--seed", optarg), seedGiven = true;
            break;
        case TruthTable:
            arguments.mode = Mode::TruthTable, ++modes;
            break;
        case Csv:
            arguments.csv = true;
            break;
        case Watch:
            arguments.watched.emplace_back(optarg);
            break;
        case Vcd:
            arguments.vcd = optarg;
            break;
        case VcdAll:
            arguments.vcdAll = true;
            break;
        case Zero:
            arguments.zero = true;
            break;
        case Threads:
            arguments.threads = threadCount(optarg);
            break;
        case Help:
            // Help answers at once: options after it are not read, and the checks below the loop,
            // such as the one for a missing IN, do not apply.
            out << helpText;
            return std::nullopt;
        case Version:
            out << "quendral-sim " QUENDRAL_VERSION "\n";
            return std::nullopt;
        default: {
            // The Verilog options shared with other tools are tried first; what they do not take
            // is a wrong option.
            if (cli::takeVerilogOption(option, optarg, arguments.verilog))
                break;
            const std::string name(reader.lastArgument());
            // getopt_long leaves optopt at 0 for an unknown long option and sets it to the
            // option's value when an argument is missing. It is also set for a flag given a value,
            // so "--csv=1" is told apart by its '=' and reported as unknown, while a bare "--seed"
            // needs a value.
            wrongArguments(optopt != 0 && name.starts_with("--") &&
                                   name.find('=') == std::string::npos
                               ? name + " needs a value"
                               : "unknown option '" + name + "'");
        }
        }
    }
    // These checks wait until all options are read, so the order in which the options were given
    // does not matter.
    if (modes > 1)
        wrongArguments("--vectors, --random and --truth-table exclude each other");
    if (seedGiven && arguments.mode != Mode::Random)
        wrongArguments("--seed needs --random");
    if (arguments.vcdAll && !arguments.vcd)
        wrongArguments("--vcd-all needs --vcd");
    const auto files = reader.operands();
    if (files.size() != 1)
        wrongArguments(files.empty() ? "no IN given" : "too many arguments");
    arguments.in = files[0];
    // One stream cannot supply both the network and the vectors. With --random or --truth-table no
    // vectors are read, so IN may be "-" there.
    if (arguments.in == "-" && arguments.mode == Mode::Vectors && arguments.vectors == "-")
        wrongArguments(vectorsGiven ? "IN and the vectors cannot both be standard input"
                                    : "IN is standard input: give the vectors with --vectors, "
                                      "--random or --truth-table");
    return arguments;
}

/// A network ready to simulate: its texts, its netlist, its compiled form.
struct Network {
    Document::Texts texts;
    netlist::Netlist netlist;
    sim::Circuit circuit;
};

/// The lines of values: one per vector, or comma-separated rows under a header.
class Printer {
public:
    // `withInputs` puts the input values in front of the outputs and asks for a header even
    // without CSV, as a truth table needs. CSV rows have both in any case.
    Printer(std::ostream &out, const sim::Circuit &circuit, std::vector<sim::NetIndex> watched,
            bool csv, bool withInputs)
        : out_(out), circuit_(circuit), watched_(std::move(watched)), csv_(csv),
          withInputs_(withInputs) {}

    // Plain lines without inputs get no header. For inputs a and b and output y the truth table's
    // header is "a b | y", and in CSV it is "a,b,y". Names go through csvField() in CSV alone,
    // where a comma in a name would split the column.
    void header() {
        if (!csv_ && !withInputs_)
            return;
        std::string line;
        const auto add = [&](std::string_view name) {
            if (!line.empty())
                line += csv_ ? "," : " ";
            line += csv_ ? sim::csvField(name) : std::string(name);
        };
        if (withInputs_ || csv_)
            for (std::uint32_t i = 0; i < circuit_.inputCount(); ++i)
                add(circuit_.inputId(sim::InputIndex{i}));
        if (!csv_)
            line += " |";
        for (std::uint32_t o = 0; o < circuit_.outputCount(); ++o)
            add(circuit_.outputId(sim::OutputIndex{o}));
        for (const sim::NetIndex net : watched_)
            add(circuit_.netId(net));
        out_ << line << '\n';
    }

    /// The lines of the first `lanes` vectors in the simulator, appended to `text`.
    void lines(const sim::Simulator &simulator, unsigned lanes, std::string &text) const {
        for (unsigned v = 0; v < lanes; ++v)
            line(simulator, v, text);
    }

private:
    // Appends one lane's values in the order of the header's columns: inputs, outputs, watched
    // nets. Plain values of a group stand together, with a space between groups: inputs 1 and 0,
    // output 0 and a watched net at 1 give "10 0 1", and in CSV "1,0,0,1".
    void line(const sim::Simulator &simulator, unsigned vector, std::string &text) const {
        // `text` may already hold earlier lines, so the start of this line, not of the text,
        // decides whether a separator is due.
        const std::size_t start = text.size();
        const auto add = [&](Logic value, bool spaceBefore) {
            if (csv_ && text.size() > start)
                text += ',';
            else if (spaceBefore && text.size() > start)
                text += ' ';
            text += sim::logicChar(value);
        };
        if (withInputs_ || csv_)
            for (std::uint32_t i = 0; i < circuit_.inputCount(); ++i)
                add(simulator.input(sim::InputIndex{i}).at(vector), false);
        for (std::uint32_t o = 0; o < circuit_.outputCount(); ++o)
            add(simulator.output(sim::OutputIndex{o}).at(vector), o == 0);
        for (std::size_t w = 0; w < watched_.size(); ++w)
            add(simulator.net(watched_[w]).at(vector), w == 0);
        text += '\n';
    }

    std::ostream &out_;
    const sim::Circuit &circuit_;
    std::vector<sim::NetIndex> watched_;
    bool csv_, withInputs_;
};

/// One run: the simulator, where its values go, and how far time has come. The batches of a
/// combinational network are independent: without a Value Change Dump they are evaluated on
/// several threads and printed in order. With flip-flops one cycle follows another.
class Session {
public:
    // Either stream may be null: without `lines` nothing is printed, without `vcd` nothing is
    // dumped. Exactly one of parallel_ and simulator_ is filled, and the other methods test
    // parallel_ to know which.
    Session(const Network &network, const Arguments &arguments, std::vector<sim::NetIndex> watched,
            std::ostream *lines, std::ostream *vcd)
        : network_(network), arguments_(arguments) {
        if (lines)
            printer_.emplace(*lines, network.circuit, watched, arguments.csv,
                             arguments.mode == Mode::TruthTable);
        if (vcd)
            vcd_.emplace(*vcd, "network", vcdNets(watched));
        lines_ = lines;
        const sim::InitialState initial =
            arguments.zero ? sim::InitialState::Zero : sim::InitialState::Unknown;
        // A dump needs the simulator itself, vector after vector, whereas the threads hand back
        // just text. Without a dump simulate() passes a line stream, so printer_ is set whenever
        // the threads use it.
        if (!sequential() && !vcd && arguments.threads > 1)
            parallel_.emplace(
                network.circuit, initial, arguments.threads,
                [this](const sim::Simulator &simulator, unsigned lanes, std::string &text) {
                    // Runs on several threads at once, so it may touch nothing of the session that
                    // changes; lines() is const and appends to the slot's own text. The second
                    // callback runs on the calling thread.
                    printer_->lines(simulator, lanes, text);
                },
                [this](const std::string &text) { write(text); });
        else
            simulator_.emplace(network.circuit, initial);
    }

    void simulate(std::istream &in) {
        // The refusal comes before the header, so a table that cannot be written leaves no output
        // behind.
        if (arguments_.mode == Mode::TruthTable)
            refuseTruthTable();
        if (printer_)
            printer_->header();
        switch (arguments_.mode) {
        case Mode::Vectors:
            fromLines(in);
            break;
        case Mode::Random:
            random();
            break;
        case Mode::TruthTable:
            truthTable();
            break;
        }
        // Up to two batches per thread may still be in flight; without this their lines would be
        // lost when the session ends.
        if (parallel_)
            parallel_->finish();
    }

private:
    const sim::Circuit &circuit() const { return network_.circuit; }
    bool sequential() const { return circuit().storageCount() > 0; }

    // Picks the nets of the dump: all of them with --vcd-all, otherwise those of the outputs, then
    // the watched ones. A net that drives two outputs, or is both an output and watched, is
    // entered once, at its first place. An index not below netCount() names no net and is skipped.
    std::vector<std::pair<std::string, sim::NetIndex>>
    vcdNets(const std::vector<sim::NetIndex> &watched) const {
        std::vector<std::pair<std::string, sim::NetIndex>> nets;
        std::unordered_set<std::uint32_t> seen;
        const auto add = [&](sim::NetIndex net) {
            if (static_cast<std::size_t>(net) < circuit().netCount() &&
                seen.insert(static_cast<std::uint32_t>(net)).second)
                nets.emplace_back(circuit().netId(net), net);
        };
        if (arguments_.vcdAll) {
            for (std::uint32_t n = 0; n < circuit().netCount(); ++n)
                add(sim::NetIndex{n});
            return nets;
        }
        for (std::uint32_t o = 0; o < circuit().outputCount(); ++o)
            add(circuit().outputNet(sim::OutputIndex{o}));
        for (const sim::NetIndex net : watched)
            add(net);
        return nets;
    }

    /// The vectors of `lines` as one batch, vector v in lane v.
    Batch batchOf(const std::vector<std::vector<Logic>> &lines) const {
        // Every word starts as known 0, because the loop below just ORs bits in. It takes at most
        // 64 lines, as a shift by 64 would be undefined.
        Batch batch{std::vector<Word>(circuit().inputCount(), Word::known(0)),
                    static_cast<unsigned>(lines.size())};
        // Line after line, each over the inputs' words, which stay in the cache.
        const std::size_t inputs = circuit().inputCount();
        Word *words = batch.inputs.data();
        for (unsigned v = 0; v < lines.size(); ++v) {
            const Logic *values = lines[v].data();
            for (std::size_t i = 0; i < inputs; ++i) {
                // For an input that is 1, x and 0 in three lines, `bits` becomes 001 and `unknown`
                // 010 in binary: a 0 leaves both bits clear.
                words[i].bits |= std::uint64_t{values[i] == Logic::One} << v;
                words[i].unknown |= std::uint64_t{values[i] == Logic::Unknown} << v;
            }
        }
        return batch;
    }

    /// Evaluates the batch and writes its lanes, on this thread or on the others.
    void run(Batch batch) {
        // fromLines() passes its remainder without looking at its size, so an empty batch is
        // normal here.
        if (batch.lanes == 0)
            return;
        if (parallel_) {
            parallel_->add(std::move(batch));
            return;
        }
        for (std::uint32_t i = 0; i < circuit().inputCount(); ++i)
            simulator_->setInput(sim::InputIndex{i}, batch.inputs[i]);
        // Every input has new values: one pass over all gates costs less than following
        // changes. After a clock only what the flip-flops changed is evaluated, so that path
        // stays.
        if (sequential())
            simulator_->update();
        else
            simulator_->evaluateAll();
        emit(batch.lanes);
    }

    // Writes out the values of the vectors just evaluated, then advances the storage. The order
    // matters: after clock() the flip-flops hold the next cycle's state, and the printed line
    // would mix two cycles.
    void emit(unsigned lanes) {
        if (printer_) {
            text_.clear();
            printer_->lines(*simulator_, lanes, text_);
            write(text_);
        }
        // Lane v is the vector at time_ + v, so the second batch of 64 is dumped at steps 64 to
        // 127.
        for (unsigned v = 0; v < lanes && vcd_; ++v)
            vcd_->sample(time_ + v, *simulator_, v);
        time_ += lanes;
        if (sequential())
            simulator_->clock();
    }

    // Called from emit() or, for batches from the threads, while add() and finish() deliver, in
    // both cases on the calling thread. Checking after each text stops a long run once the output
    // has failed; what is still buffered is checked by the flush in run().
    void write(const std::string &text) {
        *lines_ << text;
        if (!*lines_)
            throw Failed(NotWritten, "cannot write the values to standard output");
    }

    /// Combinational networks take 64 vectors at a time; with flip-flops, one cycle at a time.
    unsigned lanes() const { return sequential() ? 1 : 64; }

    // Reads the vectors from standard input or a file, gathers them into batches of lanes() lines
    // and runs each full batch, then the remainder. `name` is what the reader puts into its
    // messages.
    void fromLines(std::istream &standardInput) {
        std::ifstream file;
        std::istream *in = &standardInput;
        std::string name = "standard input";
        if (arguments_.vectors != "-") {
            file.open(arguments_.vectors, std::ios::binary);
            if (!file.is_open())
                throw Failed(NotRead,
                             arguments_.vectors + ": cannot be read: " + std::strerror(errno));
            in = &file;
            name = arguments_.vectors;
        }
        VectorReader reader(*in, name, circuit());
        std::vector<std::vector<Logic>> batch;
        std::vector<Logic> values;
        try {
            while (reader.next(values)) {
                batch.push_back(values);
                if (batch.size() == lanes()) {
                    run(batchOf(batch));
                    batch.clear();
                }
            }
        } catch (const VectorError &error) {
            // The good lines before the wrong one are still simulated, and finish() brings their
            // text out before the error is thrown. With 70 good lines, the first 64 have already
            // been run and the remaining 6 are run here.
            run(batchOf(batch)); // the lines before it
            if (parallel_)
                parallel_->finish();
            throw Failed(NotRead, error.what());
        }
        run(batchOf(batch));
    }

    // For 100 vectors a combinational network gets batches of 64 and 36 lanes. One generator word
    // is drawn per input and batch, so the same seed repeats the run; unused high lanes are simply
    // not written. With storage a batch is one cycle and uses lane 0 of each word.
    void random() {
        std::mt19937_64 generator(arguments_.seed);
        for (std::uint64_t done = 0; done < arguments_.randomCount;) {
            const auto lanes = static_cast<unsigned>(
                std::min<std::uint64_t>(this->lanes(), arguments_.randomCount - done));
            Batch batch{std::vector<Word>(circuit().inputCount()), lanes};
            for (Word &word : batch.inputs)
                word = Word::known(generator());
            run(std::move(batch));
            done += lanes;
        }
    }

    // Called before truthTable(), whose shift by the number of inputs relies on the limit checked
    // here. Storage is refused because its outputs depend on earlier rows too.
    void refuseTruthTable() const {
        const std::size_t inputs = circuit().inputCount();
        if (inputs > truthTableInputs)
            throw Failed(NotRead, "--truth-table: the network has " + std::to_string(inputs) +
                                      " inputs; a truth table is written for at most " +
                                      std::to_string(truthTableInputs));
        if (sequential())
            throw Failed(NotRead, "--truth-table: the network has flip-flops or latches; a "
                                  "truth table is written for combinational networks");
    }

    // Three inputs give 8 rows in one batch of 8 lanes, seven give 128 rows in two batches of 64.
    // No inputs give a single row.
    void truthTable() {
        const std::uint64_t rows = std::uint64_t{1} << circuit().inputCount();
        for (std::uint64_t first = 0; first < rows; first += 64)
            run({sim::truthTableRows(circuit().inputCount(), first),
                 static_cast<unsigned>(std::min<std::uint64_t>(64, rows - first))});
    }

    const Network &network_;
    // Both references must outlive the session, and the callbacks in parallel_ hold its address,
    // so it must not move.
    const Arguments &arguments_;
    std::optional<Printer> printer_;
    std::optional<VcdWriter> vcd_;
    // Null when the dump takes standard output; write() is reached only with a printer, and then
    // it is set.
    std::ostream *lines_ = nullptr;
    // Kept between batches so that its memory is used again.
    std::string text_;
    // The number of vectors written on this thread so far, which is the next time step of the
    // dump.
    std::uint64_t time_ = 0;
    std::optional<sim::Simulator> simulator_; ///< on this thread
    std::optional<ParallelBatches> parallel_; ///< or on several; last, so it stops first
};

// Turns the --watch names into nets, keeping their order and any repeats, which become repeated
// columns. netNamed() answers netCount() for a name it does not find.
std::vector<sim::NetIndex> watchedNets(const sim::Circuit &circuit,
                                       const std::vector<std::string> &ids) {
    std::vector<sim::NetIndex> nets;
    for (const std::string &id : ids) {
        const sim::NetIndex net = circuit.netNamed(id);
        if (static_cast<std::size_t>(net) == circuit.netCount())
            wrongArguments("--watch: no net has the id '" + id + "'");
        nets.push_back(net);
    }
    return nets;
}

void warnOfUnknownTypes(const sim::Circuit &circuit, std::ostream &err) {
    for (const sim::UnknownType &type : circuit.unknownTypes())
        err << "quendral-sim: warning: gate type '" << type.type << "' (" << type.gates << " gate"
            << (type.gates == 1 ? "" : "s") << "): " << type.reason << '\n';
}

// Chooses where lines and dump go. A dump to standard output replaces the lines, since both would
// mix in one stream; a dump to a file leaves the lines on `out`.
void simulate(const Network &network, const Arguments &arguments, std::istream &in,
              std::ostream &out, std::ostream &err) {
    // Unknown names are refused first, before any warning or value is written.
    const auto watched = watchedNets(network.circuit, arguments.watched);
    warnOfUnknownTypes(network.circuit, err);
    if (!arguments.vcd) {
        Session(network, arguments, watched, &out, nullptr).simulate(in);
        return;
    }
    if (*arguments.vcd == "-") {
        Session(network, arguments, watched, nullptr, &out).simulate(in);
        if (!out)
            throw Failed(NotWritten, "cannot write the Value Change Dump to standard output");
        return;
    }
    // A failure is carried past writeWholeFile() in this variable instead of being thrown through
    // it, so the file is completed with the steps reached so far.
    std::optional<Failed> failed;
    const int error = io::writeWholeFile(*arguments.vcd, [&](std::ostream &file) {
        try {
            Session(network, arguments, watched, &out, &file).simulate(in);
        } catch (const Failed &failure) {
            failed = failure; // the dump keeps what was simulated before it
        }
    });
    // The simulation's own failure comes before a write error, so when both happen the first one
    // is reported.
    if (failed)
        throw *failed;
    if (error != 0)
        throw Failed(NotWritten, "cannot write " + *arguments.vcd + ": " + std::strerror(error));
}

} // namespace

// Every Failed thrown below ends here as a message on `err` and a status; other exceptions pass to
// the caller.
int run(std::span<const std::string_view> given, std::istream &in, std::ostream &out,
        std::ostream &err, Ending ending) {
    try {
        const std::optional<Arguments> arguments = readArguments(given, out);
        // Help or version has been written, so success depends on whether that text got out.
        if (!arguments)
            return out.flush() ? Simulated : NotWritten;
        auto document = std::make_unique<Document>(
            cli::readInput(arguments->in, {arguments->verilog}, in, err, "quendral-sim", NotRead));
        std::optional<netlist::Netlist> netlist;
        try {
            netlist = netlist::Netlist::fromDocument(*document);
        } catch (const Failure &failure) {
            // Caught around this step alone, so that a failing map gets status MapFailed and not
            // the NotRead of an unreadable input.
            throw Failed(MapFailed, cli::withPlainLineBreaks(failure.what()));
        }
        // The netlist keeps views of the texts; the elements are not needed any more.
        auto network = std::make_unique<Network>(
            Network{std::move(*document).takeTexts(), std::move(*netlist), {}});
        // Compiled after the netlist has reached its final place inside `network`, not from the
        // local one that was moved away.
        network->circuit = sim::Circuit::compile(network->netlist);
        simulate(*network, *arguments, in, out, err);
        // Write errors may show up no earlier than the flush, so it comes before success is
        // reported and before anything is released.
        if (!out.flush())
            throw Failed(NotWritten, "cannot write the values to standard output");
        if (ending == Ending::LeftToExit) {
            // Freeing hundreds of thousands of blocks one by one takes longer than the system
            // takes to reclaim the whole memory at the exit.
            static_cast<void>(document.release());
            static_cast<void>(network.release());
        }
        return Simulated;
    } catch (const Failed &failed) {
        err << "quendral-sim: " << failed.message;
        // Messages with the usage text already end in a line break; the others get one here.
        if (!failed.message.ends_with('\n'))
            err << '\n';
        return failed.status;
    }
}

} // namespace quendral::simcli

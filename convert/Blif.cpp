// Berkeley BLIF: the first model of the file is the network.
#include "Text.h"
#include <quendral/convert/Readers.h>

#include <array>
#include <bit>
#include <unordered_set>

namespace quendral::convert {

namespace {

/// The inputs a cover computes its function of; up to this many the function is worked out from
/// its truth table, beyond it from the shape of the cover alone.
constexpr std::size_t truthTableInputs = 10;

/// Commands that say nothing about the network's logic (timing, attributes, names of cells).
const std::unordered_set<std::string_view> ignoredCommands = {".area",
                                                              ".delay",
                                                              ".wire_load_slope",
                                                              ".wire",
                                                              ".input_arrival",
                                                              ".output_required",
                                                              ".default_input_arrival",
                                                              ".default_output_required",
                                                              ".input_drive",
                                                              ".default_input_drive",
                                                              ".output_load",
                                                              ".default_output_load",
                                                              ".max_input_load",
                                                              ".default_max_input_load",
                                                              ".clock",
                                                              ".clock_event",
                                                              ".cname",
                                                              ".attr",
                                                              ".param",
                                                              ".blackbox"};

/// A cover row: its input plane and its output value.
struct Row {
    // One character per input: `1` and `0` require that value, `-` accepts both. It is empty for a
    // cover without inputs.
    std::string plane;
    char output;
};

/// The truth table of `inputs` variables, bit m standing for the input values whose bit i is
/// input i, in 64-bit words.
std::vector<std::uint64_t> onSet(const std::vector<Row> &rows, std::size_t inputs) {
    // Word i has bit m set exactly when bit i of m is set, so it is the truth table of input i
    // over the 64 combinations of the first six inputs.
    static constexpr std::array<std::uint64_t, 6> pattern = {
        0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
        0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
    // Six inputs fill one word, and each further input doubles the count: eight inputs take four
    // words.
    const std::size_t words = inputs <= 6 ? 1 : std::size_t{1} << (inputs - 6);
    std::vector<std::uint64_t> table(words, 0);
    for (std::size_t w = 0; w < words; ++w)
        for (const Row &row : rows) {
            std::uint64_t cube = ~0ull;
            for (std::size_t i = 0; i < inputs; ++i) {
                if (row.plane[i] == '-')
                    continue;
                // Inputs from the seventh on are constant within a word, their value being a bit
                // of the word's index.
                const std::uint64_t variable = i < 6                       ? pattern[i]
                                               : ((w >> (i - 6)) & 1) != 0 ? ~0ull
                                                                           : 0;
                // A row is the AND of its literals and the table the OR of its rows. For two
                // inputs the row `1-` gives 1010 in the low four bits, minterms 1 and 3. With
                // fewer than six inputs the bits above the table are meaningless and the caller
                // masks them.
                cube &= row.plane[i] == '1' ? variable : ~variable;
            }
            table[w] |= cube;
        }
    return table;
}

/// The gate that `rows` (all with the same output value) compute of `inputs` inputs, when it is
/// one of the named gates; empty otherwise.
std::string_view namedFunction(const std::vector<Row> &rows, std::size_t inputs) {
    if (inputs == 0)
        return {};
    // Rows with output 0 list where the function is 0, so the table built from them has to be
    // complemented.
    const bool offSet = !rows.empty() && rows.front().output == '0';
    if (inputs <= truthTableInputs) {
        auto table = onSet(rows, inputs);
        // Two inputs use 4 bits, the mask 0xF. Six inputs need all 64, and shifting by 64 is
        // undefined, hence the separate case.
        const std::uint64_t used =
            inputs >= 6 ? ~0ull : (std::uint64_t{1} << (std::size_t{1} << inputs)) - 1;
        std::uint64_t ones = 0;
        bool parity = true, notParity = true;
        for (std::size_t w = 0; w < table.size(); ++w) {
            if (offSet)
                table[w] = ~table[w];
            table[w] &= used;
            ones += static_cast<std::uint64_t>(std::popcount(table[w]));
            // Parity of the minterm numbers: 0x6996... for the low six bits, flipped by the rest.
            std::uint64_t odd = 0x6996966996696996ull & used;
            // A minterm's high bits are the word index, so an odd number of ones there swaps odd
            // and even for the whole word.
            if (std::popcount(w) % 2 != 0)
                odd = ~odd & used;
            parity = parity && table[w] == odd;
            notParity = notParity && table[w] == (~odd & used);
        }
        // A function is recognised by how many minterms it covers and by its values at all zeros
        // (`first`) and all ones (`full`). For two inputs AND is 1000, NOR 0001, OR 1110 and NAND
        // 0111, with minterm 0 as the rightmost bit.
        const std::uint64_t all = std::uint64_t{1} << inputs;
        const bool first = (table.front() & 1) != 0;
        const std::size_t last = all - 1;
        const bool full = ((table[last / 64] >> (last % 64)) & 1) != 0;
        // Must come before the tests below: a one-input buffer has a single minterm at all ones
        // and would pass for an AND. A constant of one input gets no name.
        if (inputs == 1)
            return full && !first ? "BUF" : first && !full ? "NOT" : std::string_view{};
        if (ones == 1 && full)
            return "AND";
        if (ones == 1 && first)
            return "NOR";
        if (ones == all - 1 && !first)
            return "OR";
        if (ones == all - 1 && !full)
            return "NAND";
        if (parity)
            return "XOR";
        if (notParity)
            return "XNOR";
        return {};
    }
    // Wide covers: one cube of all-equal literals, or one single-literal cube per input.
    const auto uniform = [&](char value) {
        // A single row of eleven or more `1` characters is an AND. If its output is 0, the
        // function is 0 only there, which is a NAND.
        return rows.size() == 1 && rows.front().plane.find_first_not_of(value) == std::string::npos;
    };
    const auto oneLiteralEach = [&](char value) {
        // With as many rows as inputs, one literal in each and no input repeated, every input must
        // occur exactly once. Such rows, all with `1`, are an OR; any other way of writing the
        // same function is not recognised at this width.
        if (rows.size() != inputs)
            return false;
        std::vector<bool> seen(inputs, false);
        for (const Row &row : rows) {
            const auto at = row.plane.find_first_not_of('-');
            if (at == std::string::npos || row.plane[at] != value ||
                row.plane.find_first_not_of('-', at + 1) != std::string::npos || seen[at])
                return false;
            seen[at] = true;
        }
        return true;
    };
    // De Morgan's laws give the other names: a row of zeros for output 0 means the function is 0
    // only when all inputs are 0, an OR.
    if (uniform('1'))
        return offSet ? "NAND" : "AND";
    if (uniform('0'))
        return offSet ? "OR" : "NOR";
    if (oneLiteralEach('1'))
        return offSet ? "NOR" : "OR";
    if (oneLiteralEach('0'))
        return offSet ? "AND" : "NAND";
    return {};
}

class BlifReader {
public:
    explicit BlifReader(std::istream &in) : lines_(in) {}

    // Commands and cover rows are told apart by a leading dot. The last cover is closed after the
    // loop because a file may stop without `.end`, and the subcircuits wait until every model in
    // the file has been seen.
    Network read() {
        while (nextLogicalLine()) {
            if (words_.front().front() == '.')
                command();
            else
                coverRow();
        }
        if (lines_.number() == 0 && !anything_)
            throw NetlistError("empty file: not a BLIF netlist");
        finishCover();
        if (!anything_)
            throw NetlistError("no '.model' or other BLIF command: not a BLIF netlist");
        resolveSubcircuits();
        return std::move(network_);
    }

private:
    // Top is the model being converted, Other a later model, and Between the stretch after an
    // `.end`.
    enum class Section { Top, Other, Between };

    /// A `.subckt` whose pins are sorted once the whole file, with its models, is read.
    struct Subcircuit {
        // The gate is already in the network, with all its pins as inputs in written order;
        // `arrangePins` puts them right later.
        GateId gate;
        std::string model;
        std::vector<std::string> formals;
        std::uint64_t line;
    };
    /// A model's pins: its .inputs, then its .outputs, each in the order written.
    struct Model {
        std::vector<std::string> pins;
        std::size_t inputs = 0;
    };

    text::Lines lines_;
    Network network_{PositionUnit::Line};
    std::string logical_;
    std::vector<std::string_view> words_;
    std::uint64_t line_ = 0; // where the current logical line starts
    Section section_ = Section::Top;
    bool topNamed_ = false, anything_ = false;
    std::unordered_map<std::string, Model> models_;
    // Points into `models_`, whose elements stay in place when the map grows.
    Model *model_ = nullptr; // the model of a section Other
    std::vector<Subcircuit> subcircuits_;

    // The cover being read: its nets (inputs, then the output), its rows and where it starts.
    bool inCover_ = false;
    std::vector<NetId> coverNets_;
    std::vector<Row> rows_;
    std::uint64_t coverLine_ = 0;

    [[noreturn]] void fail(const std::string &reason) const {
        throw NetlistError(PositionUnit::Line, line_, reason);
    }

    /// The next line with words, comments removed and `\` continuations joined.
    bool nextLogicalLine() {
        // `words_` will hold views into `logical_`, so the words of a line are gone once this is
        // called again, and whatever must last is copied.
        logical_.clear();
        bool continued = false;
        while (lines_.next()) {
            std::string_view line = lines_.line();
            line = line.substr(0, std::min(line.find('#'), line.size()));
            // Kept from the first physical line, so errors in a continued command point to where
            // it starts.
            if (!continued)
                line_ = lines_.number();
            // Since the comment is already cut off and trailing spacing is skipped, a backslash
            // still continues the line when either follows it.
            const auto end = line.find_last_not_of(text::spacing);
            continued = end != std::string_view::npos && line[end] == '\\';
            logical_ += continued ? line.substr(0, end) : line;
            // The added space keeps words of joined lines apart: `a\` followed by `b` reads as two
            // words.
            logical_ += ' ';
            if (continued)
                continue;
            text::splitWords(logical_, words_);
            if (!words_.empty())
                return true;
            logical_.clear();
        }
        // Reached at the end of the file. Something is left here only if the last line ended in a
        // backslash, and that text still counts as a line.
        text::splitWords(logical_, words_);
        return !words_.empty();
    }

    void command() {
        const std::string_view name = words_.front();
        // Any command ends the cover before it. This must happen first, as `.names` overwrites the
        // cover's nets.
        finishCover();
        if (name == ".model") {
            // Only a `.model` that is the file's first command names the top model. If the file
            // starts with another command, that unnamed part is the top, and every `.model` after
            // it is another model.
            if (section_ == Section::Top && !topNamed_ && !anything_) {
                topNamed_ = true;
            } else {
                section_ = Section::Other;
                model_ = &models_[words_.size() > 1 ? std::string(words_[1]) : std::string()];
            }
            anything_ = true;
            return;
        }
        anything_ = true;
        if (name == ".end") {
            section_ = Section::Between;
            return;
        }
        if (section_ == Section::Between)
            fail("expected '.model' after '.end', found '" + std::string(name) + "'");
        if (section_ == Section::Other) {
            // Another model matters only for its pins.
            if (name == ".inputs" || name == ".outputs")
                for (std::size_t i = 1; i < words_.size(); ++i) {
                    const auto at =
                        name == ".inputs"
                            ? model_->pins.begin() + static_cast<std::ptrdiff_t>(model_->inputs++)
                            : model_->pins.end();
                    model_->pins.emplace(at, words_[i]);
                }
            return;
        }
        // From here on the command belongs to the top model.
        if (name == ".inputs" || name == ".outputs") {
            for (std::size_t i = 1; i < words_.size(); ++i) {
                const NetId net = network_.netNamed(words_[i], line_);
                name == ".inputs" ? network_.addInput(net, line_) : network_.addOutput(net, line_);
            }
        } else if (name == ".names") {
            if (words_.size() < 2)
                fail("'.names' needs at least its output signal");
            inCover_ = true;
            coverLine_ = line_;
            // The output is the last name, so it ends up at the back of `coverNets_`, after the
            // inputs in the order of the rows' characters.
            coverNets_.clear();
            for (std::size_t i = 1; i < words_.size(); ++i)
                coverNets_.push_back(network_.netNamed(words_[i], line_));
        } else if (name == ".gate" || name == ".subckt") {
            cell(name == ".subckt");
        } else if (name == ".latch" || name == ".mlatch") {
            fail("latches are not supported: only combinational networks can be converted");
        } else if (name == ".exdc" || name == ".search" || name == ".start_kiss") {
            fail(std::string("'").append(name).append("' is not supported"));
        } else if (!ignoredCommands.contains(name)) {
            fail("unknown BLIF command '" + std::string(name) + "'");
        }
    }

    void cell(bool subcircuit) {
        // At least one pin is required, which lets the code below and `resolveSubcircuits` treat
        // the last one as the output.
        if (words_.size() < 3)
            fail("'" + std::string(words_[0]) +
                 "' needs a type and at least one pin 'formal=actual'");
        std::vector<NetId> pins;
        std::vector<std::string> formals;
        for (std::size_t i = 2; i < words_.size(); ++i) {
            // Split at the first equals sign, so in `a=b=c` the actual signal is `b=c`.
            const auto equals = words_[i].find('=');
            if (equals == std::string_view::npos || equals == 0 || equals + 1 == words_[i].size())
                fail("expected a pin 'formal=actual', found '" + std::string(words_[i]) + "'");
            formals.emplace_back(words_[i].substr(0, equals));
            pins.push_back(network_.netNamed(words_[i].substr(equals + 1), line_));
        }
        const std::uint32_t type = network_.typeId(words_[1]);
        if (subcircuit) {
            // Which pins are outputs is unknown until the model has been read, and it may come
            // later in the file.
            const GateId gate = network_.addGate(type, pins, {}, line_);
            subcircuits_.push_back({gate, std::string(words_[1]), std::move(formals), line_});
        } else {
            network_.addGate(type, {pins.data(), pins.size() - 1}, {&pins.back(), 1}, line_);
        }
    }

    void coverRow() {
        if (section_ != Section::Top)
            return; // rows of other models
        if (!inCover_)
            fail("expected a BLIF command, found '" + std::string(words_.front()) + "'");
        // With three inputs, `1-0 1` is a valid row; without inputs the row is the output value
        // alone.
        const std::size_t inputs = coverNets_.size() - 1;
        const bool shaped =
            inputs == 0 ? words_.size() == 1 && words_[0].size() == 1
                        : words_.size() == 2 && words_[0].size() == inputs &&
                              words_[0].find_first_not_of("01-") == std::string_view::npos &&
                              words_[1].size() == 1;
        const char output = words_.back().front();
        if (!shaped || (output != '0' && output != '1'))
            fail(inputs == 0 ? "expected the cover row '1' or '0'"
                             : "expected a cover row of " + std::to_string(inputs) +
                                   " characters 0, 1 or - and the output 0 or 1");
        // The cover's meaning is taken from its first row's output, so all rows have to agree.
        if (!rows_.empty() && rows_.front().output != output)
            fail("the cover mixes rows for output 1 and output 0");
        rows_.push_back({inputs == 0 ? std::string() : std::string(words_[0]), output});
    }

    void finishCover() {
        if (!inCover_)
            return;
        inCover_ = false;
        const std::size_t inputs = coverNets_.size() - 1;
        std::string type;
        // Without inputs, only a row `1` makes the constant 1; no rows at all, or a row `0`, make
        // the constant 0.
        if (inputs == 0) {
            type = !rows_.empty() && rows_.front().output == '1' ? "CONST1" : "CONST0";
        } else if (const auto named = namedFunction(rows_, inputs); !named.empty()) {
            type = named;
        } else {
            // An unrecognised cover carries its rows in the type name, as in `SOP 11- 1;0-1 1`, so
            // covers with the same rows in the same order share a type.
            type = "SOP ";
            for (std::size_t r = 0; r < rows_.size(); ++r) {
                if (r > 0)
                    type += ';';
                type += rows_[r].plane;
                type += ' ';
                type += rows_[r].output;
            }
        }
        network_.addGate(network_.typeId(type), {coverNets_.data(), inputs},
                         {&coverNets_.back(), 1}, coverLine_);
        // Cleared here because the next `.names` does not do it, and `coverRow` compares new rows
        // with the first one present.
        rows_.clear();
    }

    /// Sorts each `.subckt`'s pins by its model's .inputs and .outputs when the model is in the
    /// file; others keep the order written, their last pin the output.
    void resolveSubcircuits() {
        std::vector<std::uint32_t> order;
        for (const Subcircuit &sub : subcircuits_) {
            const auto found = models_.find(sub.model);
            order.clear();
            // The top model is not in `models_` either, so an instance of it is treated like one
            // of an unknown model.
            if (found == models_.end()) {
                for (std::uint32_t i = 0; i < sub.formals.size(); ++i)
                    order.push_back(i);
                network_.arrangePins(sub.gate, order, order.size() - 1);
                continue;
            }
            const Model &model = found->second;
            // Hides the member of the same name, so that errors name the line of the `.subckt` and
            // not the last line read.
            const auto fail = [&](const std::string &reason) {
                throw NetlistError(PositionUnit::Line, sub.line, reason);
            };
            // For a model with inputs `a b` and output `z`, the pins `z=n1 a=n2 b=n3` have the
            // indices 0, 1 and 2. Going through the model's pins gives the order 1, 2, 0 with two
            // inputs.
            std::unordered_map<std::string_view, std::uint32_t> pinOf;
            for (std::uint32_t i = 0; i < sub.formals.size(); ++i) {
                if (std::find(model.pins.begin(), model.pins.end(), sub.formals[i]) ==
                    model.pins.end())
                    fail("model '" + sub.model + "' has no pin '" + sub.formals[i] + "'");
                if (!pinOf.emplace(sub.formals[i], i).second)
                    fail("pin '" + sub.formals[i] + "' of model '" + sub.model +
                         "' is connected twice");
            }
            std::size_t inputs = 0;
            for (std::size_t p = 0; p < model.pins.size(); ++p) {
                const auto connected = pinOf.find(model.pins[p]);
                if (connected == pinOf.end())
                    fail("pin '" + model.pins[p] + "' of model '" + sub.model +
                         "' is not connected");
                if (connected->second == UINT32_MAX)
                    continue; // a pin the model lists twice
                order.push_back(connected->second);
                // Marks the pin as placed. A signal that the model lists as both input and output
                // is then taken once, as an input, because inputs come first.
                connected->second = UINT32_MAX;
                inputs += p < model.inputs;
            }
            network_.arrangePins(sub.gate, order, inputs);
        }
    }
};

} // namespace

Network readBlif(std::istream &in) {
    return BlifReader(in).read();
}

} // namespace quendral::convert

/*
 * Turns text lines into the input values of a circuit. next() cuts comments and outer blanks,
 * passes over lines left empty, and hands the first other line to readPairs() or readPositional(),
 * which both write into the caller's vector. That vector is the only memory of earlier values, so
 * the same one must be passed to each call for pair lines to build on it. Bad input ends in a
 * VectorError.
 */
#include "VectorReader.h"

#include <array>

namespace quendral::simcli {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

/// A text as the message quotes it: at most 40 characters.
std::string quoted(std::string_view text) {
    return "'" + std::string(text.substr(0, 40)) + (text.size() > 40 ? "...'" : "'");
}

} // namespace

VectorReader::VectorReader(std::istream &in, std::string name, const sim::Circuit &circuit)
    : in_(in), name_(std::move(name)), inputs_(circuit.inputCount()) {
    // Inputs without an id can be set only by position, and inputs that share an id are collected
    // under it. The map's keys are views, so the id texts must outlive the reader.
    for (std::uint32_t i = 0; i < inputs_; ++i)
        if (const std::string_view id = circuit.inputId(sim::InputIndex{i}); !id.empty())
            inputsNamed_[id].push_back(i);
}

void VectorReader::fail(const std::string &reason) const {
    throw VectorError(name_ + ":" + std::to_string(lineNumber_) + ": " + reason);
}

bool VectorReader::next(std::vector<sim::Logic> &values) {
    values.resize(inputs_, sim::Logic::Unknown);
    std::string text;
    while (std::getline(in_, text)) {
        ++lineNumber_;
        std::string_view line = text;
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        // One '=' anywhere makes it a pair line, so 'a=1 0' fails at '0' instead of being read by
        // position.
        if (line.find('=') != std::string_view::npos)
            readPairs(line, values);
        else
            readPositional(line, values);
        return true;
    }
    // getline() also ends the loop on a read error, which must not pass for the end.
    if (in_.bad())
        throw VectorError(name_ + ": cannot be read");
    return false;
}

sim::Logic VectorReader::valueOf(std::string_view text) const {
    if (text == "0")
        return sim::Logic::Zero;
    if (text == "1")
        return sim::Logic::One;
    if (text == "x" || text == "X")
        return sim::Logic::Unknown;
    fail(quoted(text) + " is not 0, 1 or x");
}

void VectorReader::readPositional(std::string_view line, std::vector<sim::Logic> &values) const {
    // The common characters by a table: a line can hold many thousands.
    enum : unsigned char { zero, one, unknown, space, other };
    static constexpr auto kinds = [] {
        std::array<unsigned char, 256> table{};
        table.fill(other);
        table['0'] = zero, table['1'] = one, table['x'] = table['X'] = unknown;
        table[' '] = table['\t'] = table['\r'] = space;
        return table;
    }();
    // Indexed by the kinds zero, one and unknown, so the order must match the enum.
    static constexpr sim::Logic logic[] = {sim::Logic::Zero, sim::Logic::One, sim::Logic::Unknown};
    std::size_t count = 0;
    for (const char c : line) {
        const unsigned char kind = kinds[static_cast<unsigned char>(c)];
        if (kind == space)
            continue;
        const sim::Logic value = kind == other ? valueOf(std::string_view(&c, 1)) : logic[kind];
        // Surplus values are counted but not stored, so the message can give the full number
        // found.
        if (count < inputs_)
            values[count] = value;
        ++count;
    }
    if (count != inputs_)
        fail("expected " + std::to_string(inputs_) + " values, one per network input, found " +
             std::to_string(count));
}

void VectorReader::readPairs(std::string_view line, std::vector<sim::Logic> &values) const {
    while (!line.empty()) {
        std::size_t end = 0;
        while (end < line.size() && !isSpace(line[end]))
            ++end;
        const std::string_view pair = line.substr(0, end);
        line = trimmed(line.substr(end));
        // The last '=' splits the pair, so an id may contain one: 'a=b=1' sets input 'a=b' to 1.
        const std::size_t equals = pair.rfind('=');
        if (equals == std::string_view::npos)
            fail("expected name=value, found " + quoted(pair));
        const std::string_view name = pair.substr(0, equals);
        const auto found = inputsNamed_.find(name);
        if (found == inputsNamed_.end())
            fail("no network input has the id " + quoted(name));
        const sim::Logic value = valueOf(pair.substr(equals + 1));
        for (const std::uint32_t input : found->second)
            values[input] = value;
    }
}

} // namespace quendral::simcli

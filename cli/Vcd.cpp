/*
 * Writes a dump in two stages: the constructor gives each net a short code and prints the
 * declarations, then sample prints a time mark and the nets whose value changed. Both share the
 * order of the net list, so one index links a net, its code and its last value.
 */
#include "Vcd.h"

namespace quendral::simcli {

namespace {

/// The identifier code of signal `index`: printable characters ! to ~, as a number in base 94.
std::string codeOf(std::size_t index) {
    std::string code;
    // The lowest digit comes first, and the loop runs at least once so that index 0 gets a code: 0
    // gives "!", 93 gives "~" and 94 gives "!" followed by a double quote.
    do {
        code += static_cast<char>('!' + index % 94);
        index /= 94;
    } while (index > 0);
    return code;
}

/// A name as a VCD reference: no white space or control characters, which end a token there.
std::string referenceOf(std::string_view name) {
    std::string reference;
    for (const char c : name)
        reference += static_cast<unsigned char>(c) <= ' ' || c == 0x7F ? '_' : c;
    return reference.empty() ? "_" : reference;
}

} // namespace

VcdWriter::VcdWriter(std::ostream &out, std::string_view module,
                     std::vector<std::pair<std::string, sim::NetIndex>> nets)
    : out_(out), nets_(std::move(nets)), last_(nets_.size(), 0) {
    for (std::size_t i = 0; i < nets_.size(); ++i)
        codes_.push_back(codeOf(i));
    writeHeader(module);
}

void VcdWriter::writeHeader(std::string_view module) {
    out_ << "$version quendral-sim $end\n$timescale 1ns $end\n$scope module " << referenceOf(module)
         << " $end\n";
    for (std::size_t i = 0; i < nets_.size(); ++i)
        out_ << "$var wire 1 " << codes_[i] << ' ' << referenceOf(nets_[i].first) << " $end\n";
    out_ << "$upscope $end\n$enddefinitions $end\n";
}

void VcdWriter::sample(std::uint64_t time, const sim::Simulator &simulator, unsigned vector) {
    const bool first = time == 0;
    out_ << '#' << time << '\n';
    if (first)
        out_ << "$dumpvars\n";
    for (std::size_t i = 0; i < nets_.size(); ++i) {
        const char value = sim::logicChar(simulator.net(nets_[i].second).at(vector));
        // The initial 0 matches no printed value, so the first sample writes every net inside
        // $dumpvars.
        if (value == last_[i])
            continue;
        last_[i] = value;
        out_ << value << codes_[i] << '\n';
    }
    if (first)
        out_ << "$end\n";
}

} // namespace quendral::simcli

/*
 * Builds simulators for tests from XML text, netlist text or a file, and reaches their nets by id.
 * Each source becomes a Document first, from which the netlist, circuit and simulator are made in
 * turn. Setting an input does not run the simulator; the test does that through the `simulator`
 * member before it reads values back.
 */
#include "SimSupport.h"

#include <quendral/convert/Conversion.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quendral::sim::testing {

// Members are built in the order the struct declares them, each from the one before, so that order
// must stay. The netlist reads the member `document`, as `parsed` has been moved from.
Simulated::Simulated(Document parsed, InitialState initial)
    : document(std::move(parsed)), netlist(netlist::Netlist::fromDocument(document)),
      circuit(Circuit::compile(netlist)), simulator(circuit, initial) {}

Word Simulated::output(std::string_view id) const {
    for (std::uint32_t o = 0; o < circuit.outputCount(); ++o)
        if (circuit.outputId(OutputIndex{o}) == id)
            return simulator.output(OutputIndex{o});
    throw std::invalid_argument("no output " + std::string(id));
}

Word Simulated::net(std::string_view id) const {
    const NetIndex net = circuit.netNamed(id);
    // An index equal to the net count, one past the last net, means the id was not found.
    if (static_cast<std::size_t>(net) == circuit.netCount())
        throw std::invalid_argument("no net " + std::string(id));
    return simulator.net(net);
}

void Simulated::set(std::string_view inputId, Word values) {
    for (std::uint32_t i = 0; i < circuit.inputCount(); ++i)
        if (circuit.inputId(InputIndex{i}) == inputId)
            simulator.setInput(InputIndex{i}, values);
}

std::unique_ptr<Simulated> fromXml(std::string_view xml, InitialState initial) {
    return std::make_unique<Simulated>(Document::parse(xml), initial);
}

std::unique_ptr<Simulated> fromNetlist(std::string_view text, const std::string &name,
                                       InitialState initial) {
    std::istringstream in{std::string(text)};
    const convert::Conversion conversion = convert::convertNetlist(in, name);
    return std::make_unique<Simulated>(convert::convertedDocument(conversion), initial);
}

std::unique_ptr<Simulated> fromFile(const std::string &path, InitialState initial) {
    // Binary mode keeps the bytes unchanged, which formats such as binary AIGER need.
    std::ifstream in(path, std::ios::binary);
    const convert::Conversion conversion = convert::convertNetlist(in, path);
    return std::make_unique<Simulated>(convert::convertedDocument(conversion), initial);
}

std::string oneGate(std::string_view type, const std::vector<std::string> &inputs) {
    std::string xml = "<network>";
    for (const std::string &input : inputs)
        xml += "<input id=\"" + input + "\"/>";
    xml += "<gate y=\"1\" type=\"" + std::string(type) + "\">";
    for (const std::string &input : inputs)
        xml += "<input id=\"" + input + "\"/>";
    xml += "<output id=\"y\"/></gate><output id=\"y\"/></network>";
    return xml;
}

} // namespace quendral::sim::testing

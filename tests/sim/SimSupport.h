#pragma once

#include <quendral/map/Document.h>
#include <quendral/netlist/Netlist.h>
#include <quendral/sim/Circuit.h>
#include <quendral/sim/Simulator.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::sim::testing {

/// A document with its netlist, compiled circuit and simulator, which refer to each other.
struct Simulated {
    explicit Simulated(Document document, InitialState initial = InitialState::Unknown);
    Document document;
    netlist::Netlist netlist;
    Circuit circuit;
    Simulator simulator;

    Word output(std::string_view id) const;
    Word net(std::string_view id) const;
    void set(std::string_view inputId, Word values);
};

/// The network of a document's text.
std::unique_ptr<Simulated> fromXml(std::string_view xml,
                                   InitialState initial = InitialState::Unknown);
/// A netlist quendral-convert reads, named with its format's extension.
std::unique_ptr<Simulated> fromNetlist(std::string_view text, const std::string &name,
                                       InitialState initial = InitialState::Unknown);
std::unique_ptr<Simulated> fromFile(const std::string &path,
                                    InitialState initial = InitialState::Unknown);

/// A document of network inputs `inputs`, one gate of `type` reading them in order and driving
/// `y`, and the network output `y`.
std::string oneGate(std::string_view type, const std::vector<std::string> &inputs);

} // namespace quendral::sim::testing

#pragma once

#include <quendral/sim/Simulator.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::simcli {

/// Writes nets' values as a Value Change Dump (IEEE 1364, section 18): one-bit wires in one
/// module scope, a time step per vector or cycle, each value only when it changes.
class VcdWriter {
public:
    /// `nets` with the names they are shown by.
    VcdWriter(std::ostream &out, std::string_view module,
              std::vector<std::pair<std::string, sim::NetIndex>> nets);

    /// The values at time `time` of vector `vector` in the simulator.
    void sample(std::uint64_t time, const sim::Simulator &simulator, unsigned vector);

private:
    void writeHeader(std::string_view module);

    std::ostream &out_;
    std::vector<std::pair<std::string, sim::NetIndex>> nets_;
    std::vector<std::string> codes_;
    std::vector<char> last_; ///< per net the value written last, 0 before the first
};

} // namespace quendral::simcli

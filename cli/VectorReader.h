#pragma once

#include <quendral/sim/Circuit.h>

#include <istream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace quendral::simcli {

/// A vector line that cannot be read: "NAME:LINE: reason".
class VectorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads input vectors, one per line: the network inputs' values in document order as 0, 1, x
/// (spaces allowed), or `name=value` pairs, which change the named inputs and keep the others'
/// values from the line before (unknown at first). `#` starts a comment; lines without values
/// are skipped.
class VectorReader {
public:
    VectorReader(std::istream &in, std::string name, const sim::Circuit &circuit);

    /// Reads the next vector into `values` (one per network input). False at the end; throws
    /// VectorError for a line that is not a vector.
    bool next(std::vector<sim::Logic> &values);

private:
    [[noreturn]] void fail(const std::string &reason) const;
    void readPositional(std::string_view line, std::vector<sim::Logic> &values) const;
    void readPairs(std::string_view line, std::vector<sim::Logic> &values) const;
    sim::Logic valueOf(std::string_view text) const;

    std::istream &in_;
    std::string name_;
    std::size_t lineNumber_ = 0;
    std::size_t inputs_;
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> inputsNamed_;
};

} // namespace quendral::simcli

#pragma once

#include <quendral/convert/Network.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quendral::convert {

/// A library that cannot be read. The message is whole, "LIBRARY:LINE: reason", and is shown
/// as it is, not placed in the netlist.
class LibraryError : public NetlistError {
public:
    using NetlistError::NetlistError;
};

/// A port of a cell as an instance connects it: its name and the cell's pins it stands for, the
/// most significant first (one pin for a scalar port).
struct CellPort {
    std::string name;
    std::vector<std::uint32_t> pins;
};

/// A cell an instance can be of: the type its gates get, and its pins, the inputs first, then
/// the outputs, in the cell's declared order.
struct Cell {
    std::string type;
    bool sequential = false;
    std::uint32_t inputs = 0, outputs = 0;
    std::vector<CellPort> ports;
    std::vector<std::string> pinNames;
};

/// Cells by name.
using CellLibrary = std::unordered_map<std::string, Cell>;

/// Reads the Liberty library at `path` (plain or gzip-compressed) and adds its cells to
/// `library`; a cell already there stays. The types are cell type texts
/// (quendral/convert/CellType.h). Throws LibraryError "PATH:LINE: reason" for a malformed library.
void readLiberty(const std::string &path, CellLibrary &library);
/// The same for a library's text, named `source` in messages.
void readLibertyText(std::string_view text, const std::string &source, CellLibrary &library);

} // namespace quendral::convert

#pragma once

#include "Loaded.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quendral::view {

/// A network read as the window reads it, with its map's text.
struct WholeNetwork {
    std::shared_ptr<Loaded> loaded;
    std::vector<std::string> mapPieces; ///< the map's text in pieces of whole lines
};

/// readNetwork(), checkLoaded() and listMap() in one, on the calling thread.
WholeNetwork loadNetwork(const std::filesystem::path &path, const std::atomic_bool &cancel);

} // namespace quendral::view

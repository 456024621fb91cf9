#include "WholeNetwork.h"

namespace quendral::view {

namespace {

/// The size from which a piece of the map's text is full.
constexpr std::size_t mapPieceBytes = std::size_t{1} << 17;

/// Collects the lines in pieces of whole lines.
class PieceCollector final : public LineSink {
public:
    explicit PieceCollector(std::vector<std::string> &pieces) : pieces_(pieces) {}
    void appendLine(std::string_view line) override {
        if (pieces_.empty() || pieces_.back().size() >= mapPieceBytes) {
            pieces_.emplace_back();
            pieces_.back().reserve(mapPieceBytes + 256);
        }
        pieces_.back() += line;
        pieces_.back() += '\n';
    }

private:
    std::vector<std::string> &pieces_;
};

} // namespace

WholeNetwork loadNetwork(const std::filesystem::path &path, const std::atomic_bool &cancel) {
    WholeNetwork whole;
    whole.loaded = readNetwork(path, {}, cancel);
    Listing listing;
    listing.problems = checkLoaded(*whole.loaded, cancel);
    PieceCollector pieces(whole.mapPieces);
    listing.mapLines = listMap(*whole.loaded, pieces, cancel);
    whole.loaded->install(listing);
    whole.loaded->dropDocument();
    return whole;
}

} // namespace quendral::view

#pragma once

#include <quendral/layout/Drawing.h>
#include <quendral/layout/Netlist.h>
#include <quendral/map/Check.h>
#include <quendral/map/Document.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendral::view {

/// Thrown by the reading when the user cancelled it.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

/// The netlist formats quendral-convert reads, told apart from network description documents by
/// the file's extension or, failing that, by its first bytes.
bool isNetlistFile(const std::filesystem::path &path);

/// The network description document of the netlist at `path`, made in memory by the converter.
/// Throws std::runtime_error with the converter's message ("FILE:LINE: reason").
std::string convertNetlist(const std::filesystem::path &path);

/// Where an element of the map stands among the lines of its text (0-based line numbers).
struct MapLines {
    std::vector<std::uint32_t> gateLine; ///< per map number - 1: the line of the gate's header
    /// The map number of the gate whose block holds `line`, 0 when none does.
    std::uint32_t gateNumberAtLine(std::uint32_t line) const;
};

/// What the panes beside the drawing show: the map's text (in pieces of whole lines, so that it
/// can be handed to the map pane and freed piece by piece), where its gates stand, and the
/// network's problems.
struct Listing {
    std::vector<std::string> mapPieces;
    MapLines mapLines;
    std::vector<Problem> problems;
    std::vector<std::uint32_t> childBySource; ///< root children sorted by place
};

/// A network as the window shows it: the document, its netlist, its drawing, its map lines and
/// its problems, made off the user-interface thread (the drawing first, the listing after it).
/// Shared (read-only) by the drawing, the panes and every cone drawn from it.
struct Loaded {
    std::filesystem::path path;
    std::unique_ptr<Document> document;
    std::unique_ptr<layout::Netlist> netlist;
    std::unique_ptr<layout::Drawing> drawing;
    std::vector<std::string> mapPieces; ///< the map's text, when read by loadNetwork()
    MapLines mapLines;
    std::vector<Problem> problems;
    /// Per root child of the document, the gate (document order) or port it is.
    std::vector<std::uint32_t> childGate; ///< `none` for ports

    /// What a problem points at: the gate whose element holds its place, and the net of the pin
    /// or port it stands at (each `none` when there is none).
    struct Target {
        std::uint32_t gate = layout::none;
        std::uint32_t net = layout::none;
        std::uint32_t element = layout::none; ///< of the drawing (gates and ports)
    };
    Target targetOf(const Problem &problem) const;

    /// Takes the map lines, the problems and the order of places of `listing` (not its text).
    void install(Listing &listing);

private:
    std::vector<std::uint32_t> childBySource_;
};

/// Reads the file at `path` (a document, or a netlist converted in memory) and lays it out: all
/// that the drawing needs. Throws the failure that stopped it (with the file's reason), or
/// Cancelled when `cancel` became true.
std::shared_ptr<Loaded> readNetwork(const std::filesystem::path &path,
                                    const std::atomic_bool &cancel);

/// Lists the map of a network read by readNetwork() and checks it. Throws as readNetwork().
Listing listLoaded(const Loaded &loaded, const std::atomic_bool &cancel);

/// readNetwork() and listLoaded() in one, the map's text in `mapPieces`.
std::shared_ptr<Loaded> loadNetwork(const std::filesystem::path &path,
                                    const std::atomic_bool &cancel);

} // namespace quendral::view

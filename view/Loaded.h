#pragma once

#include <quendral/convert/Verilog.h>

#include <quendral/layout/Drawing.h>
#include <quendral/map/Check.h>
#include <quendral/map/Document.h>
#include <quendral/map/Listing.h>
#include <quendral/netlist/Netlist.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::view {

/// Thrown by the reading when the user cancelled it.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

/// Throws Cancelled when `cancel` is set.
void stopIfCancelled(const std::atomic_bool &cancel);

/// Thrown by the reading when the document holds nothing the map reads (no input, gate or
/// output under its root): another kind of XML.
class NotANetwork : public std::runtime_error {
public:
    NotANetwork() : std::runtime_error("no input, gate or output under the root") {}
};

/// The code of a converter's warning among the problems (its text holds its place in the
/// netlist, which the document's places do not reach).
inline constexpr std::string_view conversionWarning = "netlist-warning";

/// Where an element of the map stands among the lines of its text (0-based line numbers).
struct MapLines {
    std::vector<std::uint32_t> gateLine; ///< per map number - 1: the line of the gate's header
    /// The map number of the gate whose block holds `line`, 0 when none does.
    std::uint32_t gateNumberAtLine(std::uint32_t line) const;
};

/// What a problem points at: the gate whose element holds its place, and the net of the pin or
/// port it stands at (each `none` when there is none).
struct ProblemTarget {
    std::uint32_t gate = netlist::none;
    std::uint32_t net = netlist::none;
    std::uint32_t element = netlist::none; ///< of the drawing (gates and ports)
    /// The pin or port it stands at, nothing for a problem of a whole gate.
    layout::Terminal terminal = layout::Terminal::nothing();
};

/// A problem's mark in the drawing: where its pin or port stands, and the problem's row.
struct ProblemMark {
    layout::Point at;
    std::uint32_t problem;
};

/// The problems of a network in compact records, their texts one after another in one string,
/// each with what it points at (found while the document is at hand).
class ProblemList {
public:
    struct Entry {
        std::string_view code; ///< as in Problem
        SourcePlace place;
        ProblemTarget target;
        Problem::Severity severity;
    };
    void add(const Problem &problem, ProblemTarget target);
    /// Frees the room reserved for further problems.
    void shrink();
    std::size_t size() const noexcept { return entries_.size(); }
    const Entry &operator[](std::size_t index) const noexcept { return entries_[index]; }
    std::string_view text(std::size_t index) const noexcept;

    /// Marks every problem at a pin or port of `drawing` (whole gates' problems get none).
    void placeMarks(const layout::Drawing &drawing);
    /// The marks, by x and then y.
    std::span<const ProblemMark> marks() const noexcept { return marks_; }
    /// The marks that lie in `area`, appended to `found` (at most `most` of them).
    void marksIn(const layout::Rect &area, std::size_t most, std::vector<ProblemMark> &found) const;

private:
    std::vector<Entry> entries_;
    std::vector<ProblemMark> marks_;
    std::vector<std::size_t> textEnd_;
    std::string texts_;
};

/// What the panes beside the drawing show: where the map's gates stand and the network's
/// problems (the map's text goes its own way).
struct Listing {
    MapLines mapLines;
    ProblemList problems;
};

/// A network as the window shows it: the document, its netlist, its drawing, its map lines and
/// its problems, made off the user-interface thread (the drawing first, the listing after it).
/// Shared (read-only) by the drawing, the panes and every cone drawn from it.
struct Loaded {
    std::filesystem::path path;
    /// Read for the check and the map; then only its texts are kept (dropDocument()).
    std::unique_ptr<Document> document;
    /// The converter's warnings in the window's words, each after its place in the netlist,
    /// when the file was a netlist.
    std::vector<std::string> conversionWarnings;
    /// Kept while the netlist is: the netlist's ids and types are the document's texts.
    Document::Texts documentTexts;
    std::unique_ptr<layout::Netlist> netlist;
    std::unique_ptr<layout::Drawing> drawing;
    MapLines mapLines;
    ProblemList problems;

    /// Takes the map lines and the problems of `listing`.
    void install(Listing &listing);
    /// Frees the document but for the texts the netlist views, once the check and the map are
    /// done: nothing else reads it. Only the thread that read the network may call it.
    void dropDocument();
};

/// Reads the file at `path` (a document, or a netlist converted in memory, a Verilog one with the
/// cells of `verilog`) and lays it out: all that the drawing needs. Throws the failure that stopped
/// it (with the file's reason), NotANetwork for a document without network elements, or Cancelled
/// when `cancel` became true.
std::shared_ptr<Loaded> readNetwork(const std::filesystem::path &path,
                                    const convert::VerilogOptions &verilog,
                                    const std::atomic_bool &cancel);

/// The problems of a network read by readNetwork(), each with what it points at. Throws as
/// readNetwork().
ProblemList checkLoaded(const Loaded &loaded, const std::atomic_bool &cancel);

/// Lists the map of a network read by readNetwork() into `text`, and returns where its gates
/// stand among the lines. Throws as readNetwork().
MapLines listMap(const Loaded &loaded, LineSink &text, const std::atomic_bool &cancel);

/// Gives the memory freed so far back to the system where the allocator keeps it for reuse (it
/// would otherwise count towards the peak while the window's largest parts are made).
void returnFreedMemory();

} // namespace quendral::view

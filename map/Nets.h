#pragma once

#include "Document.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quendral {

class LineSink;

/// The nets of a network. The `id` texts of network inputs, gate pins and network outputs name
/// nets, compared exactly as texts; an empty or absent `id` names none. A net is driven by a
/// network input or a gate's output pin with its id, and read by a gate's input pin or a network
/// output with its id. Nets are numbered from 0 in order of first appearance in the document.
class NetTable {
public:
    static constexpr std::uint32_t noNet = 0xFFFFFFFFu;

    explicit NetTable(const Document &document);

    std::size_t netCount() const noexcept { return ids_.size(); }
    std::string_view id(std::uint32_t net) const noexcept { return ids_[net]; }
    /// The net a root child (input or output) or a pin names, or noNet.
    std::uint32_t netOf(Document::Node node) const noexcept {
        const auto &nets = node.kind == Document::Kind::InputPin ||
                                   node.kind == Document::Kind::OutputPin
                               ? pinNets_
                               : childNets_;
        return node.index < nets.size() ? nets[node.index] : noNet;
    }

private:
    std::uint32_t intern(std::string_view id);
    void grow();

    std::vector<std::string_view> ids_;
    std::vector<std::uint32_t> slots_; ///< open addressing: net numbers, noNet when free
    std::vector<std::uint32_t> childNets_;
    std::vector<std::uint32_t> pinNets_;
};

/// `text` with a tab, line feed or backslash written as `\t`, `\n`, `\\` (and a carriage return
/// as `\r` when `carriageReturn` is set), so that it stays on one line of a tab-separated table.
std::string escapedId(std::string_view text, bool carriageReturn = false);

/// Writes the net cross-reference of `document`: one line per net in order of first appearance,
/// tab-separated: the net's id, its drivers, its readers. A driver or reader is `input`, `output`
/// or `gate N` with N the gate's number in the map; entries are separated by ", " in document
/// order, one per pin; none is "-". Throws, before writing anything, the failure the map would
/// end with.
void writeNetCrossReference(const Document &document, LineSink &sink);

} // namespace quendral

#pragma once

#include <quendral/map/Document.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quendral {

class LineSink;

/// Gives each net its number. The `id` texts of network inputs, gate pins and network outputs
/// name nets, compared exactly as texts; an empty or absent `id` names none. A net is driven by
/// a network input or a gate's output pin with its id, and read by a gate's input pin or a
/// network output with its id. Numbers are handed out from 0 in the order ids are first seen.
class NetNumbers {
public:
    static constexpr std::uint32_t noNet = 0xFFFFFFFFu;

    /// A table sized for about `expected` nets (it grows as needed).
    explicit NetNumbers(std::size_t expected = 0);

    /// The number of the net `id` names, a new one for an id not seen before; noNet for an
    /// empty id. The text must stay where it is (the document's) while the table is used.
    std::uint32_t number(std::string_view id) { return number(id, hashOf(id)); }
    /// The net of an element's `id` attribute.
    std::uint32_t netOf(const Document &document, Document::Node node) {
        const auto id = document.attribute(node, vocabulary::id);
        return id ? number(*id) : noNet;
    }
    /// Hints that `id` will be numbered soon: in a large table nearly every lookup misses the
    /// caches, and asking for its slot a few ids ahead hides most of that.
    void prefetch(std::string_view id) const noexcept {
        __builtin_prefetch(&slots_[hashOf(id) & (slots_.size() - 1)]);
    }
    std::size_t count() const noexcept { return ids_.size(); }
    std::string_view id(std::uint32_t net) const noexcept { return ids_[net].view(); }
    /// Frees the lookup once every id is numbered; number() must not be called afterwards.
    void stopNumbering();
    /// Bytes held for the ids and the lookup (for benchmarks).
    std::size_t bytesUsed() const noexcept;

private:
    static std::uint64_t hashOf(std::string_view id) noexcept;
    std::uint32_t number(std::string_view id, std::uint64_t hash);
    void grow();

    /// A net's id in twelve bytes: an id of up to eight bytes itself, a longer one's address,
    /// and the length. Short ids (the common case) are compared without a further look into
    /// memory; a deque never moves its elements, so a view of a short id stays valid.
    class IdText {
    public:
        explicit IdText(std::string_view text) : size_(static_cast<std::uint32_t>(text.size())) {
            if (text.size() <= sizeof bytes_) {
                text.copy(bytes_, text.size());
            } else {
                const char *address = text.data();
                std::memcpy(bytes_, &address, sizeof address);
            }
        }
        std::string_view view() const noexcept {
            if (size_ <= sizeof bytes_)
                return {bytes_, size_};
            const char *address;
            std::memcpy(&address, bytes_, sizeof address);
            return {address, size_};
        }

    private:
        char bytes_[8];
        std::uint32_t size_;
    };
    // A deque grows without copying or spare room, which keeps the peak memory low.
    std::deque<IdText> ids_;
    /// Open addressing: each slot holds a net number in its low bits and, above them, bits of
    /// the id's hash that spare most text comparisons; ~0 marks a free slot.
    std::vector<std::uint32_t> slots_;
    static constexpr unsigned initialNetBits = 10;
    unsigned netBits_ = initialNetBits; ///< log2 of the number of slots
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

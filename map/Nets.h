#pragma once

#include "Document.h"

#include <cstdint>
#include <deque>
#include <memory>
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

    /// With `ahead`, netOf() expects the network inputs, network outputs and pins of that
    /// document in document order, and looks up the ids of the next ones ahead of time.
    explicit NetNumbers(const Document *ahead = nullptr);

    /// The number of the net `id` names, a new one for an id not seen before; noNet for an
    /// empty id. The text must stay where it is (the document's) while the table is used.
    std::uint32_t number(std::string_view id) { return number(id, hashOf(id)); }
    /// The net of an element's `id` attribute.
    std::uint32_t netOf(const Document &document, Document::Node node);
    std::size_t count() const noexcept { return sizes_.size(); }
    std::string_view id(std::uint32_t net) const noexcept { return {texts_[net], sizes_[net]}; }
    /// Frees the lookup once every id is numbered; number() must not be called afterwards.
    void stopNumbering();

private:
    static std::uint64_t hashOf(std::string_view id) noexcept;
    std::uint32_t number(std::string_view id, std::uint64_t hash);
    void grow();

    /// Looking ahead: a lookup waits for memory three times, for its slot, for the net's entry
    /// and for the net's text. The ids some elements ahead are fetched in those three stages, so
    /// that by the time an id is numbered its memory has arrived.
    struct Ahead {
        static constexpr std::size_t distance = 16; ///< elements; the stages run at 16, 8 and 4
        struct Entry {
            const char *text = nullptr;
            std::uint64_t hash = 0;
        };
        explicit Ahead(const Document &d) : document(d) {}
        const Document &document;
        std::size_t child = 0;  ///< the next element: this root child,
        std::size_t pin = 0;    ///< or, in a gate, this pin of it
        bool inGate = false;
        std::size_t produced = 0, taken = 0;
        Entry entries[distance];
    };
    void produceAhead();
    void fetchEntry(const Ahead::Entry &entry) const noexcept;
    void fetchText(const Ahead::Entry &entry) const noexcept;
    std::unique_ptr<Ahead> ahead_;

    // Deques grow without copying or spare room, which keeps the peak memory low.
    std::deque<const char *> texts_;
    std::deque<std::uint32_t> sizes_;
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

#include <quendral/map/Nets.h>

#include <quendral/map/Listing.h>

#include <algorithm>
#include <charconv>
#include <functional>

namespace quendral {

using Kind = Document::Kind;
using Node = Document::Node;

namespace {

constexpr std::uint32_t freeSlot = ~std::uint32_t{0};

} // namespace

std::uint64_t NetNumbers::hashOf(std::string_view id) noexcept {
    return std::hash<std::string_view>{}(id);
}

NetNumbers::NetNumbers(std::size_t expected) : slots_(std::size_t{1} << initialNetBits, freeSlot) {
    // Sized once from the start rather than grown step by step.
    while (10 * expected > 7 * slots_.size() && netBits_ < 31)
        slots_.assign(std::size_t{1} << ++netBits_, freeSlot);
}

// The table holds at most 70 % of its slots, so a net number fits in netBits_ bits; the bits
// above it carry hash bits. Past 2^32 slots nothing would be left for them, and no document
// comes near that.
std::uint32_t NetNumbers::number(std::string_view id, std::uint64_t hash) {
    if (id.empty())
        return noNet;
    if (10 * (count() + 1) > 7 * slots_.size())
        grow();
    const std::uint32_t netMask = netBits_ >= 32 ? ~0u : (1u << netBits_) - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32) & ~netMask;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = slots_[slot];
        if (entry == freeSlot) {
            const auto net = static_cast<std::uint32_t>(count());
            slots_[slot] = tag | net;
            ids_.emplace_back(id);
            return net;
        }
        const std::uint32_t net = entry & netMask;
        if ((entry & ~netMask) == tag && this->id(net) == id)
            return net;
    }
}

void NetNumbers::grow() {
    ++netBits_;
    std::vector<std::uint32_t> slots(std::size_t{1} << netBits_, freeSlot);
    const std::uint32_t netMask = netBits_ >= 32 ? ~0u : (1u << netBits_) - 1;
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t net = 0; net < count(); ++net) {
        const std::uint64_t hash = hashOf(id(net));
        std::size_t slot = hash & mask;
        while (slots[slot] != freeSlot)
            slot = (slot + 1) & mask;
        slots[slot] = (static_cast<std::uint32_t>(hash >> 32) & ~netMask) | net;
    }
    slots_.swap(slots);
}

void NetNumbers::stopNumbering() {
    std::vector<std::uint32_t>().swap(slots_);
}

std::size_t NetNumbers::bytesUsed() const noexcept {
    // The standard library (libstdc++) keeps a deque's elements in blocks of as many as fit in
    // 512 bytes, with one block ready past the last element, and an index of the blocks that
    // doubles as it grows: about two pointers per block.
    constexpr std::size_t idsPerBlock = std::max<std::size_t>(1, 512 / sizeof(IdText));
    const std::size_t blocks = ids_.size() / idsPerBlock + 1;
    return blocks * (idsPerBlock * sizeof(IdText) + 2 * sizeof(void *)) +
           slots_.capacity() * sizeof(slots_[0]);
}

std::string escapedId(std::string_view text, bool carriageReturn) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '\t')
            result += "\\t";
        else if (c == '\n')
            result += "\\n";
        else if (c == '\\')
            result += "\\\\";
        else if (c == '\r' && carriageReturn)
            result += "\\r";
        else
            result += c;
    }
    return result;
}

namespace {

/// Entries per net, in document order: a table of lists kept in two flat arrays.
struct NetLists {
    std::vector<std::uint32_t> start; ///< net n's entries are entries[start[n], start[n + 1])
    std::vector<std::uint32_t> entries;

    /// Room for `counts[n]` entries of each net n; `counts` becomes where each net's next entry
    /// goes.
    void makeRoom(std::vector<std::uint32_t> &counts) {
        const std::size_t netCount = counts.size();
        start.resize(netCount + 1);
        std::uint32_t sum = 0;
        for (std::size_t net = 0; net < netCount; ++net) {
            start[net] = sum;
            sum += counts[net];
        }
        start[netCount] = sum;
        entries.resize(sum);
        counts.assign(start.begin(), start.end() - 1);
    }
};

constexpr std::uint32_t inputEntry = 0, outputEntry = 1; ///< a gate N is N + 1

/// Calls `each(element, reads, entry)` for every element whose `id` names a net, in document
/// order: network inputs and outputs, and the pins of each gate with the gate's entry (its number
/// in the map, from `numbers`, plus one).
template <typename Each>
void forEachNetElement(const Document &document, const std::vector<std::uint32_t> &numbers,
                       Each &&each) {
    const Node root = document.root();
    std::uint32_t gate = 0;
    for (std::size_t i = 0, count = document.childCount(root); i < count; ++i) {
        const Node child = document.child(root, i);
        if (child.kind == Kind::Input)
            each(child, false, inputEntry);
        else if (child.kind == Kind::Output)
            each(child, true, outputEntry);
        else if (child.kind == Kind::Gate) {
            const std::uint32_t entry = numbers[gate++] + 1;
            for (std::size_t p = 0, pins = document.childCount(child); p < pins; ++p) {
                const Node pin = document.child(child, p);
                each(pin, pin.kind == Kind::InputPin, entry);
            }
        }
    }
}

/// Every net with its drivers and readers.
struct CrossReference {
    NetNumbers nets;
    NetLists drivers, readers;
};

/// Two rounds over the document in its order: the first numbers the nets and counts each net's
/// entries, the second places them, so each list is in document order.
CrossReference crossReference(const Document &document, const std::vector<std::uint32_t> &numbers) {
    // Most networks have about as many nets as root children (gates, inputs and outputs).
    CrossReference reference{NetNumbers(document.childCount(document.root())), {}, {}};
    NetNumbers &nets = reference.nets;
    std::vector<std::uint32_t> elementNets; // the net of each element, in document order
    std::vector<std::uint32_t> driverCounts, readerCounts;
    forEachNetElement(document, numbers, [&](Node element, bool reads, std::uint32_t) {
        const std::uint32_t net = nets.netOf(document, element);
        elementNets.push_back(net);
        if (net == NetNumbers::noNet)
            return;
        if (net == driverCounts.size()) {
            driverCounts.push_back(0);
            readerCounts.push_back(0);
        }
        ++(reads ? readerCounts : driverCounts)[net];
    });
    nets.stopNumbering();
    reference.drivers.makeRoom(driverCounts);
    reference.readers.makeRoom(readerCounts);
    std::size_t element = 0;
    forEachNetElement(document, numbers, [&](Node, bool reads, std::uint32_t entry) {
        const std::uint32_t net = elementNets[element++];
        if (net == NetNumbers::noNet)
            return;
        NetLists &lists = reads ? reference.readers : reference.drivers;
        lists.entries[(reads ? readerCounts : driverCounts)[net]++] = entry;
    });
    return reference;
}

/// Appends the entries of `net` in `lists`: `input`, `output` or `gate N`, separated by ", ",
/// or "-" for none.
void appendEntries(std::string &line, const NetLists &lists, std::uint32_t net) {
    const std::uint32_t first = lists.start[net], end = lists.start[net + 1];
    if (first == end)
        line += '-';
    for (std::uint32_t e = first; e < end; ++e) {
        if (e != first)
            line += ", ";
        const std::uint32_t entry = lists.entries[e];
        if (entry == inputEntry)
            line += vocabulary::input;
        else if (entry == outputEntry)
            line += vocabulary::output;
        else {
            char digits[16];
            line += "gate ";
            line.append(digits, std::to_chars(std::begin(digits), std::end(digits), entry - 1).ptr);
        }
    }
}

} // namespace

void writeNetCrossReference(const Document &document, LineSink &sink) {
    const CrossReference reference = crossReference(document, gateNumbers(document));
    std::string line;
    for (std::uint32_t net = 0; net < reference.nets.count(); ++net) {
        line = escapedId(reference.nets.id(net));
        line += '\t';
        appendEntries(line, reference.drivers, net);
        line += '\t';
        appendEntries(line, reference.readers, net);
        sink.appendLine(line);
    }
}

} // namespace quendral

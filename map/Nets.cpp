#include "Nets.h"

#include "Listing.h"

#include <bit>
#include <functional>

namespace quendral {

using Kind = Document::Kind;
using Node = Document::Node;

NetTable::NetTable(const Document &document) : slots_(1024, noNet) {
    const Node root = document.root();
    const std::size_t count = document.childCount(root);
    childNets_.assign(count, noNet);
    const auto netOfNode = [&](Node node) -> std::uint32_t {
        const auto id = document.attribute(node, vocabulary::id);
        return id && !id->empty() ? intern(*id) : noNet;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const Node child = document.child(root, i);
        if (child.kind != Kind::Gate) {
            childNets_[i] = netOfNode(child);
            continue;
        }
        for (std::size_t p = 0, pins = document.childCount(child); p < pins; ++p) {
            const Node pin = document.child(child, p);
            if (pin.index >= pinNets_.size())
                pinNets_.resize(pin.index + 1, noNet);
            pinNets_[pin.index] = netOfNode(pin);
        }
    }
}

std::uint32_t NetTable::intern(std::string_view id) {
    if (2 * (ids_.size() + 1) > slots_.size())
        grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(id) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t net = slots_[slot];
        if (net == noNet) {
            slots_[slot] = static_cast<std::uint32_t>(ids_.size());
            ids_.push_back(id);
            return slots_[slot];
        }
        if (ids_[net] == id)
            return net;
    }
}

void NetTable::grow() {
    std::vector<std::uint32_t> slots(slots_.size() * 2, noNet);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t net = 0; net < ids_.size(); ++net) {
        std::size_t slot = std::hash<std::string_view>{}(ids_[net]) & mask;
        while (slots[slot] != noNet)
            slot = (slot + 1) & mask;
        slots[slot] = net;
    }
    slots_.swap(slots);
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
};

constexpr std::uint32_t inputEntry = 0, outputEntry = 1; ///< a gate N is N + 1

} // namespace

void writeNetCrossReference(const Document &document, LineSink &sink) {
    const std::vector<std::uint32_t> numbers = gateNumbers(document); // fails before any line
    const NetTable nets(document);
    const std::size_t netCount = nets.netCount();
    NetLists drivers, readers;
    drivers.start.assign(netCount + 1, 0);
    readers.start.assign(netCount + 1, 0);

    // Two rounds over the document in its order: count each net's entries, then place them.
    const Node root = document.root();
    const std::size_t count = document.childCount(root);
    const auto visit = [&](auto &&each) {
        std::uint32_t gate = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Node child = document.child(root, i);
            if (child.kind == Kind::Input)
                each(nets.netOf(child), drivers, inputEntry);
            else if (child.kind == Kind::Output)
                each(nets.netOf(child), readers, outputEntry);
            else if (child.kind == Kind::Gate) {
                const std::uint32_t entry = numbers[gate++] + 1;
                for (std::size_t p = 0, pins = document.childCount(child); p < pins; ++p) {
                    const Node pin = document.child(child, p);
                    each(nets.netOf(pin), pin.kind == Kind::OutputPin ? drivers : readers, entry);
                }
            }
        }
    };
    visit([](std::uint32_t net, NetLists &lists, std::uint32_t) {
        if (net != NetTable::noNet)
            ++lists.start[net + 1];
    });
    for (NetLists *lists : {&drivers, &readers}) {
        for (std::size_t net = 0; net < netCount; ++net)
            lists->start[net + 1] += lists->start[net];
        lists->entries.resize(lists->start[netCount]);
    }
    std::vector<std::uint32_t> filledDrivers(drivers.start.begin(), drivers.start.end() - 1);
    std::vector<std::uint32_t> filledReaders(readers.start.begin(), readers.start.end() - 1);
    visit([&](std::uint32_t net, NetLists &lists, std::uint32_t entry) {
        if (net == NetTable::noNet)
            return;
        auto &filled = &lists == &drivers ? filledDrivers : filledReaders;
        lists.entries[filled[net]++] = entry;
    });

    std::string line;
    const auto appendList = [&](const NetLists &lists, std::uint32_t net) {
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
                line += "gate ";
                line += std::to_string(entry - 1);
            }
        }
    };
    for (std::uint32_t net = 0; net < netCount; ++net) {
        line = escapedId(nets.id(net));
        line += '\t';
        appendList(drivers, net);
        line += '\t';
        appendList(readers, net);
        sink.appendLine(line);
    }
}

} // namespace quendral

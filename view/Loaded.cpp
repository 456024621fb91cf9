#include "Loaded.h"

#include "Conversion.h"

#include <quendral/layout/Layout.h>
#include <quendral/map/Listing.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace quendral::view {

using layout::none;

bool isNetlistFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 4096> start{};
    in.read(start.data(), start.size());
    const std::string_view bytes(start.data(), static_cast<std::size_t>(in.gcount()));
    return convert::netlistFormat(path.string(), bytes).has_value();
}

std::string convertNetlist(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw std::runtime_error(path.string() + ": cannot be read: " + std::strerror(errno));
    try {
        return convert::documentText(convert::convertNetlist(in, path.string()));
    } catch (const convert::NetlistError &error) {
        throw std::runtime_error(error.what());
    }
}

namespace {

/// The size from which a piece of the map's text is full.
constexpr std::size_t mapPieceBytes = std::size_t{1} << 17;

/// Collects the map's text in pieces and the line of each gate's header.
class MapCollector final : public LineSink {
public:
    MapCollector(const layout::Netlist &netlist, std::vector<std::string> &pieces, MapLines &lines)
        : netlist_(netlist), pieces_(pieces), lines_(lines) {
        lines_.gateLine.reserve(netlist.gateCount());
    }
    void appendLine(std::string_view line) override {
        const auto number = static_cast<std::uint32_t>(lines_.gateLine.size() + 1);
        if (number <= netlist_.gateCount()) {
            const std::uint32_t gate = netlist_.gateNumbered(number);
            if (gate != none && line == formatter_.gateHeader(number, netlist_.gateType(gate)))
                lines_.gateLine.push_back(lineCount_);
        }
        if (pieces_.empty() || pieces_.back().size() >= mapPieceBytes) {
            pieces_.emplace_back();
            pieces_.back().reserve(mapPieceBytes + 256);
        }
        pieces_.back() += line;
        pieces_.back() += '\n';
        lineCount_ += 1 + static_cast<std::uint32_t>(std::ranges::count(line, '\n'));
    }

private:
    const layout::Netlist &netlist_;
    std::vector<std::string> &pieces_;
    MapLines &lines_;
    LineFormatter formatter_;
    std::uint32_t lineCount_ = 0;
};

void stopIfCancelled(const std::atomic_bool &cancel) {
    if (cancel.load(std::memory_order_relaxed))
        throw Cancelled();
}

bool placeBefore(SourcePlace a, SourcePlace b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

} // namespace

std::uint32_t MapLines::gateNumberAtLine(std::uint32_t line) const {
    const auto after = std::upper_bound(gateLine.begin(), gateLine.end(), line);
    return static_cast<std::uint32_t>(after - gateLine.begin());
}

Loaded::Target Loaded::targetOf(const Problem &problem) const {
    Target target;
    const Document &doc = *document;
    const auto after =
        std::upper_bound(childBySource_.begin(), childBySource_.end(), problem.place,
                         [&doc](SourcePlace place, std::uint32_t child) {
                             return placeBefore(place, doc.place(doc.child(doc.root(), child)));
                         });
    if (after == childBySource_.begin())
        return target;
    const std::uint32_t child = *(after - 1);
    const Document::Node node = document->child(document->root(), child);
    const auto &drawing = *this->drawing;
    if (node.kind == Document::Kind::Gate) {
        target.gate = childGate[child];
        target.element = drawing.elementOfGate(target.gate);
        if (document->place(node) == problem.place)
            return target;
        // A problem at one of the gate's pins: that pin's net too.
        const layout::Terminal first = netlist->firstPin(target.gate);
        for (layout::Terminal pin = first; pin < netlist->endPin(target.gate); ++pin)
            if (document->place(document->child(node, pin - first)) == problem.place) {
                target.net = netlist->netOf(pin);
                return target;
            }
        return {}; // an element inside the gate that the map skips
    }
    if (document->place(node) != problem.place)
        return target;
    const std::uint32_t port = childGate[child];
    if (node.kind == Document::Kind::Input) {
        target.element = drawing.elementOfInput(port);
        target.net = netlist->netOf(netlist->inputTerminal(port));
    } else {
        target.element = drawing.elementOfOutput(port);
        target.net = netlist->netOf(netlist->outputTerminal(port));
    }
    return target;
}

void Loaded::install(Listing &listing) {
    mapLines = std::move(listing.mapLines);
    problems = std::move(listing.problems);
    childBySource_ = std::move(listing.childBySource);
}

std::shared_ptr<Loaded> readNetwork(const std::filesystem::path &path,
                                    const std::atomic_bool &cancel) {
    auto loaded = std::make_shared<Loaded>();
    loaded->path = path;
    if (isNetlistFile(path)) {
        const std::string bytes = convertNetlist(path);
        stopIfCancelled(cancel);
        loaded->document =
            std::make_unique<Document>(Document::parse(bytes, Document::Reading::Places));
    } else {
        loaded->document =
            std::make_unique<Document>(Document::open(path, Document::Reading::Places));
    }
    stopIfCancelled(cancel);
    const Document &document = *loaded->document;
    loaded->netlist = std::make_unique<layout::Netlist>(layout::Netlist::fromDocument(document));
    stopIfCancelled(cancel);
    loaded->drawing = std::make_unique<layout::Drawing>(layout::layoutNetwork(*loaded->netlist));
    stopIfCancelled(cancel);

    // Each root child's gate or port index.
    const std::size_t children = document.childCount(document.root());
    loaded->childGate.resize(children);
    std::array<std::uint32_t, 3> counts{};
    for (std::size_t child = 0; child < children; ++child) {
        const auto kind = document.child(document.root(), child).kind;
        const std::size_t which = kind == Document::Kind::Input  ? 0
                                  : kind == Document::Kind::Gate ? 1
                                                                 : 2;
        loaded->childGate[child] = counts[which]++;
    }
    return loaded;
}

Listing listLoaded(const Loaded &loaded, const std::atomic_bool &cancel) {
    Listing listing;
    const Document &document = *loaded.document;
    MapCollector collector(*loaded.netlist, listing.mapPieces, listing.mapLines);
    listNetwork(document, collector);
    stopIfCancelled(cancel);
    listing.problems = checkNetwork(document);
    stopIfCancelled(cancel);
    // The root children in the order of their places, for finding a problem's element.
    auto &order = listing.childBySource;
    order.resize(document.childCount(document.root()));
    for (std::size_t child = 0; child < order.size(); ++child)
        order[child] = static_cast<std::uint32_t>(child);
    std::ranges::stable_sort(order, [&document](std::uint32_t a, std::uint32_t b) {
        return placeBefore(document.place(document.child(document.root(), a)),
                           document.place(document.child(document.root(), b)));
    });
    return listing;
}

std::shared_ptr<Loaded> loadNetwork(const std::filesystem::path &path,
                                    const std::atomic_bool &cancel) {
    auto loaded = readNetwork(path, cancel);
    Listing listing = listLoaded(*loaded, cancel);
    loaded->mapPieces = std::move(listing.mapPieces);
    loaded->install(listing);
    return loaded;
}

} // namespace quendral::view

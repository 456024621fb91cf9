#include "Check.h"

#include "Convert.h"
#include "Nets.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quendral {

namespace {

using Kind = Document::Kind;
using Node = Document::Node;
using Severity = Problem::Severity;

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

std::string quoted(std::string_view text) {
    return '"' + escapedId(text, true) + '"';
}

std::string placeText(SourcePlace place) {
    return std::to_string(place.line) + ':' + std::to_string(place.column);
}

std::string elementName(Node node) {
    switch (node.kind) {
    case Kind::Input:
    case Kind::InputPin:
        return "<input>";
    case Kind::Output:
    case Kind::OutputPin:
        return "<output>";
    default:
        return "<gate>";
    }
}

/// Finds the problems; each element of the document is known by its ordinal, its position among
/// the kept elements (root children and pins) in document order.
class Checker {
public:
    explicit Checker(const Document &document) : document_(document), nets_(document) {}

    std::vector<Problem> run() {
        readElements();
        reportNets();
        reportSameY();
        reportLoops();
        for (const auto &skipped : document_.skippedElements())
            add(2 * std::uint64_t{skipped.keptBefore}, problemCode::ignoredElement, Severity::Warning,
                skipped.place, "<" + escapedId(skipped.name, true) + "> is skipped: names are matched exactly");
        std::stable_sort(found_.begin(), found_.end(), [](const Found &a, const Found &b) {
            return std::pair(a.key, a.rank) < std::pair(b.key, b.rank);
        });
        std::vector<Problem> problems;
        problems.reserve(found_.size());
        for (Found &f : found_)
            problems.push_back(std::move(f.problem));
        return problems;
    }

private:
    struct Found {
        std::uint64_t key; ///< twice the ordinal, plus one for kept elements
        std::uint8_t rank;  ///< the code's place in the order of codes
        Problem problem;
    };

    static std::uint8_t rankOf(std::string_view code) {
        constexpr std::string_view order[] = {
            problemCode::missingAttribute, problemCode::badY,         problemCode::sameY,
            problemCode::undrivenNet,      problemCode::multipleDrivers, problemCode::unusedInput,
            problemCode::unreadOutput,     problemCode::combinationalLoop, problemCode::ignoredElement,
            problemCode::emptyId};
        return static_cast<std::uint8_t>(std::find(std::begin(order), std::end(order), code) -
                                         std::begin(order));
    }

    void add(std::uint64_t key, std::string_view code, Severity severity, SourcePlace place,
             std::string text) {
        found_.push_back({key, rankOf(code), {place, severity, std::move(text), code}});
    }
    void addAt(std::uint32_t ordinal, std::string_view code, Severity severity, std::string text) {
        add(2 * std::uint64_t{ordinal} + 1, code, severity, document_.place(nodeOf(ordinal)),
            std::move(text));
    }

    /// The element with an ordinal: a root child, or a pin of the gate before it.
    Node nodeOf(std::uint32_t ordinal) const {
        const auto after = std::upper_bound(childOrdinals_.begin(), childOrdinals_.end(), ordinal);
        const auto child = static_cast<std::size_t>(after - childOrdinals_.begin()) - 1;
        const Node node = document_.child(document_.root(), child);
        if (childOrdinals_[child] == ordinal)
            return node;
        return document_.child(node, ordinal - childOrdinals_[child] - 1);
    }

    Node gateNode(std::uint32_t gate) const {
        return document_.child(document_.root(), gateChildren_[gate]);
    }

    void checkId(Node node, std::uint32_t ordinal) {
        const auto id = document_.attribute(node, vocabulary::id);
        if (!id)
            addAt(ordinal, problemCode::missingAttribute, Severity::Error,
                  elementName(node) + " has no \"id\" attribute");
        else if (id->empty())
            addAt(ordinal, problemCode::emptyId, Severity::Warning,
                  elementName(node) + " has an empty \"id\"");
    }

    void drives(std::uint32_t net, std::uint32_t ordinal) {
        if (net == NetTable::noNet)
            return;
        if (firstDriver_[net] == none)
            firstDriver_[net] = ordinal;
        else
            addAt(ordinal, problemCode::multipleDrivers, Severity::Error,
                  "net " + quoted(nets_.id(net)) + " is already driven at " +
                      placeText(document_.place(nodeOf(firstDriver_[net]))));
    }

    void reads(std::uint32_t net, std::uint32_t ordinal) {
        if (net != NetTable::noNet && firstReader_[net] == none)
            firstReader_[net] = ordinal;
    }

    /// One pass in document order: the elements' own attributes, and who drives and reads
    /// each net.
    void readElements() {
        const Node root = document_.root();
        const std::size_t count = document_.childCount(root);
        const bool severalGates = document_.gateCount() >= 2;
        firstDriver_.assign(nets_.netCount(), none);
        firstReader_.assign(nets_.netCount(), none);
        firstGateDriver_.assign(nets_.netCount(), none);
        readerStart_.assign(nets_.netCount() + 1, 0);
        childOrdinals_.reserve(count);
        std::uint32_t ordinal = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Node child = document_.child(root, i);
            const std::uint32_t childOrdinal = ordinal++;
            childOrdinals_.push_back(childOrdinal);
            if (child.kind == Kind::Input || child.kind == Kind::Output) {
                checkId(child, childOrdinal);
                if (child.kind == Kind::Input)
                    drives(nets_.netOf(child), childOrdinal);
                else
                    reads(nets_.netOf(child), childOrdinal);
                continue;
            }
            const auto gate = static_cast<std::uint32_t>(gateChildren_.size());
            gateChildren_.push_back(static_cast<std::uint32_t>(i));
            const auto y = document_.attribute(child, vocabulary::y);
            if (!y)
                addAt(childOrdinal, problemCode::missingAttribute, Severity::Error,
                      "<gate> has no \"y\" attribute");
            if (!document_.attribute(child, vocabulary::type))
                addAt(childOrdinal, problemCode::missingAttribute, Severity::Error,
                      "<gate> has no \"type\" attribute");
            if (y && severalGates) {
                if (const auto value = tryStrToInt(*y))
                    yValues_.emplace_back(*value, gate);
                else
                    addAt(childOrdinal, problemCode::badY, Severity::Error,
                          "gate y " + quoted(*y) + " is not a whole number");
            }
            for (std::size_t p = 0, pins = document_.childCount(child); p < pins; ++p) {
                const Node pin = document_.child(child, p);
                const std::uint32_t pinOrdinal = ordinal++;
                checkId(pin, pinOrdinal);
                const std::uint32_t net = nets_.netOf(pin);
                if (pin.kind == Kind::InputPin) {
                    reads(net, pinOrdinal);
                    if (net != NetTable::noNet)
                        ++readerStart_[net + 1];
                } else {
                    drives(net, pinOrdinal);
                    if (net != NetTable::noNet && firstGateDriver_[net] == none)
                        firstGateDriver_[net] = pinOrdinal;
                }
            }
        }
    }

    void reportNets() {
        for (std::uint32_t net = 0; net < nets_.netCount(); ++net) {
            if (firstReader_[net] != none && firstDriver_[net] == none)
                addAt(firstReader_[net], problemCode::undrivenNet, Severity::Error,
                      "net " + quoted(nets_.id(net)) + " is read but nothing drives it");
            if (firstGateDriver_[net] != none && firstReader_[net] == none)
                addAt(firstGateDriver_[net], problemCode::unreadOutput, Severity::Warning,
                      "net " + quoted(nets_.id(net)) + " is read by nothing and is no network output");
        }
        const Node root = document_.root();
        for (std::size_t i = 0, count = document_.childCount(root); i < count; ++i) {
            const Node child = document_.child(root, i);
            const std::uint32_t net = child.kind == Kind::Input ? nets_.netOf(child) : NetTable::noNet;
            if (net != NetTable::noNet && firstReader_[net] == none)
                addAt(childOrdinals_[i], problemCode::unusedInput, Severity::Warning,
                      "network input " + quoted(nets_.id(net)) + " is read by nothing");
        }
    }

    void reportSameY() {
        std::stable_sort(yValues_.begin(), yValues_.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (std::size_t i = 1; i < yValues_.size(); ++i) {
            std::size_t first = i - 1;
            while (i < yValues_.size() && yValues_[i].first == yValues_[first].first) {
                const std::uint32_t gate = yValues_[i].second;
                addAt(childOrdinals_[gateChildren_[gate]], problemCode::sameY, Severity::Warning,
                      "gate y " + quoted(*document_.attribute(gateNode(gate), vocabulary::y)) +
                          " has the same value as the gate at " +
                          placeText(document_.place(gateNode(yValues_[first].second))));
                ++i;
            }
        }
    }

    // Loops: a graph of gates and nets, a gate leading to the nets of its output pins and a net
    // to the gates whose input pins read it. Each strongly connected set of more than one node
    // holds a loop. Nodes 0 … gates − 1 are the gates, the nets follow.

    /// The successor at `position` of `node`, or none; moves `position` past it.
    std::uint32_t nextSuccessor(std::uint32_t node, std::uint32_t &position) const {
        const auto gates = static_cast<std::uint32_t>(gateChildren_.size());
        if (node >= gates) {
            const std::uint32_t net = node - gates;
            const std::uint32_t at = readerStart_[net] + position;
            if (at >= readerStart_[net + 1])
                return none;
            ++position;
            return readerGates_[at];
        }
        const Node gate = gateNode(node);
        for (const std::size_t pins = document_.childCount(gate); position < pins;) {
            const Node pin = document_.child(gate, position++);
            const std::uint32_t net = nets_.netOf(pin);
            if (pin.kind == Kind::OutputPin && net != NetTable::noNet)
                return gates + net;
        }
        return none;
    }

    void collectReaderGates() {
        const std::size_t netCount = nets_.netCount();
        for (std::size_t net = 0; net < netCount; ++net)
            readerStart_[net + 1] += readerStart_[net];
        readerGates_.resize(readerStart_[netCount]);
        std::vector<std::uint32_t> filled(readerStart_.begin(), readerStart_.end() - 1);
        for (std::uint32_t gate = 0; gate < gateChildren_.size(); ++gate) {
            const Node node = gateNode(gate);
            for (std::size_t p = 0, pins = document_.childCount(node); p < pins; ++p) {
                const Node pin = document_.child(node, p);
                const std::uint32_t net = nets_.netOf(pin);
                if (pin.kind == Kind::InputPin && net != NetTable::noNet)
                    readerGates_[filled[net]++] = gate;
            }
        }
    }

    /// Tarjan's algorithm with an explicit stack. Afterwards `component[node]` names each node's
    /// strongly connected set, and `cyclic[set]` tells whether it holds a loop.
    void findComponents(std::vector<std::uint32_t> &component, std::vector<bool> &cyclic) {
        const auto gates = static_cast<std::uint32_t>(gateChildren_.size());
        const std::size_t nodes = gates + nets_.netCount();
        std::vector<std::uint32_t> &index = component; // becomes the set once a node is done
        std::vector<std::uint32_t> low(nodes);
        std::vector<bool> onStack(nodes, false);
        index.assign(nodes, none);
        std::vector<std::uint32_t> stack;
        struct Frame {
            std::uint32_t node, position;
        };
        std::vector<Frame> frames;
        std::uint32_t nextIndex = 0, sets = 0;
        const auto enter = [&](std::uint32_t node) {
            index[node] = low[node] = nextIndex++;
            stack.push_back(node);
            onStack[node] = true;
            frames.push_back({node, 0});
        };
        for (std::uint32_t start = 0; start < gates; ++start) {
            if (index[start] != none)
                continue;
            enter(start);
            while (!frames.empty()) {
                Frame &frame = frames.back();
                const std::uint32_t node = frame.node;
                const std::uint32_t next = nextSuccessor(node, frame.position);
                if (next != none) {
                    if (index[next] == none)
                        enter(next); // `frame` is not used after this
                    else if (onStack[next])
                        low[node] = std::min(low[node], index[next]);
                    continue;
                }
                frames.pop_back();
                if (!frames.empty())
                    low[frames.back().node] = std::min(low[frames.back().node], low[node]);
                if (low[node] != index[node])
                    continue;
                std::size_t members = 0;
                std::uint32_t member;
                do {
                    member = stack.back();
                    stack.pop_back();
                    onStack[member] = false;
                    index[member] = sets;
                    ++members;
                } while (member != node);
                cyclic.push_back(members > 1);
                ++sets;
            }
        }
    }

    void reportLoops() {
        collectReaderGates();
        std::vector<std::uint32_t> component;
        std::vector<bool> cyclic;
        findComponents(component, cyclic);
        std::vector<std::uint32_t> parent(component.size(), none);
        std::vector<std::uint32_t> queue;
        for (std::uint32_t gate = 0; gate < gateChildren_.size(); ++gate) {
            const std::uint32_t set = component[gate];
            if (set == none || !cyclic[set])
                continue;
            cyclic[set] = false; // one report per set, at its first gate
            const std::string cycle = shortestCycle(gate, set, component, parent, queue);
            addAt(childOrdinals_[gateChildren_[gate]], problemCode::combinationalLoop, Severity::Error,
                  "gates form a loop: " + cycle);
        }
    }

    /// Breadth first from `gate` within its set, successors in document order: the first way
    /// back to `gate` is a shortest loop through it. Its nets, joined by " -> ", the first again
    /// at the end.
    std::string shortestCycle(std::uint32_t gate, std::uint32_t set,
                              const std::vector<std::uint32_t> &component,
                              std::vector<std::uint32_t> &parent, std::vector<std::uint32_t> &queue) {
        queue.assign(1, gate);
        parent[gate] = gate;
        std::uint32_t last = none;
        for (std::size_t head = 0; head < queue.size() && last == none; ++head) {
            const std::uint32_t node = queue[head];
            std::uint32_t position = 0;
            for (std::uint32_t next; (next = nextSuccessor(node, position)) != none;) {
                if (component[next] != set)
                    continue;
                if (next == gate) {
                    last = node;
                    break;
                }
                if (parent[next] == none) {
                    parent[next] = node;
                    queue.push_back(next);
                }
            }
        }
        const auto gates = static_cast<std::uint32_t>(gateChildren_.size());
        std::vector<std::string_view> ids;
        for (std::uint32_t node = last; node != gate && node != none; node = parent[node])
            if (node >= gates)
                ids.push_back(nets_.id(node - gates));
        std::reverse(ids.begin(), ids.end());
        std::string text;
        for (std::string_view id : ids)
            text += escapedId(id, true) + " -> ";
        if (!ids.empty())
            text += escapedId(ids.front(), true);
        return text;
    }

    const Document &document_;
    NetTable nets_;
    std::vector<Found> found_;
    std::vector<std::uint32_t> childOrdinals_; ///< of each root child
    std::vector<std::uint32_t> gateChildren_;  ///< positions of the gates among the root's children
    std::vector<std::uint32_t> firstDriver_, firstReader_, firstGateDriver_; ///< ordinals, per net
    std::vector<std::uint32_t> readerStart_, readerGates_; ///< per net, the gates reading it
    std::vector<std::pair<std::int32_t, std::uint32_t>> yValues_; ///< value and gate
};

} // namespace

std::vector<Problem> checkNetwork(const Document &document) {
    return Checker(document).run();
}

} // namespace quendral

#include "Check.h"

#include "Convert.h"
#include "Nets.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <utility>

namespace quendral {

namespace {

using Kind = Document::Kind;
using Node = Document::Node;
using Severity = Problem::Severity;

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t noNet = NetNumbers::noNet;

std::string quoted(std::string_view text) {
    return '"' + escapedId(text, true) + '"';
}

std::string placeText(SourcePlace place) {
    return std::to_string(place.line) + ':' + std::to_string(place.column);
}

std::string_view elementName(Node node) {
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

/// The kinds of problem in the order in which problems at one element are reported.
enum class Code : std::uint8_t {
    MissingId, MissingY, MissingType, BadY, SameY, UndrivenNet, MultipleDrivers, UnusedInput,
    UnreadOutput, CombinationalLoop, IgnoredElement, EmptyId
};

/// Finds the problems. Elements are known by their ordinal, their position among the kept
/// elements (root children and pins) in document order; a problem is noted as a few numbers and
/// written out only when reported.
class Checker {
public:
    explicit Checker(const Document &document) : document_(document) {}

    void run(const std::function<void(const Problem &)> &report) {
        readElements();
        reportNets();
        reportLoops();
        reportSameY();
        const auto &skipped = document_.skippedElements();
        for (std::uint32_t i = 0; i < skipped.size(); ++i)
            found_.push_back({2 * std::uint64_t{skipped[i].keptBefore}, Code::IgnoredElement, i, 0});
        std::stable_sort(found_.begin(), found_.end(), [](const Found &a, const Found &b) {
            return std::pair(a.key, a.code) < std::pair(b.key, b.code);
        });
        for (const Found &found : found_)
            report(problemOf(found));
    }

private:
    struct Found {
        std::uint64_t key; ///< twice the ordinal, plus one for kept elements
        Code code;
        std::uint32_t subject; ///< the ordinal, or for IgnoredElement the skipped element
        std::uint32_t other;   ///< another element's ordinal, or the loop's text
    };

    void note(std::uint32_t ordinal, Code code, std::uint32_t other = 0) {
        found_.push_back({2 * std::uint64_t{ordinal} + 1, code, ordinal, other});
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
    SourcePlace placeOf(std::uint32_t ordinal) const { return document_.place(nodeOf(ordinal)); }
    std::string_view idOf(std::uint32_t ordinal) const {
        return document_.attribute(nodeOf(ordinal), vocabulary::id).value_or(std::string_view{});
    }
    std::string_view yOf(std::uint32_t ordinal) const {
        return document_.attribute(nodeOf(ordinal), vocabulary::y).value_or(std::string_view{});
    }

    Problem problemOf(const Found &found) const {
        const auto error = [&](std::string_view code, std::string text) {
            return Problem{placeOf(found.subject), Severity::Error, std::move(text), code};
        };
        const auto warning = [&](std::string_view code, std::string text) {
            return Problem{placeOf(found.subject), Severity::Warning, std::move(text), code};
        };
        switch (found.code) {
        case Code::MissingId:
            return error(problemCode::missingAttribute,
                         std::string(elementName(nodeOf(found.subject))) + " has no \"id\" attribute");
        case Code::MissingY:
            return error(problemCode::missingAttribute, "<gate> has no \"y\" attribute");
        case Code::MissingType:
            return error(problemCode::missingAttribute, "<gate> has no \"type\" attribute");
        case Code::BadY:
            return error(problemCode::badY, "gate y " + quoted(yOf(found.subject)) + " is not a whole number");
        case Code::SameY:
            return warning(problemCode::sameY, "gate y " + quoted(yOf(found.subject)) +
                                                   " has the same value as the gate at " +
                                                   placeText(placeOf(found.other)));
        case Code::UndrivenNet:
            return error(problemCode::undrivenNet,
                         "net " + quoted(idOf(found.subject)) + " is read but nothing drives it");
        case Code::MultipleDrivers:
            return error(problemCode::multipleDrivers, "net " + quoted(idOf(found.subject)) +
                                                           " is already driven at " +
                                                           placeText(placeOf(found.other)));
        case Code::UnusedInput:
            return warning(problemCode::unusedInput,
                           "network input " + quoted(idOf(found.subject)) + " is read by nothing");
        case Code::UnreadOutput:
            return warning(problemCode::unreadOutput, "net " + quoted(idOf(found.subject)) +
                                                          " is read by nothing and is no network output");
        case Code::CombinationalLoop:
            return error(problemCode::combinationalLoop, "gates form a loop: " + loops_[found.other]);
        case Code::IgnoredElement: {
            const auto &skipped = document_.skippedElements()[found.subject];
            return {skipped.place, Severity::Warning,
                    "<" + escapedId(skipped.name, true) + "> is skipped: names are matched exactly",
                    problemCode::ignoredElement};
        }
        case Code::EmptyId:
            return warning(problemCode::emptyId,
                           std::string(elementName(nodeOf(found.subject))) + " has an empty \"id\"");
        }
        return {};
    }

    /// The net an element's `id` names, after noting an absent or empty one.
    std::uint32_t netOf(Node node, std::uint32_t ordinal) {
        const auto id = document_.attribute(node, vocabulary::id);
        if (!id)
            note(ordinal, Code::MissingId);
        else if (id->empty())
            note(ordinal, Code::EmptyId);
        if (!id || id->empty())
            return noNet;
        const std::uint32_t net = nets_.number(*id);
        if (net == facts_.size())
            facts_.push_back({});
        return net;
    }

    void drives(std::uint32_t net, std::uint32_t ordinal) {
        if (net == noNet)
            return;
        if (facts_[net].firstDriver == none)
            facts_[net].firstDriver = ordinal;
        else
            note(ordinal, Code::MultipleDrivers, facts_[net].firstDriver);
    }

    void reads(std::uint32_t net, std::uint32_t ordinal) {
        if (net != noNet && facts_[net].firstReader == none)
            facts_[net].firstReader = ordinal;
    }

    /// One pass in document order: the elements' own attributes, who drives and reads each net,
    /// and the nets each gate's pins lead to.
    void readElements() {
        const Node root = document_.root();
        const std::size_t count = document_.childCount(root);
        const bool severalGates = document_.gateCount() >= 2;
        // Gates mostly have one output pin; the other pins are inputs.
        const std::size_t gates = document_.gateCount();
        std::size_t pins = 0;
        for (std::size_t i = count; i-- > 0 && pins == 0;)
            if (const Node child = document_.child(root, i); document_.childCount(child) > 0)
                pins = document_.child(child, document_.childCount(child) - 1).index + 1;
        childOrdinals_.reserve(count);
        gateOrdinals_.reserve(gates);
        gateOutputStart_.reserve(gates + 1);
        gateInputStart_.reserve(gates + 1);
        gateOutputs_.reserve(gates);
        inputNets_.reserve(pins > gates ? pins - gates : 0);
        std::uint32_t ordinal = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Node child = document_.child(root, i);
            const std::uint32_t childOrdinal = ordinal++;
            childOrdinals_.push_back(childOrdinal);
            if (child.kind == Kind::Input) {
                const std::uint32_t net = netOf(child, childOrdinal);
                drives(net, childOrdinal);
                if (net != noNet)
                    networkInputs_.emplace_back(childOrdinal, net);
                continue;
            }
            if (child.kind == Kind::Output) {
                reads(netOf(child, childOrdinal), childOrdinal);
                continue;
            }
            gateOrdinals_.push_back(childOrdinal);
            gateOutputStart_.push_back(static_cast<std::uint32_t>(gateOutputs_.size()));
            gateInputStart_.push_back(static_cast<std::uint32_t>(inputNets_.size()));
            const auto y = document_.attribute(child, vocabulary::y);
            if (!y)
                note(childOrdinal, Code::MissingY);
            if (!document_.attribute(child, vocabulary::type))
                note(childOrdinal, Code::MissingType);
            if (y && severalGates && !tryStrToInt(*y))
                note(childOrdinal, Code::BadY);
            for (std::size_t p = 0, pins = document_.childCount(child); p < pins; ++p) {
                const Node pin = document_.child(child, p);
                const std::uint32_t pinOrdinal = ordinal++;
                const std::uint32_t net = netOf(pin, pinOrdinal);
                if (pin.kind == Kind::InputPin) {
                    reads(net, pinOrdinal);
                    if (net != noNet)
                        inputNets_.push_back(net);
                } else {
                    drives(net, pinOrdinal);
                    if (net != noNet) {
                        gateOutputs_.push_back(net);
                        if (facts_[net].firstGateDriver == none)
                            facts_[net].firstGateDriver = pinOrdinal;
                    }
                }
            }
        }
        gateOutputStart_.push_back(static_cast<std::uint32_t>(gateOutputs_.size()));
        gateInputStart_.push_back(static_cast<std::uint32_t>(inputNets_.size()));
        nets_.stopNumbering();
    }

    /// After the loops, when their memory is given back: gates whose `y` has an earlier gate's value.
    void reportSameY() {
        if (document_.gateCount() < 2)
            return;
        std::vector<std::pair<std::int32_t, std::uint32_t>> yValues; // value and gate
        yValues.reserve(gateOrdinals_.size());
        const Node root = document_.root();
        std::uint32_t gate = 0;
        for (std::size_t i = 0, count = document_.childCount(root); i < count; ++i) {
            const Node child = document_.child(root, i);
            if (child.kind != Kind::Gate)
                continue;
            const auto y = document_.attribute(child, vocabulary::y);
            if (const auto value = y ? tryStrToInt(*y) : std::nullopt)
                yValues.emplace_back(*value, gate);
            ++gate;
        }
        std::stable_sort(yValues.begin(), yValues.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (std::size_t first = 0, i = 1; i < yValues.size(); ++i) {
            if (yValues[i].first != yValues[first].first)
                first = i;
            else
                note(gateOrdinals_[yValues[i].second], Code::SameY, gateOrdinals_[yValues[first].second]);
        }
    }

    void reportNets() {
        for (const NetFacts &facts : facts_) {
            if (facts.firstReader != none && facts.firstDriver == none)
                note(facts.firstReader, Code::UndrivenNet);
            if (facts.firstGateDriver != none && facts.firstReader == none)
                note(facts.firstGateDriver, Code::UnreadOutput);
        }
        for (const auto &[ordinal, net] : networkInputs_)
            if (facts_[net].firstReader == none)
                note(ordinal, Code::UnusedInput);
        std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(networkInputs_);
        std::deque<NetFacts>().swap(facts_);
    }

    // Loops: a graph of gates and nets, a gate leading to the nets of its output pins and a net
    // to the gates whose input pins read it. Each strongly connected set of more than one node
    // holds a loop. Nodes 0 … gates − 1 are the gates, the nets follow.

    /// The gates reading each net, in document order, from the input pins' nets gate by gate.
    void collectReaderGates() {
        const std::size_t netCount = nets_.count();
        // Counted into the slot after each net's, so that after placing, each net's slot holds
        // where its list starts.
        readerStart_.assign(netCount + 2, 0);
        for (std::uint32_t net : inputNets_)
            ++readerStart_[net + 2];
        for (std::size_t net = 2; net < netCount + 2; ++net)
            readerStart_[net] += readerStart_[net - 1];
        readerGates_.resize(inputNets_.size());
        for (std::uint32_t gate = 0; gate + 1 < gateInputStart_.size(); ++gate)
            for (std::uint32_t k = gateInputStart_[gate]; k < gateInputStart_[gate + 1]; ++k)
                readerGates_[readerStart_[inputNets_[k] + 1]++] = gate;
        readerStart_.pop_back();
        std::vector<std::uint32_t>().swap(inputNets_);
        std::vector<std::uint32_t>().swap(gateInputStart_);
    }

    /// The successor at `position` of `node`, or none; moves `position` past it.
    std::uint32_t nextSuccessor(std::uint32_t node, std::uint32_t &position) const {
        const auto gates = static_cast<std::uint32_t>(gateOrdinals_.size());
        const std::vector<std::uint32_t> &start = node < gates ? gateOutputStart_ : readerStart_;
        const std::uint32_t index = node < gates ? node : node - gates;
        const std::uint32_t at = start[index] + position;
        if (at >= start[index + 1])
            return none;
        ++position;
        return node < gates ? gates + gateOutputs_[at] : readerGates_[at];
    }

    /// Tarjan's algorithm with an explicit stack. Afterwards `component[node]` names each node's
    /// strongly connected set (none for nodes no gate reaches), and `cyclic[set]` tells whether
    /// it holds a loop. `low` is left for other use.
    void findComponents(std::vector<std::uint32_t> &component, std::vector<std::uint32_t> &low,
                        std::vector<bool> &cyclic) const {
        const auto gates = static_cast<std::uint32_t>(gateOrdinals_.size());
        const std::size_t nodes = gates + nets_.count();
        std::vector<std::uint32_t> &index = component; // becomes the set once a node is done
        index.assign(nodes, none);
        low.assign(nodes, 0);
        std::vector<bool> onStack(nodes, false);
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
        std::vector<std::uint32_t> component, parent;
        std::vector<bool> cyclic;
        findComponents(component, parent, cyclic);
        std::fill(parent.begin(), parent.end(), none);
        std::vector<std::uint32_t> queue;
        for (std::uint32_t gate = 0; gate < gateOrdinals_.size(); ++gate) {
            const std::uint32_t set = component[gate];
            if (set == none || !cyclic[set])
                continue;
            cyclic[set] = false; // one report per set, at its first gate
            loops_.push_back(shortestCycle(gate, set, component, parent, queue));
            note(gateOrdinals_[gate], Code::CombinationalLoop, static_cast<std::uint32_t>(loops_.size() - 1));
        }
    }

    /// Breadth first from `gate` within its set, successors in document order: the first way
    /// back to `gate` is a shortest loop through it. Its nets, joined by " -> ", the first again
    /// at the end.
    std::string shortestCycle(std::uint32_t gate, std::uint32_t set,
                              const std::vector<std::uint32_t> &component,
                              std::vector<std::uint32_t> &parent, std::vector<std::uint32_t> &queue) const {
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
        const auto gates = static_cast<std::uint32_t>(gateOrdinals_.size());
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
    NetNumbers nets_;
    std::deque<Found> found_; ///< grows without copying; sorted once
    std::vector<std::string> loops_;           ///< the text of each loop found
    std::vector<std::uint32_t> childOrdinals_; ///< of each root child
    std::vector<std::uint32_t> gateOrdinals_;  ///< of each gate
    struct NetFacts {
        std::uint32_t firstDriver = none, firstReader = none, firstGateDriver = none; ///< ordinals
    };
    std::deque<NetFacts> facts_; ///< per net; a deque grows without copying
    std::vector<std::uint32_t> inputNets_, gateInputStart_;   ///< input pins' nets, gate by gate
    std::vector<std::uint32_t> gateOutputs_, gateOutputStart_; ///< output pins' nets, gate by gate
    std::vector<std::uint32_t> readerStart_, readerGates_;     ///< per net, the gates reading it
    std::vector<std::pair<std::uint32_t, std::uint32_t>> networkInputs_; ///< ordinal and net
};

} // namespace

void checkNetwork(const Document &document, const std::function<void(const Problem &)> &report) {
    Checker(document).run(report);
}

std::vector<Problem> checkNetwork(const Document &document) {
    std::vector<Problem> problems;
    checkNetwork(document, [&](const Problem &problem) { problems.push_back(problem); });
    return problems;
}

} // namespace quendral

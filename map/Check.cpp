#include <quendral/map/Check.h>

#include <quendral/map/Listing.h>
#include <quendral/map/Nets.h>
#include <quendral/map/StrToInt.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <limits>
#include <utility>

namespace quendral {

namespace {

using Kind = Document::Kind;
using Node = Document::Node;
using Severity = Problem::Severity;

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t noNet = NetNumbers::noNet;
constexpr std::uint32_t readBit = 0x80000000u; ///< marks an input pin's net (nets stay below 2^31)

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
    MissingId,
    MissingY,
    MissingType,
    BadY,
    SameY,
    UndrivenNet,
    MultipleDrivers,
    UnusedInput,
    UnreadOutput,
    CombinationalLoop,
    IgnoredElement,
    EmptyId
};

/// Each problem's text in English and in Czech, by Code; {1} and {2} stand for the element, id,
/// `y`, place or loop the problem names.
struct Wording {
    std::string_view english;
    std::string_view czech;
};

constexpr Wording wordings[] = {
    {"{1} has no \"id\" attribute", "{1} nemá atribut \"id\""},
    {"<gate> has no \"y\" attribute", "<gate> nemá atribut \"y\""},
    {"<gate> has no \"type\" attribute", "<gate> nemá atribut \"type\""},
    {"gate y {1} is not a whole number", "y hradla {1} není celé číslo"},
    {"gate y {1} has the same value as the gate at {2}",
     "y hradla {1} má stejnou hodnotu jako hradlo na {2}"},
    {"net {1} is read but nothing drives it", "síť {1} se čte, ale nic ji nebudí"},
    {"net {1} is already driven at {2}", "síť {1} už je buzena na {2}"},
    {"network input {1} is read by nothing", "vstup sítě {1} nic nečte"},
    {"net {1} is read by nothing and is no network output",
     "síť {1} nic nečte a není výstupem sítě"},
    {"gates form a loop: {1}", "hradla tvoří smyčku: {1}"},
    {"<{1}> is skipped: names are matched exactly",
     "<{1}> se přeskakuje: názvy se porovnávají přesně"},
    {"{1} has an empty \"id\"", "{1} má prázdné \"id\""},
};
static_assert(std::size(wordings) == static_cast<std::size_t>(Code::EmptyId) + 1);

std::string_view wordingOf(Code code, ProblemLanguage language) {
    const Wording &wording = wordings[static_cast<std::size_t>(code)];
    return language == ProblemLanguage::Czech ? wording.czech : wording.english;
}

/// `pattern` with {1} and {2} replaced by `first` and `second`.
std::string filled(std::string_view pattern, std::string_view first, std::string_view second) {
    std::string text;
    text.reserve(pattern.size() + first.size() + second.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            text += pattern[i + 1] == '1' ? first : second;
            i += 2;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

/// Finds the problems. Elements are known by their ordinal, their position among the kept
/// elements (root children and pins) in document order; a problem is noted as a few numbers and
/// written out only when reported.
class Checker {
public:
    Checker(const Document &document, ProblemLanguage language)
        : document_(document), nets_(document.childCount(document.root())), language_(language) {}

    void run(const std::function<void(const Problem &)> &report) {
        readElements();
        reportNets();
        reportLoops();
        reportSameY();
        const auto &skipped = document_.skippedElements();
        for (std::uint32_t i = 0; i < skipped.size(); ++i)
            found_.push_back({i, 0, Code::IgnoredElement});
        // Skipped elements sort before the kept element that follows them.
        const auto key = [&](const Found &found) {
            return found.code == Code::IgnoredElement
                       ? 2 * std::uint64_t{skipped[found.subject].keptBefore}
                       : 2 * std::uint64_t{found.subject} + 1;
        };
        std::stable_sort(found_.begin(), found_.end(), [&](const Found &a, const Found &b) {
            return std::pair(key(a), a.code) < std::pair(key(b), b.code);
        });
        for (const Found &found : found_)
            report(problemOf(found));
    }

private:
    struct Found {
        std::uint32_t subject; ///< the ordinal, or for IgnoredElement the skipped element
        std::uint32_t other;   ///< another element's ordinal, or the loop's text
        Code code;
    };

    void note(std::uint32_t ordinal, Code code, std::uint32_t other = 0) {
        found_.push_back({ordinal, other, code});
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
        const auto problem = [&](std::string_view code, Severity severity, std::string_view first,
                                 std::string_view second = {}) {
            return Problem{placeOf(found.subject), severity,
                           filled(wordingOf(found.code, language_), first, second), code};
        };
        switch (found.code) {
        case Code::MissingId:
            return problem(problemCode::missingAttribute, Severity::Error,
                           elementName(nodeOf(found.subject)));
        case Code::MissingY:
        case Code::MissingType:
            return problem(problemCode::missingAttribute, Severity::Error, {});
        case Code::BadY:
            return problem(problemCode::badY, Severity::Error, quoted(yOf(found.subject)));
        case Code::SameY:
            return problem(problemCode::sameY, Severity::Warning, quoted(yOf(found.subject)),
                           placeText(placeOf(found.other)));
        case Code::UndrivenNet:
            return problem(problemCode::undrivenNet, Severity::Error, quoted(idOf(found.subject)));
        case Code::MultipleDrivers:
            return problem(problemCode::multipleDrivers, Severity::Error,
                           quoted(idOf(found.subject)), placeText(placeOf(found.other)));
        case Code::UnusedInput:
            return problem(problemCode::unusedInput, Severity::Warning,
                           quoted(idOf(found.subject)));
        case Code::UnreadOutput:
            return problem(problemCode::unreadOutput, Severity::Warning,
                           quoted(idOf(found.subject)));
        case Code::CombinationalLoop:
            return problem(problemCode::combinationalLoop, Severity::Error, loops_[found.other]);
        case Code::IgnoredElement: {
            const auto &skipped = document_.skippedElements()[found.subject];
            return {skipped.place, Severity::Warning,
                    filled(wordingOf(found.code, language_), escapedId(skipped.name, true), {}),
                    problemCode::ignoredElement};
        }
        case Code::EmptyId:
            return problem(problemCode::emptyId, Severity::Warning,
                           elementName(nodeOf(found.subject)));
        }
        return {};
    }

    /// The net an element's `id` names, after noting an absent or empty one.
    std::uint32_t netOf(Node node, std::uint32_t ordinal) {
        const std::uint32_t net = nets_.netOf(document_, node);
        if (net != noNet) {
            if (net == facts_.size())
                facts_.push_back({});
            return net;
        }
        const auto id = document_.attribute(node, vocabulary::id);
        note(ordinal, id ? Code::EmptyId : Code::MissingId);
        return noNet;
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
        // Gates mostly have one output pin; the other pins are inputs.
        const std::size_t gates = document_.gateCount();
        std::size_t pins = 0;
        for (std::size_t i = count; i-- > 0 && pins == 0;)
            if (const Node child = document_.child(root, i); document_.childCount(child) > 0)
                pins = document_.child(child, document_.childCount(child) - 1).index + 1;
        childOrdinals_.reserve(count);
        gateOrdinals_.reserve(gates);
        gateFirstPin_.reserve(gates + 1);
        pinNets_.reserve(pins);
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
            gateFirstPin_.push_back(static_cast<std::uint32_t>(pinNets_.size()));
            const auto y = document_.attribute(child, vocabulary::y);
            if (!y)
                note(childOrdinal, Code::MissingY);
            if (!document_.attribute(child, vocabulary::type))
                note(childOrdinal, Code::MissingType);
            if (y && ysAreNumbers(document_.gateCount()) && !tryStrToInt(*y))
                note(childOrdinal, Code::BadY);
            for (std::size_t p = 0, pins = document_.childCount(child); p < pins; ++p) {
                const Node pin = document_.child(child, p);
                const std::uint32_t pinOrdinal = ordinal++;
                const std::uint32_t net = netOf(pin, pinOrdinal);
                if (pin.kind == Kind::InputPin) {
                    reads(net, pinOrdinal);
                    pinNets_.push_back(net == noNet ? noNet : net | readBit);
                } else {
                    drives(net, pinOrdinal);
                    pinNets_.push_back(net);
                }
            }
        }
        gateFirstPin_.push_back(static_cast<std::uint32_t>(pinNets_.size()));
        nets_.stopNumbering();
    }

    /// After the loops, when their memory is given back: gates whose `y` has an earlier gate's
    /// value.
    void reportSameY() {
        if (!ysAreNumbers(document_.gateCount()))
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
        std::sort(yValues.begin(), yValues.end()); // by value, then in document order
        for (std::size_t first = 0, i = 1; i < yValues.size(); ++i) {
            if (yValues[i].first != yValues[first].first)
                first = i;
            else
                note(gateOrdinals_[yValues[i].second], Code::SameY,
                     gateOrdinals_[yValues[first].second]);
        }
    }

    void reportNets() {
        for (const NetFacts &facts : facts_) {
            if (facts.firstReader != none && facts.firstDriver == none)
                note(facts.firstReader, Code::UndrivenNet);
        }
        for (const auto &[ordinal, net] : networkInputs_)
            if (facts_[net].firstReader == none)
                note(ordinal, Code::UnusedInput);
        // Once per net, at its first gate output pin; a reported net is marked as if read.
        for (std::uint32_t gate = 0; gate + 1 < gateFirstPin_.size(); ++gate)
            for (std::uint32_t pin = gateFirstPin_[gate]; pin < gateFirstPin_[gate + 1]; ++pin) {
                const std::uint32_t net = pinNets_[pin];
                if (net != noNet && (net & readBit) == 0 && facts_[net].firstReader == none) {
                    note(gateOrdinals_[gate] + 1 + (pin - gateFirstPin_[gate]), Code::UnreadOutput);
                    facts_[net].firstReader = 0;
                }
            }
        std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(networkInputs_);
        std::deque<NetFacts>().swap(facts_);
    }

    // Loops: a graph of gates and nets, a net leading to the gates that drive it through an
    // output pin and a gate to the nets its input pins read (the way signals flow, backwards,
    // which needs no list of each net's readers). Each strongly connected set of more than one
    // node holds a loop. Nodes 0 … gates − 1 are the gates, the nets follow.

    /// The gates driving each net through an output pin, in document order.
    void collectDriverGates() {
        const std::size_t netCount = nets_.count();
        // Counted into the slot after each net's, so that after placing, each net's slot holds
        // where its list starts.
        driverStart_.assign(netCount + 2, 0);
        for (std::uint32_t net : pinNets_)
            if (net != noNet && (net & readBit) == 0)
                ++driverStart_[net + 2];
        for (std::size_t net = 2; net < netCount + 2; ++net)
            driverStart_[net] += driverStart_[net - 1];
        driverGates_.resize(driverStart_[netCount + 1]);
        for (std::uint32_t gate = 0; gate + 1 < gateFirstPin_.size(); ++gate)
            for (std::uint32_t pin = gateFirstPin_[gate]; pin < gateFirstPin_[gate + 1]; ++pin)
                if (const std::uint32_t net = pinNets_[pin]; net != noNet && (net & readBit) == 0)
                    driverGates_[driverStart_[net + 1]++] = gate;
        driverStart_.pop_back();
    }

    /// The successor at `position` of `node`, or none; moves `position` past it.
    std::uint32_t nextSuccessor(std::uint32_t node, std::uint32_t &position) const {
        const auto gates = static_cast<std::uint32_t>(gateOrdinals_.size());
        if (node >= gates) {
            const std::uint32_t net = node - gates, at = driverStart_[net] + position;
            if (at >= driverStart_[net + 1])
                return none;
            ++position;
            return driverGates_[at];
        }
        for (std::uint32_t at = gateFirstPin_[node] + position; at < gateFirstPin_[node + 1];
             ++at) {
            ++position;
            const std::uint32_t net = pinNets_[at];
            if (net != noNet && (net & readBit) != 0)
                return gates + (net & ~readBit);
        }
        return none;
    }

    /// Strongly connected sets by Pearce's variant of Tarjan's algorithm, with an explicit stack
    /// and one number per node. Afterwards `set[node]` names each node's set (none for nodes no
    /// gate reaches) and `cyclic[set]` tells whether it holds a loop.
    void findComponents(std::vector<std::uint32_t> &set, std::vector<bool> &cyclic) const {
        const auto gates = static_cast<std::uint32_t>(gateOrdinals_.size());
        const auto nodes = static_cast<std::uint32_t>(gates + nets_.count());
        // While a node is open its number is its visiting order, from 1; a finished node's is
        // its set's, counted down from nodes − 1, above every visiting number still in use.
        std::vector<std::uint32_t> &number = set;
        number.assign(nodes, 0);
        cyclic.assign(nodes, false);
        std::vector<std::uint32_t> stack;
        struct Frame {
            std::uint32_t node, position;
            bool root;
        };
        std::vector<Frame> frames;
        std::uint32_t nextNumber = 1, nextSet = nodes - 1;
        const auto enter = [&](std::uint32_t node) {
            number[node] = nextNumber++;
            frames.push_back({node, 0, true});
        };
        for (std::uint32_t start = 0; start < gates; ++start) {
            if (number[start] != 0)
                continue;
            enter(start);
            while (!frames.empty()) {
                Frame &frame = frames.back();
                const std::uint32_t node = frame.node;
                const std::uint32_t next = nextSuccessor(node, frame.position);
                if (next != none) {
                    if (number[next] == 0) {
                        enter(next); // `frame` is not used after this
                    } else if (number[next] < number[node]) {
                        number[node] = number[next];
                        frame.root = false;
                    }
                    continue;
                }
                const bool root = frame.root;
                frames.pop_back();
                if (!frames.empty() && number[node] < number[frames.back().node]) {
                    number[frames.back().node] = number[node];
                    frames.back().root = false;
                }
                if (!root) {
                    stack.push_back(node);
                    continue;
                }
                const std::uint32_t visited = number[node];
                --nextNumber;
                bool members = false;
                while (!stack.empty() && visited <= number[stack.back()]) {
                    number[stack.back()] = nextSet;
                    stack.pop_back();
                    --nextNumber;
                    members = true;
                }
                number[node] = nextSet;
                cyclic[nextSet] = members;
                --nextSet;
            }
        }
        for (std::uint32_t &n : number)
            if (n == 0)
                n = none;
    }

    void reportLoops() {
        collectDriverGates();
        std::vector<std::uint32_t> set;
        std::vector<bool> cyclic;
        findComponents(set, cyclic);
        std::vector<bool> visited(set.size(), false);
        std::vector<std::uint32_t> queue;
        for (std::uint32_t gate = 0; gate < gateOrdinals_.size(); ++gate) {
            if (visited[gate]) // in a set already searched, its number overwritten
                continue;
            const std::uint32_t id = set[gate];
            if (id == none || !cyclic[id])
                continue;
            cyclic[id] = false; // one report per set, at its first gate
            loops_.push_back(shortestCycle(gate, set, visited, queue));
            note(gateOrdinals_[gate], Code::CombinationalLoop,
                 static_cast<std::uint32_t>(loops_.size() - 1));
        }
    }

    /// Breadth first from `gate` within its set, against the signals' flow, successors in
    /// document order: the first way back to `gate` is a shortest loop through it. Its nets in
    /// the signals' order from the one `gate` drives, joined by " -> ", the first again at the end.
    /// A visited node's set number is no longer needed (each set is searched once), so it keeps
    /// the node it was reached from instead.
    std::string shortestCycle(std::uint32_t gate, std::vector<std::uint32_t> &set,
                              std::vector<bool> &visited, std::vector<std::uint32_t> &queue) const {
        const std::uint32_t id = set[gate];
        queue.assign(1, gate);
        visited[gate] = true;
        std::uint32_t last = none;
        for (std::size_t head = 0; head < queue.size() && last == none; ++head) {
            const std::uint32_t node = queue[head];
            std::uint32_t position = 0;
            for (std::uint32_t next; (next = nextSuccessor(node, position)) != none;) {
                if (next == gate) {
                    last = node;
                    break;
                }
                if (visited[next] || set[next] != id)
                    continue;
                visited[next] = true;
                set[next] = node;
                queue.push_back(next);
            }
        }
        const auto gates = static_cast<std::uint32_t>(gateOrdinals_.size());
        std::vector<std::string_view> ids; // from the net `gate` drives, with the flow
        for (std::uint32_t node = last; node != gate && node != none; node = set[node])
            if (node >= gates)
                ids.push_back(nets_.id(node - gates));
        std::string text;
        for (std::string_view id : ids)
            text += escapedId(id, true) + " -> ";
        if (!ids.empty())
            text += escapedId(ids.front(), true);
        return text;
    }

    const Document &document_;
    NetNumbers nets_;
    ProblemLanguage language_;
    std::deque<Found> found_;                  ///< grows without copying; sorted once
    std::vector<std::string> loops_;           ///< the text of each loop found
    std::vector<std::uint32_t> childOrdinals_; ///< of each root child
    std::vector<std::uint32_t> gateOrdinals_;  ///< of each gate
    struct NetFacts {
        std::uint32_t firstDriver = none, firstReader = none; ///< ordinals
    };
    std::deque<NetFacts> facts_; ///< per net; a deque grows without copying
    /// The net of every pin, readBit set for input pins; gate g's pins are
    /// pinNets_[gateFirstPin_[g], gateFirstPin_[g + 1]).
    std::vector<std::uint32_t> pinNets_, gateFirstPin_;
    std::vector<std::uint32_t> driverStart_, driverGates_; ///< per net, the gates driving it
    std::vector<std::pair<std::uint32_t, std::uint32_t>> networkInputs_; ///< ordinal and net
};

} // namespace

void checkNetwork(const Document &document, const std::function<void(const Problem &)> &report,
                  ProblemLanguage language) {
    Checker(document, language).run(report);
}

std::string problemLine(const Problem &problem) {
    std::string line = placeText(problem.place);
    line += problem.severity == Severity::Error ? ": error: " : ": warning: ";
    line += problem.text;
    line += " [";
    line += problem.code;
    line += ']';
    return line;
}

std::vector<Problem> checkNetwork(const Document &document) {
    std::vector<Problem> problems;
    checkNetwork(document, [&](const Problem &problem) { problems.push_back(problem); });
    return problems;
}

} // namespace quendral

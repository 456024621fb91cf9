#include <quendral/map/Listing.h>

#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>
#include <quendral/map/StrToInt.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

namespace quendral {

std::string_view LineFormatter::join(std::string_view head, std::string_view separator,
                                     std::string_view tail) {
    line_.assign(head);
    line_ += separator;
    line_ += tail;
    return line_;
}

std::string_view LineFormatter::networkInput(std::string_view id) {
    return join(vocabulary::input, ";  id: ", id);
}

std::string_view LineFormatter::gateHeader(std::size_t number, std::string_view type) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    line_.assign(digits, end);
    line_ += ". ";
    line_ += vocabulary::gate;
    line_ += ";  typ: ";
    line_ += type;
    return line_;
}

std::string_view LineFormatter::inputPin(std::string_view id) {
    return join("          I:", {}, id);
}

std::string_view LineFormatter::outputPin(std::string_view id) {
    return join("          O:", {}, id);
}

std::string_view LineFormatter::networkOutput(std::string_view id) {
    return join(vocabulary::output, ";  id: ", id);
}

namespace {

using Node = Document::Node;

/// An attribute the map prints or sorts by; its absence ends the listing.
std::string_view required(std::optional<std::string_view> value) {
    if (!value)
        throw EVariantError("Invalid variant type conversion");
    return *value;
}

/// Puts gates of one run of equal `y` values into listing order: gates with identical `y` texts
/// together, each group where its first gate stands, document order within a group. The run
/// arrives in document order.
template <typename TextOf> void groupIdenticalTexts(std::span<std::uint32_t> run, TextOf ys) {
    std::vector<std::uint32_t> byText(run.begin(), run.end());
    std::stable_sort(byText.begin(), byText.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return ys(a) < ys(b); });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> leaderAndGate;
    leaderAndGate.reserve(byText.size());
    std::uint32_t leader = byText.front();
    for (std::uint32_t gate : byText) {
        if (ys(gate) != ys(leader))
            leader = gate;
        leaderAndGate.emplace_back(leader, gate);
    }
    std::sort(leaderAndGate.begin(), leaderAndGate.end());
    std::transform(leaderAndGate.begin(), leaderAndGate.end(), run.begin(),
                   [](const auto &entry) { return entry.second; });
}

class Listing {
public:
    Listing(const Document &document, LineSink &sink) : document_(document), sink_(sink) {}

    void run() {
        listInputsAndCollectGates();
        const auto order = gateOrder();
        for (std::size_t position = 0; position < order.size(); ++position) {
            fetchAhead(order, position);
            listGate(gateNode(order[position]), position + 1);
        }
        listOutputs();
    }

private:
    void append(std::string_view line) { sink_.appendLine(line); }

    void listInputsAndCollectGates() {
        const Node root = document_.root();
        const std::size_t count = document_.childCount(root);
        for (std::size_t i = 0; i < count; ++i) {
            const Node child = document_.child(root, i);
            const auto name = document_.name(child);
            if (name == vocabulary::input) {
                append(format_.networkInput(required(document_.attribute(child, vocabulary::id))));
                append({});
            } else if (name == vocabulary::gate) {
                required(document_.attribute(child, vocabulary::y));
                gates_.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }

    std::vector<std::uint32_t> gateOrder() const { return gateListingOrder(document_, gates_); }

    /// Gates are listed in sorted order, which jumps around a large document: ask for the
    /// memory of the gates a little ahead so that it has arrived by the time they are listed.
    void fetchAhead(const std::vector<std::uint32_t> &order, std::size_t position) const {
        constexpr std::size_t distance = 8;
        if (position + 2 * distance < order.size())
            document_.prefetchChild(gates_[order[position + 2 * distance]]);
        if (position + distance < order.size())
            document_.prefetchContents(gateNode(order[position + distance]));
    }

    void listGate(Node gate, std::size_t number) {
        append(format_.gateHeader(number, required(document_.attribute(gate, vocabulary::type))));
        const std::size_t count = document_.childCount(gate);
        for (std::size_t i = 0; i < count; ++i) {
            const Node pin = document_.child(gate, i);
            const auto name = document_.name(pin);
            if (name == vocabulary::input)
                append(format_.inputPin(required(document_.attribute(pin, vocabulary::id))));
            else if (name == vocabulary::output)
                append(format_.outputPin(required(document_.attribute(pin, vocabulary::id))));
        }
        append({});
    }

    void listOutputs() {
        const Node root = document_.root();
        const std::size_t count = document_.childCount(root);
        for (std::size_t i = 0; i < count; ++i) {
            const Node child = document_.child(root, i);
            if (document_.name(child) == vocabulary::output) {
                append(format_.networkOutput(required(document_.attribute(child, vocabulary::id))));
                append({});
            }
        }
    }

    Node gateNode(std::uint32_t gate) const {
        return document_.child(document_.root(), gates_[gate]);
    }
    std::string_view y(std::uint32_t gate) const {
        return *document_.attribute(gateNode(gate),
                                    vocabulary::y); // present: checked while collecting
    }

    const Document &document_;
    LineSink &sink_;
    LineFormatter format_;
    std::vector<std::uint32_t> gates_; ///< positions of the gates among the root's children
};

} // namespace

void listNetwork(const Document &document, LineSink &sink) {
    Listing(document, sink).run();
}

std::vector<std::uint32_t> gateListingOrder(const Document &document,
                                            std::span<const std::uint32_t> gates) {
    std::vector<std::uint32_t> order(gates.size());
    std::iota(order.begin(), order.end(), 0u);
    if (!ysAreNumbers(gates.size()))
        return order;
    const auto y = [&](std::uint32_t gate) {
        // present: checked while collecting
        return *document.attribute(document.child(document.root(), gates[gate]), vocabulary::y);
    };
    std::vector<std::int32_t> values;
    values.reserve(gates.size());
    for (std::uint32_t gate = 0; gate < gates.size(); ++gate)
        values.push_back(StrToInt(y(gate))); // the first text that is no number, in document order
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
    for (auto runStart = order.begin(); runStart != order.end();) {
        const auto runEnd = std::find_if(runStart, order.end(), [&](std::uint32_t gate) {
            return values[gate] != values[*runStart];
        });
        if (runEnd - runStart > 1)
            groupIdenticalTexts({runStart, runEnd}, y);
        runStart = runEnd;
    }
    return order;
}

std::vector<std::uint32_t> gateNumbers(const Document &document) {
    // The same checks in the same steps as the listing: inputs' ids and gates' `y` first, then
    // the conversion, then everything listed after it (all of which fail with one message).
    const Node root = document.root();
    const std::size_t count = document.childCount(root);
    std::vector<std::uint32_t> gates;
    for (std::size_t i = 0; i < count; ++i) {
        const Node child = document.child(root, i);
        if (child.kind == Document::Kind::Input)
            required(document.attribute(child, vocabulary::id));
        else if (child.kind == Document::Kind::Gate) {
            required(document.attribute(child, vocabulary::y));
            gates.push_back(static_cast<std::uint32_t>(i));
        }
    }
    const auto order = gateListingOrder(document, gates);
    for (std::size_t i = 0; i < count; ++i) {
        const Node child = document.child(root, i);
        if (child.kind == Document::Kind::Output)
            required(document.attribute(child, vocabulary::id));
        else if (child.kind == Document::Kind::Gate) {
            required(document.attribute(child, vocabulary::type));
            for (std::size_t p = 0, pins = document.childCount(child); p < pins; ++p)
                required(document.attribute(document.child(child, p), vocabulary::id));
        }
    }
    std::vector<std::uint32_t> numbers(gates.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        numbers[order[position]] = static_cast<std::uint32_t>(position + 1);
    return numbers;
}

} // namespace quendral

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

/// Walks the network as the map lists it, writing each line to a sink; without a sink it makes
/// no line but reads, checks and fails exactly as the listing does, which numbers the gates.
class Listing {
public:
    Listing(const Document &document, LineSink *sink) : document_(document), sink_(sink) {}

    void run() {
        listInputsAndCollectGates();
        order_ = gateListingOrder(document_, gates_);
        if (sink_ != nullptr) {
            for (std::size_t position = 0; position < order_.size(); ++position) {
                fetchAhead(position);
                listGate(gateNode(order_[position]), position + 1);
            }
        } else {
            // Without lines it does not show which gate fails first (an absent attribute fails
            // alike in each), so the gates are read in document order, the order of memory.
            for (std::uint32_t gate = 0; gate < gates_.size(); ++gate)
                listGate(gateNode(gate), 0);
        }
        listOutputs();
    }

    /// After run(): the number each gate is listed under, for the gates in document order.
    std::vector<std::uint32_t> gateNumbers() const {
        std::vector<std::uint32_t> numbers(order_.size());
        for (std::size_t position = 0; position < order_.size(); ++position)
            numbers[order_[position]] = static_cast<std::uint32_t>(position + 1);
        return numbers;
    }

private:
    /// Writes the line `make` makes; without a sink nothing is made.
    template <typename Make> void write(Make &&make) {
        if (sink_ != nullptr)
            sink_->appendLine(make());
    }
    void writeBlankLine() {
        write([] { return std::string_view{}; });
    }

    void listInputsAndCollectGates() {
        const Node root = document_.root();
        const std::size_t count = document_.childCount(root);
        for (std::size_t i = 0; i < count; ++i) {
            const Node child = document_.child(root, i);
            const auto name = document_.name(child);
            if (name == vocabulary::input) {
                const auto id = required(document_.attribute(child, vocabulary::id));
                write([&] { return format_.networkInput(id); });
                writeBlankLine();
            } else if (name == vocabulary::gate) {
                required(document_.attribute(child, vocabulary::y));
                gates_.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }

    /// Gates are listed in sorted order, which jumps around a large document: ask for the
    /// memory of the gates a little ahead so that it has arrived by the time they are listed.
    void fetchAhead(std::size_t position) const {
        constexpr std::size_t distance = 8;
        if (position + 2 * distance < order_.size())
            document_.prefetchChild(gates_[order_[position + 2 * distance]]);
        if (position + distance < order_.size())
            document_.prefetchContents(gateNode(order_[position + distance]));
    }

    void listGate(Node gate, std::size_t number) {
        const auto type = required(document_.attribute(gate, vocabulary::type));
        write([&] { return format_.gateHeader(number, type); });
        const std::size_t count = document_.childCount(gate);
        for (std::size_t i = 0; i < count; ++i) {
            const Node pin = document_.child(gate, i);
            const auto name = document_.name(pin);
            if (name == vocabulary::input) {
                const auto id = required(document_.attribute(pin, vocabulary::id));
                write([&] { return format_.inputPin(id); });
            } else if (name == vocabulary::output) {
                const auto id = required(document_.attribute(pin, vocabulary::id));
                write([&] { return format_.outputPin(id); });
            }
        }
        writeBlankLine();
    }

    void listOutputs() {
        const Node root = document_.root();
        const std::size_t count = document_.childCount(root);
        for (std::size_t i = 0; i < count; ++i) {
            const Node child = document_.child(root, i);
            if (document_.name(child) == vocabulary::output) {
                const auto id = required(document_.attribute(child, vocabulary::id));
                write([&] { return format_.networkOutput(id); });
                writeBlankLine();
            }
        }
    }

    Node gateNode(std::uint32_t gate) const {
        return document_.child(document_.root(), gates_[gate]);
    }

    const Document &document_;
    LineSink *sink_;
    LineFormatter format_;
    std::vector<std::uint32_t> gates_; ///< positions of the gates among the root's children
    std::vector<std::uint32_t> order_; ///< indices into gates_ in listing order
};

} // namespace

void listNetwork(const Document &document, LineSink &sink) {
    Listing(document, &sink).run();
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
    Listing listing(document, nullptr);
    listing.run();
    return listing.gateNumbers();
}

} // namespace quendral

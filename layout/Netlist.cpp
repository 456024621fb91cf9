/*
 * Turns a Document into flat index arrays that tell which pins a gate has, which nets they touch
 * and which terminals drive or read a net. NetlistBuilder::build first counts the pins, then fills
 * the arrays in document order, and last sorts the connected terminals by net, once the number of
 * nets is final. Lookups afterwards read these arrays through the offsets build leaves behind.
 * Only the table behind terminalRange is made on first use, which also shapes how a Netlist is
 * moved.
 */
#include <quendral/layout/Netlist.h>

#include <quendral/map/Listing.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <unordered_map>

namespace quendral::layout {

namespace {

/// `type` in upper case, with a Yosys internal name `$_AND_` taken as `AND`.
std::string plainTypeName(std::string_view type) {
    // The length test keeps out `$_`, for which size() - 3 would wrap round. For `$_AND_`, six
    // characters, substr(2, 3) gives `AND`.
    if (type.size() > 3 && type.starts_with("$_") && type.ends_with("_"))
        type = type.substr(2, type.size() - 3);
    std::string upper(type);
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

Symbol symbolOf(std::string_view type) noexcept {
    static constexpr std::array<std::pair<std::string_view, Symbol>, 10> names{{
        {"AND", Symbol::And},
        {"OR", Symbol::Or},
        {"NAND", Symbol::Nand},
        {"NOR", Symbol::Nor},
        {"XOR", Symbol::Xor},
        {"XNOR", Symbol::Xnor},
        {"NOT", Symbol::Not},
        {"INV", Symbol::Not},
        {"BUF", Symbol::Buf},
        {"BUFF", Symbol::Buf}, // as ISCAS netlists spell it
    }};
    // The longest spelling that can match has seven characters, such as `$_NAND_`. The copy made
    // below thus fits the small-string buffer of the usual libraries, which matters in a noexcept
    // function: a failed allocation would terminate.
    if (type.size() > 8)
        return Symbol::Box;
    const std::string plain = plainTypeName(type);
    for (const auto &[name, symbol] : names)
        if (plain == name)
            return symbol;
    return Symbol::Box;
}

class NetlistBuilder {
public:
    static Netlist build(const Document &document);
};

Netlist NetlistBuilder::build(const Document &document) {
    Netlist net;
    const auto numbers = gateNumbers(document); // fails as the map does
    const Document::Node root = document.root();
    const std::size_t children = document.childCount(root);
    net.numbers_ = NetNumbers(children);
    net.gateNumber_ = numbers;
    net.gateOfNumber_.assign(numbers.size(), none);
    // The inverse of gateNumber_, whose numbers start at 1: numbers {2, 1, 3} give gateOfNumber_
    // {1, 0, 2}.
    for (std::uint32_t gate = 0; gate < numbers.size(); ++gate)
        net.gateOfNumber_[numbers[gate] - 1] = gate;

    std::unordered_map<std::string_view, std::uint32_t> typeIndex;
    std::size_t pinTotal = 0; // counted first: a growing list would briefly need twice its size
    for (std::size_t i = 0; i < children; ++i)
        if (const Document::Node child = document.child(root, i);
            child.kind == Document::Kind::Gate)
            pinTotal += document.childCount(child);
    net.pins_.reserve(pinTotal);
    net.gateType_.reserve(numbers.size());
    net.pinBegin_.reserve(numbers.size() + 1);
    net.gateInputs_.reserve(numbers.size());
    for (std::size_t i = 0; i < children; ++i) {
        const Document::Node child = document.child(root, i);
        switch (child.kind) {
        case Document::Kind::Input:
            net.inputNet_.push_back(net.numbers_.netOf(document, child));
            break;
        case Document::Kind::Output:
            net.outputNet_.push_back(net.numbers_.netOf(document, child));
            break;
        case Document::Kind::Gate: {
            const std::string_view type = document.attribute(child, vocabulary::type).value_or("");
            // The index offered is the position a new type will take, so types_ may grow only
            // after this call. Spellings stay apart: `and` and `AND` become two types with the
            // same symbol.
            const auto [at, added] =
                typeIndex.try_emplace(type, static_cast<std::uint32_t>(net.types_.size()));
            if (added) {
                net.types_.push_back(type);
                net.typeSymbol_.push_back(symbolOf(type));
            }
            const auto gate = static_cast<std::uint32_t>(net.gateType_.size());
            net.gateType_.push_back(at->second);
            const auto first = static_cast<Terminal>(net.pins_.size());
            net.pinBegin_.push_back(first);
            std::uint32_t inputs = 0, outputs = 0;
            bool mixed = false;
            for (std::size_t p = 0, pins = document.childCount(child); p < pins; ++p) {
                const Document::Node pin = document.child(child, p);
                const bool drives = pin.kind == Document::Kind::OutputPin;
                net.pins_.push_back(
                    {net.numbers_.netOf(document, pin), gate | (drives ? Netlist::drivesBit : 0)});
                // An input after an output makes the gate mixed. While inputs come first, a pin's
                // rank follows from its position and the input count alone, and no ranks need
                // storing.
                mixed = mixed || (!drives && outputs > 0);
                (drives ? outputs : inputs) += 1;
            }
            net.gateInputs_.push_back(inputs | (mixed ? Netlist::mixedBit : 0));
            if (mixed) { // each pin's rank among the pins of its direction, kept apart
                net.mixedGates_.emplace_back(first,
                                             static_cast<std::uint32_t>(net.mixedRanks_.size()));
                inputs = outputs = 0;
                // Pins in, out, in, out get the ranks 0, 0, 1, 1. The counters could restart
                // because gateInputs_ already has the input total.
                for (Terminal t = first; t < net.pins_.size(); ++t)
                    net.mixedRanks_.push_back(net.drives(t) ? outputs++ : inputs++);
            }
            break;
        }
        default:
            break;
        }
    }
    net.pinBegin_.push_back(static_cast<Terminal>(net.pins_.size()));
    net.numbers_.stopNumbering();

    // Each net's terminals, drivers first, by counting.
    const std::size_t nets = net.numbers_.count();
    const std::size_t terminals = net.terminalCount();
    std::vector<std::uint32_t> driverCount(nets + 1, 0), readerCount(nets + 1, 0);
    for (Terminal t = 0; t < terminals; ++t) {
        const std::uint32_t n = net.netOf(t);
        if (n != none)
            ++(net.drives(t) ? driverCount : readerCount)[n];
    }
    net.netBegin_.assign(nets + 1, 0);
    net.netReaders_.assign(nets, 0);
    std::uint32_t at = 0;
    // Net n's drivers start at netBegin_[n], its readers at netReaders_[n], and both end by
    // netBegin_[n + 1]. With one driver and two readers on net 0 and one of each on net 1,
    // netBegin_ becomes {0, 3, 5} and netReaders_ {1, 4}.
    for (std::size_t n = 0; n < nets; ++n) {
        net.netBegin_[n] = at;
        net.netReaders_[n] = at + driverCount[n];
        at += driverCount[n] + readerCount[n];
    }
    net.netBegin_[nets] = at;
    net.netTerminals_.resize(at);
    std::vector<std::uint32_t> fill(net.netBegin_.begin(), net.netBegin_.end() - 1);
    std::vector<std::uint32_t> &readerFill = driverCount; // reused as the readers' fill points
    for (std::size_t n = 0; n < nets; ++n)
        readerFill[n] = net.netReaders_[n];
    // Rising terminal numbers leave the drivers and the readers of a net each in ascending order.
    // Unconnected terminals are skipped as in the count, since `none` is no index.
    for (Terminal t = 0; t < terminals; ++t) {
        const std::uint32_t n = net.netOf(t);
        if (n != none)
            net.netTerminals_[net.drives(t) ? fill[n]++ : readerFill[n]++] = t;
    }

    for (auto *v : {&net.gateNumber_, &net.gateOfNumber_, &net.gateType_, &net.pinBegin_,
                    &net.gateInputs_, &net.mixedRanks_, &net.inputNet_, &net.outputNet_,
                    &net.netBegin_, &net.netReaders_, &net.netTerminals_})
        v->shrink_to_fit();
    net.mixedGates_.shrink_to_fit();
    return net;
}

Netlist Netlist::fromDocument(const Document &document) {
    return NetlistBuilder::build(document);
}

// Number 0 and numbers past the last gate give `none`.
std::uint32_t Netlist::gateNumbered(std::uint32_t number) const noexcept {
    return number >= 1 && number <= gateOfNumber_.size() ? gateOfNumber_[number - 1] : none;
}

// Only for pins of a mixed gate: the search steps back to the last mixed gate that starts at or
// before `pin`, and there must be one. With mixedGates_ {(4, 0), (12, 3)}, pin 13 finds (12, 3)
// and reads mixedRanks_[4]. The list is sorted because build appends gates in pin order.
std::uint32_t Netlist::mixedRank(Terminal pin) const noexcept {
    const auto gate = std::upper_bound(mixedGates_.begin(), mixedGates_.end(), pin,
                                       [](Terminal t, const auto &g) { return t < g.first; }) -
                      1;
    return mixedRanks_[gate->second + (pin - gate->first)];
}

std::string_view Netlist::gateType(std::uint32_t gate) const noexcept {
    return types_[gateType_[gate]];
}

std::uint32_t Netlist::netNamed(std::string_view id) const noexcept {
    for (std::uint32_t net = 0; net < netCount(); ++net)
        if (netId(net) == id)
            return net;
    return none;
}

// Entry t of the table is t itself, so a span over it yields consecutive terminals. call_once lets
// several threads ask at once, and the table is not resized afterwards, so earlier spans stay
// valid. Needs first <= end <= terminalCount().
std::span<const Terminal> Netlist::terminalRange(Terminal first, Terminal end) const {
    std::call_once(terminalNumbersMade_, [&] {
        terminalNumbers_.resize(terminalCount());
        for (Terminal t = 0; t < terminalNumbers_.size(); ++t)
            terminalNumbers_[t] = t;
    });
    return {terminalNumbers_.data() + first, terminalNumbers_.data() + end};
}

// terminalNumbers_ stays behind with its once_flag, which cannot be moved; the new object makes
// its own table on first use.
Netlist::Netlist(Netlist &&other) noexcept
    : numbers_(std::move(other.numbers_)), gateNumber_(std::move(other.gateNumber_)),
      gateOfNumber_(std::move(other.gateOfNumber_)), gateType_(std::move(other.gateType_)),
      types_(std::move(other.types_)), typeSymbol_(std::move(other.typeSymbol_)),
      pinBegin_(std::move(other.pinBegin_)), gateInputs_(std::move(other.gateInputs_)),
      pins_(std::move(other.pins_)), mixedGates_(std::move(other.mixedGates_)),
      mixedRanks_(std::move(other.mixedRanks_)), inputNet_(std::move(other.inputNet_)),
      outputNet_(std::move(other.outputNet_)), netBegin_(std::move(other.netBegin_)),
      netReaders_(std::move(other.netReaders_)), netTerminals_(std::move(other.netTerminals_)) {}

Netlist &Netlist::operator=(Netlist &&other) noexcept {
    if (this != &other) {
        // Building anew in place gives a fresh once_flag, which cannot be assigned. Without the
        // self test the source would be destroyed before it is read, and the constructor must stay
        // noexcept, as a throw here would leave no live object.
        this->~Netlist();
        new (this) Netlist(std::move(other));
    }
    return *this;
}

// Counts capacity, not size, so slack shows too; terminalNumbers_ adds nothing until terminalRange
// has filled it.
std::size_t Netlist::bytesUsed() const noexcept {
    const auto bytes = [](const auto &v) { return v.capacity() * sizeof(v[0]); };
    return bytes(gateNumber_) + bytes(gateOfNumber_) + bytes(gateType_) + bytes(pinBegin_) +
           bytes(gateInputs_) + bytes(pins_) + bytes(mixedGates_) + bytes(mixedRanks_) +
           bytes(inputNet_) + bytes(outputNet_) + bytes(netBegin_) + bytes(netReaders_) +
           bytes(netTerminals_) + bytes(terminalNumbers_) + numbers_.bytesUsed();
}

} // namespace quendral::layout

/*
 * Turns a parsed Document into a Netlist, then answers lookups on the result. One pass over the
 * root's children numbers the nets as their ids appear and appends every gate's pins to one flat
 * list, so a gate or pin is known by its position. Afterwards the pins are grouped by net with a
 * counting sort, which needs the finished pin list. The map's gate numbers are worked out
 * separately, on a second thread for large networks, and joined in last.
 */
#include <quendral/netlist/Netlist.h>

#include <quendral/map/Failure.h>
#include <quendral/map/Listing.h>

#include <algorithm>
#include <bit>
#include <future>
#include <numeric>
#include <unordered_map>

namespace quendral::netlist {

/// Reads a document's network into a netlist, element after element.
class NetlistBuilder {
public:
    NetlistBuilder(const Document &document, Netlist::WhenMapFails whenMapFails)
        : document_(document), whenMapFails_(whenMapFails) {}
    Netlist build();

private:
    /// The map's numbers of the gates, and whether they are the map's.
    struct Numbers {
        // Indexed by gate in document order. The values are 1 to the gate count, each used once,
        // which build() relies on when it inverts the list.
        std::vector<std::uint32_t> numbers;
        bool mapNumbered = true;
    };
    Numbers numbers() const;
    /// Asks for the slots of the nets that `child` names, a few children before it is read.
    void prefetchNets(Document::Node child) const;
    // While child i is read, child i + 4 is fetched, so the first four children get no hint and
    // the last four iterations give none.
    static constexpr std::size_t fetchDistance = 4;
    void addGate(Document::Node gate);
    void addType(std::string_view type);
    void addPins(Document::Node gate);
    void countGatesBeforeEachBlock();
    void placeNetTerminals();

    const Document &document_;
    Netlist::WhenMapFails whenMapFails_;
    Netlist net_;
    // Position in types_ of each type text seen so far. The keys are views into the document,
    // which must outlive the builder.
    std::unordered_map<std::string_view, std::uint32_t> typeIndex_;
    // Gates with at least one pin so far. Until a gate without pins comes before one with pins,
    // this equals the index of the next gate with pins.
    std::uint32_t gatesWithPins_ = 0;
    bool listsGatesWithPins_ = false;
};

/// The map's numbers of the gates in document order, or 1, 2, … where the map fails and the
/// caller asked for that.
NetlistBuilder::Numbers NetlistBuilder::numbers() const {
    // Only the two failures the map itself can end with lead to the fallback; anything else, such
    // as running out of memory, passes through in both modes.
    try {
        return {gateNumbers(document_), true};
    } catch (const EConvertError &) {
        if (whenMapFails_ == Netlist::WhenMapFails::Throw)
            throw;
    } catch (const EVariantError &) {
        if (whenMapFails_ == Netlist::WhenMapFails::Throw)
            throw;
    }
    std::vector<std::uint32_t> inDocumentOrder(document_.gateCount());
    std::iota(inDocumentOrder.begin(), inDocumentOrder.end(), 1u);
    return {std::move(inDocumentOrder), false};
}

Netlist NetlistBuilder::build() {
    // The map's numbers and the nets' do not depend on each other: in a large network the map
    // numbers the gates on a second thread meanwhile.
    constexpr std::size_t numberedAside = 2048; // gates; fewer are not worth a thread
    const std::size_t gates = document_.gateCount();
    // numbers() only reads the document and the mode, while this thread writes net_, so the two
    // need no lock. The future's destructor waits for the thread, so `this` stays valid even when
    // an exception leaves build(). When deferred, the work runs inside get() below.
    auto numbering = std::async(gates >= numberedAside ? std::launch::async : std::launch::deferred,
                                [this] { return numbers(); });
    const Document::Node root = document_.root();
    const std::size_t children = document_.childCount(root);
    net_.numbers_ = NetNumbers(children);

    // Known first: a growing list would briefly need twice its size.
    const std::size_t pinTotal = document_.pinCount();
    net_.pinNets_.reserve(pinTotal);
    // One block per 64 pins, rounded up: 130 pins give 193 / 64 = 3 blocks. They start as zero
    // because addPins() only ever sets bits.
    net_.pinBlocks_.assign((pinTotal + 63) / 64, {0, 0, 0});
    net_.gateType_.reserve(gates);
    net_.pinBegin_.reserve(gates + 1);
    net_.gateInputs_.reserve(gates);
    for (std::size_t i = 0; i < children; ++i) {
        if (i + fetchDistance < children)
            prefetchNets(document_.child(root, i + fetchDistance));
        const Document::Node child = document_.child(root, i);
        switch (child.kind) {
        case Document::Kind::Input:
            net_.inputNet_.push_back(NetIndex(net_.numbers_.netOf(document_, child)));
            break;
        case Document::Kind::Output:
            net_.outputNet_.push_back(NetIndex(net_.numbers_.netOf(document_, child)));
            break;
        case Document::Kind::Gate:
            addGate(child);
            break;
        default:
            break;
        }
    }
    // Closing entry: a gate's pins end where the next gate's begin, and the last gate needs an end
    // too.
    net_.pinBegin_.push_back(Terminal(static_cast<std::uint32_t>(net_.pinNets_.size())));
    // No id is numbered after this point, so the lookup's memory is released before the per-net
    // lists are allocated.
    net_.numbers_.stopNumbering();
    countGatesBeforeEachBlock();
    placeNetTerminals();

    // A failure in numbers() is rethrown here, so no netlist is returned in that case.
    Numbers numbers = numbering.get();
    net_.mapNumbered_ = numbers.mapNumbered;
    net_.gateNumber_ = std::move(numbers.numbers);
    net_.gateOfNumber_.assign(net_.gateNumber_.size(), GateIndex::nothing());
    // Inverts the numbering: if gate 0 has number 3, entry 2 becomes gate 0.
    for (std::uint32_t gate = 0; gate < net_.gateNumber_.size(); ++gate)
        net_.gateOfNumber_[net_.gateNumber_[gate] - 1] = GateIndex(gate);

    const auto shrink = [](auto &...lists) { (lists.shrink_to_fit(), ...); };
    shrink(net_.gateNumber_, net_.gateOfNumber_, net_.gateType_, net_.gateTypeWide_, net_.pinBegin_,
           net_.gateInputs_, net_.listedInputs_, net_.gateOfPinned_, net_.mixedGates_,
           net_.mixedRanks_, net_.inputNet_, net_.outputNet_, net_.netBegin_, net_.netDrivers_,
           net_.listedDrivers_, net_.netTerminals_);
    // A member is not moved implicitly on return, hence the explicit move. It empties net_, so
    // build() can run only once per builder.
    return std::move(net_);
}

// Computes slots only and assigns no number, so fetching ahead does not disturb the order in which
// nets are numbered. A gate names nets through its pins, so their ids are fetched.
void NetlistBuilder::prefetchNets(Document::Node child) const {
    const auto prefetch = [&](Document::Node node) {
        if (const auto id = document_.attribute(node, vocabulary::id))
            net_.numbers_.prefetch(*id);
    };
    if (child.kind != Document::Kind::Gate) {
        prefetch(child);
        return;
    }
    for (std::size_t p = 0, pins = document_.childCount(child); p < pins; ++p)
        prefetch(document_.child(child, p));
}

void NetlistBuilder::addGate(Document::Node gate) {
    // An absent type is treated the same as an empty one.
    addType(document_.attribute(gate, vocabulary::type).value_or(""));
    // Must precede addPins(), which takes the gate's index from the length of this list. A gate
    // without pins gets the same start as the gate after it.
    net_.pinBegin_.push_back(Terminal(static_cast<std::uint32_t>(net_.pinNets_.size())));
    if (document_.childCount(gate) > 0)
        addPins(gate);
    else
        net_.gateInputs_.push_back(0);
}

void NetlistBuilder::addType(std::string_view type) {
    const auto [at, added] =
        typeIndex_.try_emplace(type, static_cast<std::uint32_t>(net_.types_.size()));
    if (added) {
        net_.types_.push_back(type);
        // The 257th distinct type has index 256, which no longer fits a byte. All earlier entries
        // move to the wide list and the byte list is freed. At least 256 gates came before, so the
        // wide list is not empty afterwards, and the test below can use that to tell which list is
        // in use.
        if (net_.types_.size() == 257) { // more than a byte tells apart
            net_.gateTypeWide_.reserve(net_.gateType_.capacity());
            net_.gateTypeWide_.assign(net_.gateType_.begin(), net_.gateType_.end());
            std::vector<std::uint8_t>().swap(net_.gateType_);
        }
    }
    if (net_.gateTypeWide_.empty())
        net_.gateType_.push_back(static_cast<std::uint8_t>(at->second));
    else
        net_.gateTypeWide_.push_back(at->second);
}

void NetlistBuilder::addPins(Document::Node gateNode) {
    const GateIndex gate(static_cast<std::uint32_t>(net_.pinBegin_.size() - 1));
    // For example, with pins on gates 0, 1 and 3 but not 2, gate 3 arrives when the count is 2:
    // the list is filled with 0 and 1, then 3 is added. If the gates without pins all come last,
    // no list is made.
    if (gate != gatesWithPins_ && !listsGatesWithPins_) {
        // The first gate with pins after one without: from here on the k-th gate with pins is
        // no longer gate k (before it, it was), so each gate with pins is listed.
        listsGatesWithPins_ = true;
        net_.gateOfPinned_.reserve(net_.pinBegin_.capacity() - 1);
        for (std::uint32_t g = 0; g < gatesWithPins_; ++g)
            net_.gateOfPinned_.push_back(GateIndex(g));
    }
    if (listsGatesWithPins_)
        net_.gateOfPinned_.push_back(gate);
    ++gatesWithPins_;

    const Terminal first(static_cast<std::uint32_t>(net_.pinNets_.size()));
    // Marks where a gate's pins start: terminal 70 sets bit 6 of block 1.
    net_.pinBlocks_[first / 64].firsts |= std::uint64_t{1} << (first % 64);
    std::uint32_t inputs = 0, outputs = 0;
    bool mixed = false;
    for (std::size_t p = 0, pins = document_.childCount(gateNode); p < pins; ++p) {
        const Document::Node pin = document_.child(gateNode, p);
        const bool drives = pin.kind == Document::Kind::OutputPin;
        const Terminal t(static_cast<std::uint32_t>(net_.pinNets_.size()));
        net_.pinNets_.push_back(NetIndex(net_.numbers_.netOf(document_, pin)));
        if (drives)
            net_.pinBlocks_[t / 64].drives |= std::uint64_t{1} << (t % 64);
        // Set once an input pin follows an output pin. With all inputs first, a pin's rank follows
        // from its position and the input count alone.
        mixed = mixed || (!drives && outputs > 0);
        (drives ? outputs : inputs) += 1;
    }
    // inTable is reserved as a marker, so only smaller counts are stored in the byte itself.
    if (inputs < Netlist::inTable && !mixed) {
        net_.gateInputs_.push_back(static_cast<std::uint8_t>(inputs));
        return;
    }
    net_.gateInputs_.push_back(Netlist::inTable);
    // Gates arrive in ascending order, which keeps this table sorted for binary search. The count
    // shares its word with the mixed flag.
    net_.listedInputs_.emplace_back(gate, inputs | (mixed ? Netlist::mixedBit : 0));
    if (mixed) { // each pin's rank among the pins of its direction, kept apart
        net_.mixedGates_.emplace_back(first, static_cast<std::uint32_t>(net_.mixedRanks_.size()));
        // The counters are reused as running ranks, which is possible only now that the input
        // count is stored. Pins input, output, input get ranks 0, 0, 1.
        inputs = outputs = 0;
        for (const Terminal t : Netlist::terminalsBetween(
                 first, Terminal(static_cast<std::uint32_t>(net_.pinNets_.size()))))
            net_.mixedRanks_.push_back(net_.drives(t) ? outputs++ : inputs++);
    }
}

void NetlistBuilder::countGatesBeforeEachBlock() {
    std::uint32_t gatesBefore = 0;
    for (Netlist::PinBlock &block : net_.pinBlocks_) {
        // Blocks with 3, 0 and 2 gate starts get 0, 3 and 3. Gates without pins set no bit and are
        // not counted.
        block.gatesBefore = gatesBefore;
        gatesBefore += static_cast<std::uint32_t>(std::popcount(block.firsts));
    }
}

void NetlistBuilder::placeNetTerminals() {
    // Each net's terminals, drivers first, by counting.
    const std::size_t nets = net_.numbers_.count();
    const std::size_t terminals = net_.terminalCount();
    std::vector<std::uint32_t> driverCount(nets, 0), readerCount(nets, 0);
    const auto everyTerminal =
        Netlist::terminalsBetween(Terminal(0), Terminal(static_cast<std::uint32_t>(terminals)));
    for (const Terminal t : everyTerminal) {
        const NetIndex n = net_.netOf(t);
        // Terminals that name no net are left out here and in the placing pass alike; the two must
        // agree for the places to fit.
        if (!n.isNone())
            ++(net_.drives(t) ? driverCount : readerCount)[n];
    }
    net_.netBegin_.assign(nets + 1, 0);
    net_.netDrivers_.assign(nets, 0);
    std::uint32_t at = 0;
    for (std::uint32_t n = 0; n < nets; ++n) {
        net_.netBegin_[n] = at;
        if (driverCount[n] < Netlist::inTable) {
            net_.netDrivers_[n] = static_cast<std::uint8_t>(driverCount[n]);
        } else {
            net_.netDrivers_[n] = Netlist::inTable;
            net_.listedDrivers_.emplace_back(n, driverCount[n]);
        }
        at += driverCount[n] + readerCount[n];
    }
    net_.netBegin_[nets] = at;
    net_.netTerminals_.resize(at);
    // The counts become the places where each net's next driver and reader go.
    for (std::uint32_t n = 0; n < nets; ++n) {
        // The reader's place comes first because it still needs the driver count that the next
        // line overwrites. A net beginning at 10 with 2 drivers and 3 readers puts drivers at 10
        // and 11, readers at 12 to 14.
        readerCount[n] = net_.netBegin_[n] + driverCount[n];
        driverCount[n] = net_.netBegin_[n];
    }
    // Walking in ascending order keeps each net's drivers, and likewise its readers, in terminal
    // order.
    for (const Terminal t : everyTerminal) {
        const NetIndex n = net_.netOf(t);
        if (!n.isNone())
            net_.netTerminals_[net_.drives(t) ? driverCount[n]++ : readerCount[n]++] = t;
    }
}

// Net ids longer than eight bytes are kept by address, so the document's texts must outlive the
// netlist, either in the document or through takeTexts().
Netlist Netlist::fromDocument(const Document &document, WhenMapFails whenMapFails) {
    return NetlistBuilder(document, whenMapFails).build();
}

GateIndex Netlist::gateNumbered(std::uint32_t number) const noexcept {
    return number >= 1 && number <= gateOfNumber_.size() ? gateOfNumber_[number - 1]
                                                         : GateIndex::nothing();
}

// Finds the last mixed gate starting at or before `pin`, which must belong to a mixed gate. With
// entries (10, 0) and (40, 3), pin 41 reads mixedRanks_[3 + 1].
std::uint32_t Netlist::mixedRank(Terminal pin) const noexcept {
    const auto gate = std::upper_bound(mixedGates_.begin(), mixedGates_.end(), pin,
                                       [](Terminal t, const auto &g) { return t < g.first; }) -
                      1;
    return mixedRanks_[gate->second + (pin - gate->first)];
}

// `index` must be in the table, which is sorted by its first members; the entry found is used
// without comparing it.
std::uint32_t
Netlist::listedCount(const std::vector<std::pair<std::uint32_t, std::uint32_t>> &table,
                     std::uint32_t index) noexcept {
    return std::lower_bound(table.begin(), table.end(), index,
                            [](const auto &entry, std::uint32_t i) { return entry.first < i; })
        ->second;
}

// Scans every net, since the id lookup was freed after building. An empty id finds nothing, as no
// net is numbered for one.
NetIndex Netlist::netNamed(std::string_view id) const noexcept {
    for (const NetIndex net : nets())
        if (netId(net) == id)
            return net;
    return NetIndex::nothing();
}

// Counts reserved capacity rather than used length, so spare room shows up too.
std::size_t Netlist::bytesUsed() const noexcept {
    const auto bytes = [](const auto &v) { return v.capacity() * sizeof(v[0]); };
    return bytes(gateNumber_) + bytes(gateOfNumber_) + bytes(gateType_) + bytes(gateTypeWide_) +
           bytes(types_) + bytes(pinBegin_) + bytes(gateInputs_) + bytes(listedInputs_) +
           bytes(pinNets_) + bytes(pinBlocks_) + bytes(gateOfPinned_) + bytes(mixedGates_) +
           bytes(mixedRanks_) + bytes(inputNet_) + bytes(outputNet_) + bytes(netBegin_) +
           bytes(netDrivers_) + bytes(listedDrivers_) + bytes(netTerminals_) + numbers_.bytesUsed();
}

} // namespace quendral::netlist

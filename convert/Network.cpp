#include <quendral/convert/Network.h>

#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>

#include <iconv.h>
#include <libxml/chvalid.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace quendral::convert {

namespace {

constexpr NetId undriven = std::numeric_limits<NetId>::max();
constexpr NetId drivenByInput = undriven - 1;
constexpr std::uint32_t unlevelled = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

std::string place(PositionUnit unit, std::uint64_t position) {
    return unit == PositionUnit::Line ? std::to_string(position)
                                      : "byte " + std::to_string(position);
}

/// The UTF-8 character at the start of `text`: its code point and length, length 0 when the
/// bytes there are not one.
struct Character {
    int code;
    std::size_t length;
};

Character characterAt(std::string_view text) {
    // libxml2 takes the number of readable bytes here and hands back the number it used. Four is
    // the longest UTF-8 form.
    int length = static_cast<int>(std::min<std::size_t>(text.size(), 4));
    const int code = xmlGetUTF8Char(reinterpret_cast<const xmlChar *>(text.data()), &length);
    if (code < 0 || length <= 0)
        return {0, 0};
    // libxml2 before 2.11 also takes overlong forms and a continuation byte as the lead of two,
    // which are not UTF-8.
    const int shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    // The lead byte of a longer form has its two top bits set; a continuation byte such as 0x80
    // has only the first.
    const bool lead = length == 1 || (static_cast<unsigned char>(text[0]) & 0xC0) == 0xC0;
    return {code, length == shortest && lead ? static_cast<std::size_t>(length) : 0};
}

/// The length of the character XML allows at the start of `text`, 0 when there is none.
std::size_t allowedCharacter(std::string_view text) {
    // Stricter than characterAt(): a control byte such as 0x01 is valid UTF-8 but not a character
    // XML can hold, so it gives 0.
    const Character character = characterAt(text);
    return character.length > 0 && xmlIsCharQ(character.code) ? character.length : 0;
}

// Tests the encoding alone, so a control character does not make a text look like legacy encoding.
// Empty text counts as UTF-8.
bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterAt(text.substr(at)).length;
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

/// `text` for a message: printable characters as they are, other bytes as \xHH.
std::string shown(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result = "'";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = allowedCharacter(text.substr(at));
        const auto byte = static_cast<unsigned char>(text[at]);
        // The backslash is written as \x5C, which keeps it apart from the escapes added here. Tabs
        // and line ends are allowed in XML but come out as \x09 and \x0A, so the message stays on
        // one line.
        if (length > 0 && byte >= 0x20 && byte != 0x7F && byte != '\\') {
            result.append(text.substr(at, length));
            at += length;
        } else {
            result.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
            ++at;
        }
    }
    return result + "'";
}

} // namespace

/// Reads text in a legacy encoding through iconv; a byte it cannot read becomes U+FFFD.
class Decoder {
public:
    // Opening may fail; known() has to be true before decode() is called.
    explicit Decoder(const std::string &encoding)
        : descriptor_(iconv_open("UTF-8", encoding.c_str())) {}
    ~Decoder() {
        if (known())
            iconv_close(descriptor_);
    }
    // A copy would close the same descriptor a second time.
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    bool known() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    std::string decode(std::string_view text) {
        std::string decoded;
        char buffer[256];
        char *in = const_cast<char *>(text.data()); // iconv does not write through it
        std::size_t left = text.size();
        // The descriptor is reused from text to text, so any shift state left by the last one is
        // cleared first.
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        while (true) {
            char *out = buffer;
            std::size_t room = sizeof buffer;
            // While input is left it is converted, 256 bytes of output at a time. Once it is used
            // up, the call without input writes whatever returns the output to its initial state.
            const std::size_t done = left > 0 ? iconv(descriptor_, &in, &left, &out, &room)
                                              : iconv(descriptor_, nullptr, nullptr, &out, &room);
            decoded.append(buffer, static_cast<std::size_t>(out - buffer));
            // The end needs a pass without input that wrote nothing. Empty text gets there on the
            // first pass, other text one pass after its last output.
            if (done != static_cast<std::size_t>(-1) && left == 0 && out == buffer)
                return decoded;
            // E2BIG only says that the buffer was full; its content has been appended, so the loop
            // goes on. For other errors `in` is at the byte that cannot be read: it is replaced,
            // skipped, and the state reset before the next.
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                decoded += replacementCharacter;
                ++in;
                --left;
                iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
            }
        }
    }

private:
    iconv_t descriptor_;
};

namespace {

/// Whether `text` is printable ASCII, which every encoding reads alike and XML holds as it is.
bool isPlainText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

/// `text` as it is written: read in the decoder's encoding when it is not UTF-8, then every
/// byte that is not part of a character XML allows replaced by U+FFFD.
std::string writtenText(std::string_view text, Decoder *decoder) {
    std::string decoded;
    // Text that is already UTF-8 is not decoded even when an encoding was given. Without a
    // decoder, bytes that are not UTF-8 turn into U+FFFD in the loop below.
    if (decoder != nullptr && !isUtf8(text)) {
        decoded = decoder->decode(text);
        // The view now points into `decoded`, which is why that string is declared outside this
        // block.
        text = decoded;
    }
    std::string written;
    written.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = allowedCharacter(text.substr(at));
        if (length == 0) {
            written += replacementCharacter;
            ++at;
        } else {
            written.append(text.substr(at, length));
            at += length;
        }
    }
    return written;
}

} // namespace

bool isKnownEncoding(const std::string &encoding) {
    return Decoder(encoding).known();
}

NetlistError::NetlistError(PositionUnit unit, std::uint64_t position, const std::string &reason)
    : std::runtime_error(reason), where_(place(unit, position)) {}

std::string Network::placeText(std::uint64_t position) const {
    return unit_ == PositionUnit::Line ? "line " + std::to_string(position)
                                       : "byte " + std::to_string(position);
}

void Network::fail(std::uint64_t position, const std::string &reason) const {
    // Things made by the converter itself have no place in the source, so the message goes without
    // one.
    if (position == nowhere)
        throw NetlistError(reason);
    throw NetlistError(unit_, position, reason);
}

void Network::reserve(std::size_t nets, std::size_t gates, std::size_t pins) {
    names_.reserve(nets);
    namePosition_.reserve(nets);
    gateType_.reserve(gates);
    // `pinBegin_` has one entry more than there are gates: the end of a gate's pins is the start
    // of the next gate's.
    pinBegin_.reserve(gates + 1);
    outputBegin_.reserve(gates);
    gatePosition_.reserve(gates);
    pins_.reserve(pins);
}

void Network::reserveNames(std::size_t count) {
    byName_.reserve(count);
}

// Returns the same net for the same name, creating it on first sight. `position` is kept only for
// that first time.
NetId Network::netNamed(std::string_view name, std::uint64_t position) {
    if (const NetId found = byName_.find(name, nameOf()); found != TextIndex::none)
        return found;
    const NetId net = addNet();
    nameFromSource(net, name, position);
    return net;
}

// `names_` and `namePosition_` grow together, and the net's id is its index in both. The name
// stays empty until one is given.
NetId Network::addNet() {
    names_.emplace_back();
    namePosition_.push_back(nowhere);
    return static_cast<NetId>(names_.size() - 1);
}

bool Network::nameFromSource(NetId net, std::string_view name, std::uint64_t position) {
    if (!nameFromKeptSource(net, name, position))
        return false;
    keepName(net, name);
    return true;
}

bool Network::nameFromKeptSource(NetId net, std::string_view name, std::uint64_t position) {
    if (name.empty())
        return false;
    // The index looks the name up as the net's own: one search finds it taken or adds it.
    const std::string_view before = names_[net];
    names_[net] = name;
    if (byName_.insert(net, nameOf()) != net) {
        names_[net] = before;
        return false;
    }
    namePosition_.set(net, position);
    return true;
}

// Only noted here. writeNames() settles these after all names from the source, so a generated name
// never takes one of theirs.
void Network::nameGenerated(NetId net, std::string base) {
    generated_.emplace_back(net, std::move(base));
}

// The first call for a type fixes whether it is sequential; later calls with the same text return
// the id and ignore the flag.
std::uint32_t Network::typeId(std::string_view type, bool sequential) {
    if (const auto found = typeIndex_.find(type); found != typeIndex_.end())
        return found->second;
    const auto id = static_cast<std::uint32_t>(typeNames_.size());
    typeNames_.push_back(texts_.keep(type));
    typeSequential_.push_back(sequential);
    typeIndex_.emplace(typeNames_.back(), id);
    return id;
}

GateId Network::addGate(std::uint32_t type, std::span<const NetId> inputs,
                        std::span<const NetId> outputs, std::uint64_t position) {
    pins_.insert(pins_.end(), inputs.begin(), inputs.end());
    // Recorded between the two insertions, where the outputs begin. For a first gate with two
    // inputs and one output this is 2, and the end pushed below is 3. The spans must not point
    // into `pins_`, which may move as it grows.
    outputBegin_.push_back(static_cast<std::uint32_t>(pins_.size()));
    pins_.insert(pins_.end(), outputs.begin(), outputs.end());
    pinBegin_.push_back(static_cast<std::uint32_t>(pins_.size()));
    gateType_.push_back(type);
    gatePosition_.push_back(position);
    return static_cast<GateId>(gateType_.size() - 1);
}

void Network::arrangePins(GateId gate, std::span<const std::uint32_t> order, std::size_t inputs) {
    const auto begin = pins_.begin() + pinBegin_[gate];
    // A copy, because the same places are read and written. `order[i]` is the old place of the pin
    // that goes to i: pins a, b, c with order 2, 0, 1 and two inputs become c, a as inputs and b
    // as output.
    const std::vector<NetId> before(begin, begin + static_cast<std::ptrdiff_t>(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        begin[static_cast<std::ptrdiff_t>(i)] = before[order[i]];
    // Only the border between inputs and outputs moves. The gate keeps its number of pins, since
    // the offsets of later gates depend on it.
    outputBegin_[gate] = pinBegin_[gate] + static_cast<std::uint32_t>(inputs);
}

// A view into `pins_`, as is that of gateOutputs(); adding another gate may invalidate both.
std::span<const NetId> Network::gateInputs(GateId gate) const {
    return {pins_.data() + pinBegin_[gate], pins_.data() + outputBegin_[gate]};
}

std::span<const NetId> Network::gateOutputs(GateId gate) const {
    return {pins_.data() + outputBegin_[gate], pins_.data() + pinBegin_[gate + 1]};
}

NetId Network::constant(bool value) {
    // A reference, so the net made on the first request is stored in `constant_` and shared by
    // later ones. It is driven by a gate without inputs, which lets checkDrivers() treat it like
    // any other net.
    NetId &net = constant_[value ? 1 : 0];
    if (net == noNet) {
        net = addNet();
        nameGenerated(net, value ? "const1" : "const0");
        addGate(typeId(value ? "CONST1" : "CONST0"), {}, {&net, 1}, nowhere);
    }
    return net;
}

// A net added twice as an input is refused in checkDrivers(), as is one that a gate drives too.
void Network::addInput(NetId net, std::uint64_t position) {
    inputs_.push_back(net);
    inputPosition_.push_back(position);
}

// One net may be added more than once here, since an output only needs the net to be defined.
void Network::addOutput(NetId net, std::uint64_t position) {
    outputs_.push_back(net);
    outputPosition_.push_back(position);
}

bool Network::addNamedOutput(NetId from, std::string_view name, std::uint64_t namePosition,
                             std::uint64_t position) {
    // No buffer is needed when the output has no name or already has that of the net.
    if (name.empty() || names_[from] == name) {
        addOutput(from, position);
        return true;
    }
    const NetId net = addNet();
    // Where another net has the name, it becomes the base of a generated one and gets a suffix
    // later. The false result tells the caller about it.
    const bool named = nameFromSource(net, name, namePosition);
    if (!named)
        nameGenerated(net, std::string(name));
    addGate(typeId("BUF"), {&from, 1}, {&net, 1}, position);
    addOutput(net, position);
    return named;
}

// Names are written before the drivers are checked, so that errors show the final ones, including
// generated names that do not exist earlier. An unknown encoding throws before anything is
// changed.
void Network::finish(const std::string &encoding) {
    std::optional<Decoder> decoder;
    if (!encoding.empty()) {
        decoder.emplace(encoding);
        if (!decoder->known())
            throw NetlistError("unknown encoding '" + encoding + "'");
    }
    writeNames(decoder ? &*decoder : nullptr);
    writeTypes(decoder ? &*decoder : nullptr);
    checkDrivers();
}

/// Gives each of `texts` (those not empty) its written form. Texts that need no change keep it;
/// the others follow in order, each with a suffix `_1`, `_2`... where its form is already an id,
/// and a warning at `positionOf(index)`. `idOf` receives every id and the index that has it.
template <typename Texts, typename PositionOf>
void Network::writeDistinct(Texts &texts, std::string_view what, WarningCode code, Decoder *decoder,
                            PositionOf positionOf, TextIndex &idOf) {
    struct Changed {
        std::uint32_t index;
        std::string_view source; // kept in texts_ while the written form replaces it
        std::string written;
    };
    const auto textOf = [&](std::uint32_t index) -> std::string_view { return texts[index]; };
    std::vector<Changed> changed;
    constexpr std::uint32_t ahead = 8;
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        if (i + ahead < texts.size())
            idOf.prefetch(texts[i + ahead]);
        if (texts[i].empty())
            continue;
        if (isPlainText(texts[i]))
            idOf.insert(i, textOf);
        else if (std::string written = writtenText(texts[i], decoder); written == texts[i])
            idOf.insert(i, textOf);
        else
            changed.push_back({i, texts[i], std::move(written)});
    }
    // `changed` is in the order of the indexes: a holder's source is found by halving.
    const auto sourceOf = [&](std::uint32_t index) -> std::string_view {
        const auto found = std::lower_bound(
            changed.begin(), changed.end(), index,
            [](const Changed &c, std::uint32_t wanted) { return c.index < wanted; });
        return found != changed.end() && found->index == index ? found->source : texts[index];
    };
    for (Changed &entry : changed) {
        std::string id = entry.written;
        for (std::size_t suffix = 1; idOf.find(id, textOf) != TextIndex::none; ++suffix)
            id = entry.written + "_" + std::to_string(suffix);
        if (id != entry.written) {
            const std::uint32_t holder = idOf.find(entry.written, textOf);
            Warning warning{positionOf(entry.index),
                            {},
                            code,
                            shown(entry.source),
                            shown(id),
                            shown(entry.written),
                            shown(sourceOf(holder)),
                            positionOf(holder),
                            decoder == nullptr && !isUtf8(entry.source)};
            warning.text = std::string(what) + " " + warning.source + " is written " +
                           warning.written + ": " + warning.wanted + " is already the id of " +
                           warning.holder;
            if (warning.holderPosition != nowhere)
                warning.text += " (" + placeText(warning.holderPosition) + ")";
            if (warning.notUtf8)
                warning.text += "; --encoding NAME reads text that is not UTF-8 (e.g. --encoding "
                                "windows-1250)";
            warnings_.push_back(std::move(warning));
        }
        texts[entry.index] = texts_.keep(id);
        idOf.insert(entry.index, textOf);
    }
}

void Network::writeNames(Decoder *decoder) {
    TextIndex idOf;
    if (std::all_of(names_.begin(), names_.end(), isPlainText)) {
        // Every name is written as it stands: the index of the source's names (each net's own,
        // none twice) is the index of the ids already.
        idOf = std::move(byName_);
    } else {
        idOf.reserve(names_.size());
        writeDistinct(
            names_, "name", WarningCode::NameSuffixed, decoder,
            [&](std::uint32_t net) { return namePosition_[net]; }, idOf);
    }
    byName_.clear(); // the names are about to change
    // Names of our own making take what is left.
    constexpr std::size_t ahead = 8;
    for (std::size_t g = 0; g < generated_.size(); ++g) {
        if (g + ahead < generated_.size())
            idOf.prefetch(generated_[g + ahead].second);
        auto &[net, base] = generated_[g];
        const std::string written = isPlainText(base) ? base : writtenText(base, decoder);
        std::string name = written;
        names_[net] = name;
        for (std::size_t suffix = 1; idOf.insert(net, nameOf()) != net; ++suffix) {
            name = written + "_" + std::to_string(suffix);
            names_[net] = name;
        }
        keepName(net, name);
    }
    generated_.clear();
    generated_.shrink_to_fit();
}

void Network::writeTypes(Decoder *decoder) {
    std::vector<std::uint64_t> firstUse(typeNames_.size(), nowhere);
    // Going backwards lets the first gate of a type write last, so its position is the one that
    // stays. A type no gate uses keeps `nowhere`.
    for (GateId g = gateCount(); g-- > 0;)
        firstUse[gateType_[g]] = gatePosition_[g];
    TextIndex idOf;
    writeDistinct(
        typeNames_, "type", WarningCode::TypeSuffixed, decoder,
        [&](std::uint32_t type) { return firstUse[type]; }, idOf);
    // The keys are the texts before rewriting. A call to typeId() after this would give a new id
    // even for a known type.
    typeIndex_.clear();
}

void Network::checkDrivers() const {
    HugeVector<NetId> driver(names_.size(), undriven); // a gate, drivenByInput or undriven
    // Where a net's driver stands: its gate's position, or that of the net's first input.
    const auto driverPosition = [&](NetId net) {
        if (driver[net] != drivenByInput)
            return gatePosition_[driver[net]];
        const auto first = std::find(inputs_.begin(), inputs_.end(), net);
        return inputPosition_[static_cast<std::size_t>(first - inputs_.begin())];
    };
    const auto define = [&](NetId net, NetId by, std::uint64_t position) {
        if (driver[net] != undriven) {
            const std::uint64_t earlier = driverPosition(net);
            fail(position, "signal '" + std::string(name(net)) + "' is already defined" +
                               (earlier != nowhere ? " on " + placeText(earlier) : std::string()));
        }
        driver[net] = by;
    };
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        define(inputs_[i], drivenByInput, inputPosition_[i]);
    for (GateId g = 0; g < gateCount(); ++g)
        for (NetId net : gateOutputs(g))
            define(net, g, gatePosition_[g]);
    const auto use = [&](NetId net, std::uint64_t position) {
        if (driver[net] == undriven)
            fail(position, "signal '" + std::string(name(net)) + "' is never defined");
    };
    for (GateId g = 0; g < gateCount(); ++g)
        for (NetId net : gateInputs(g))
            use(net, gatePosition_[g]);
    for (std::size_t i = 0; i < outputs_.size(); ++i)
        use(outputs_[i], outputPosition_[i]);
}

/// Every gate's level in one pass over the gates in their order, where each gate comes after the
/// gates it reads (as converters and synthesis tools list them); nothing where one does not.
std::optional<HugeVector<std::uint32_t>>
Network::levelsInOrder(const HugeVector<GateId> &driver) const {
    const std::size_t count = gateCount();
    HugeVector<std::uint32_t> level(count, 0); // a gate's is below its index
    for (GateId g = 0; g < count; ++g) {
        if (isSequential(g) || gateInputs(g).empty())
            continue;
        std::uint32_t highest = 0;
        for (NetId net : gateInputs(g)) {
            const GateId from = driver[net];
            if (from == undriven || isSequential(from))
                continue;
            if (from >= g)
                return std::nullopt;
            highest = std::max(highest, level[from] + 1);
        }
        level[g] = std::max<std::uint32_t>(highest, 1);
    }
    return level;
}

/// Every gate's level by Kahn's algorithm; nets no gate drives are level 0. Reads no name, so
/// that it may run while finish() writes them.
Network::Levels Network::levels() const {
    const std::size_t count = gateCount();
    HugeVector<GateId> driver(names_.size(), undriven);
    for (GateId g = 0; g < count; ++g)
        for (NetId net : gateOutputs(g))
            driver[net] = g;
    if (auto level = levelsInOrder(driver))
        return {std::move(*level), noNet};

    // Edges from each gate to the gates that read its outputs, as one array (CSR).
    HugeVector<std::uint32_t> pending(count, 0), edgeBegin(count + 1, 0);
    constexpr GateId ahead = 16; // the drivers of later gates' inputs are asked for meanwhile
    const auto forEachEdge = [&](auto visit) {
        for (GateId g = 0; g < count; ++g) {
            if (g + ahead < count)
                for (NetId net : gateInputs(g + ahead))
                    __builtin_prefetch(&driver[net]);
            if (isSequential(g))
                continue;
            for (NetId net : gateInputs(g))
                if (driver[net] != undriven && !isSequential(driver[net]))
                    visit(driver[net], g);
        }
    };
    forEachEdge([&](GateId from, GateId to) {
        ++edgeBegin[from];
        ++pending[to];
    });
    for (std::size_t g = 1; g <= count; ++g)
        edgeBegin[g] += edgeBegin[g - 1]; // where each gate's edges end
    HugeVector<GateId> consumers(edgeBegin[count]);
    // Each gate's edges are placed from their end back, which leaves edgeBegin where they begin.
    forEachEdge([&](GateId from, GateId to) { consumers[--edgeBegin[from]] = to; });

    HugeVector<std::uint32_t> level(count, unlevelled); // below the gate count once known
    std::vector<GateId> ready;
    for (GateId g = 0; g < count; ++g)
        if (pending[g] == 0)
            ready.push_back(g);
    while (!ready.empty()) {
        const GateId g = ready.back();
        ready.pop_back();
        std::int64_t highest = -1;
        for (NetId net : gateInputs(g))
            highest = std::max<std::int64_t>(
                highest,
                driver[net] == undriven || isSequential(driver[net]) ? 0 : level[driver[net]]);
        level[g] =
            isSequential(g) || gateInputs(g).empty() ? 0 : static_cast<std::uint32_t>(highest + 1);
        for (std::uint32_t e = edgeBegin[g]; e < edgeBegin[g + 1]; ++e)
            if (--pending[consumers[e]] == 0)
                ready.push_back(consumers[e]);
    }

    const auto stuck = std::find(level.begin(), level.end(), unlevelled);
    if (stuck == level.end())
        return {std::move(level), noNet};
    // Every stuck gate reads a stuck gate, so following them for `count` steps ends on a loop;
    // following it on, the message names the first gate of the source it meets.
    const auto next = [&](GateId g) {
        for (NetId net : gateInputs(g))
            if (driver[net] != undriven && level[driver[net]] == unlevelled)
                return driver[net];
        return g;
    };
    GateId g = static_cast<GateId>(stuck - level.begin());
    for (std::size_t step = 0; step < count; ++step)
        g = next(g);
    for (std::size_t step = 0; step < count && gatePosition_[g] == nowhere; ++step)
        g = next(g);
    return {std::move(level), g};
}

std::vector<std::int32_t> Network::positions(YMode mode) const {
    return positions(levels(), mode);
}

std::vector<std::int32_t> Network::finishAndPosition(const std::string &encoding, YMode mode) {
    constexpr std::size_t levelledAside = 2048; // gates; fewer are not worth a thread
    if (gateCount() < levelledAside) {
        finish(encoding);
        return positions(mode);
    }
    // The levels read only the gates' pins and types, which finish() leaves as they are.
    auto levelling = std::async(std::launch::async, [this] { return levels(); });
    try {
        finish(encoding);
    } catch (...) {
        levelling.wait();
        throw;
    }
    return positions(levelling.get(), mode);
}

std::vector<std::int32_t> Network::positions(const Levels &levels, YMode mode) const {
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    const std::size_t count = gateCount();
    if (levels.loopGate != noNet) { // refused in either mode
        const auto outputs = gateOutputs(levels.loopGate);
        fail(gatePosition_[levels.loopGate],
             "signal '" + std::string(outputs.empty() ? "" : name(outputs.front())) +
                 "' depends on itself through a loop with no flip-flop");
    }
    const HugeVector<std::uint32_t> &level = levels.level;
    std::vector<std::int32_t> y(count);
    if (mode == YMode::Order) {
        if (count > 0 && static_cast<std::uint64_t>(count - 1) > largest)
            throw NetlistError("with --y order the largest y would be " +
                               std::to_string(count - 1) + ", beyond 2147483647");
        for (std::size_t g = 0; g < count; ++g)
            y[g] = static_cast<std::int32_t>(g);
        return y;
    }
    const std::int64_t height =
        count == 0 ? 0 : std::int64_t{*std::max_element(level.begin(), level.end())} + 1;
    std::vector<std::int64_t> width(static_cast<std::size_t>(height), 0);
    HugeVector<std::int64_t> index(count);
    for (std::size_t g = 0; g < count; ++g)
        index[g] = width[static_cast<std::size_t>(level[g])]++;
    const std::int64_t stride = height == 0 ? 0 : *std::max_element(width.begin(), width.end());
    if (height > 0) {
        // At most as many levels and as wide as there are gates: the product fits in 64 bits.
        const auto top = static_cast<std::uint64_t>(height - 1);
        const std::uint64_t highest =
            top * static_cast<std::uint64_t>(stride) + static_cast<std::uint64_t>(width.back()) - 1;
        if (highest > static_cast<std::uint64_t>(largest))
            throw NetlistError("with --y level the largest y would be " + std::to_string(highest) +
                               " (level " + std::to_string(top) + ", " + std::to_string(stride) +
                               " gates in the widest level), beyond 2147483647; use --y order");
    }
    for (std::size_t g = 0; g < count; ++g)
        y[g] = static_cast<std::int32_t>(level[g] * stride + index[g]);
    return y;
}

namespace {

/// Whether `text` stands in an attribute value as it is: printable ASCII without markup.
bool needsNoEscape(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"';
    });
}

/// The pieces of the written document around its names and numbers, made once.
struct Pieces {
    static std::string opening(std::string_view indent, std::string_view element,
                               std::string_view attribute) {
        return std::string(indent) + "<" + std::string(element) + " " + std::string(attribute) +
               "=\"";
    }
    const std::string networkInput = opening("  ", vocabulary::input, vocabulary::id);
    const std::string networkOutput = opening("  ", vocabulary::output, vocabulary::id);
    const std::string pinInput = opening("    ", vocabulary::input, vocabulary::id);
    const std::string pinOutput = opening("    ", vocabulary::output, vocabulary::id);
    const std::string gate = opening("  ", vocabulary::gate, vocabulary::y);
    const std::string type = "\" " + std::string(vocabulary::type) + "=\"";
    const std::string gateEnd = "  </" + std::string(vocabulary::gate) + ">\n";
    const std::string elementEnd = "\"/>\n";
};

const Pieces &pieces() {
    static const Pieces made;
    return made;
}

/// Appends an element that `opening` starts (`  <input id="`) with the id `id`.
void appendElement(std::string &text, const std::string &opening, std::string_view id) {
    text.append(opening);
    if (needsNoEscape(id))
        text.append(id);
    else
        text.append(escapeAttribute(id));
    text.append(pieces().elementEnd);
}

void writeText(std::ostream &out, std::string &text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
}

/// Appends the elements of the gates from `first` up to `last`; `typeTexts` holds each type's
/// escaped name and the end of the start tag.
void appendGates(const Network &network, std::span<const std::int32_t> y,
                 const std::vector<std::string> &typeTexts, GateId first, GateId last,
                 std::string &text) {
    const Pieces &piece = pieces();
    for (GateId g = first; g < last; ++g) {
        char number[16];
        const auto end = std::to_chars(number, number + sizeof number, y[g]).ptr;
        text.append(piece.gate).append(number, end).append(piece.type);
        text.append(typeTexts[network.gateType(g)]);
        for (NetId net : network.gateInputs(g))
            appendElement(text, piece.pinInput, network.name(net));
        for (NetId net : network.gateOutputs(g))
            appendElement(text, piece.pinOutput, network.name(net));
        text.append(piece.gateEnd);
    }
}

/// Writes the gates' elements a block of gates at a time, the blocks made on threads of their
/// own when there are several: a large network's names are read from all over its memory, and
/// threads wait for them side by side. The blocks are written in order, and at most two a
/// thread wait to be.
class GateWriter {
public:
    GateWriter(const Network &network, std::span<const std::int32_t> y,
               const std::vector<std::string> &typeTexts)
        : network_(network), y_(y), typeTexts_(typeTexts),
          blocks_((network.gateCount() + blockSize - 1) / blockSize) {}
    GateWriter(const GateWriter &) = delete;
    GateWriter &operator=(const GateWriter &) = delete;
    ~GateWriter() { stop(); }

    void write(std::ostream &out) {
        const std::size_t workers =
            std::min<std::size_t>({std::max(std::thread::hardware_concurrency(), 1u) - 1,
                                   mostWorkers, blocks_ > 0 ? blocks_ - 1 : 0});
        if (workers == 0) {
            std::string text;
            for (std::size_t block = 0; block < blocks_; ++block) {
                make(block, text);
                writeText(out, text);
            }
            return;
        }
        slots_.resize(2 * workers);
        for (std::size_t w = 0; w < workers; ++w)
            threads_.emplace_back([this] { work(); });
        std::string text;
        for (std::size_t block = 0; block < blocks_; ++block) {
            {
                std::unique_lock lock(mutex_);
                Slot &slot = slots_[block % slots_.size()];
                changed_.wait(lock, [&] { return slot.ready || failure_; });
                if (failure_)
                    break;
                text.swap(slot.text);
                slot.ready = false;
                ++written_;
            }
            changed_.notify_all();
            writeText(out, text);
        }
        stop();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    static constexpr GateId blockSize = 4096;
    static constexpr std::size_t mostWorkers = 4;

    struct Slot {
        std::string text;
        bool ready = false;
    };

    const Network &network_;
    std::span<const std::int32_t> y_;
    const std::vector<std::string> &typeTexts_;
    const std::size_t blocks_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t taken_ = 0, written_ = 0; // blocks
    bool stopped_ = false;
    std::exception_ptr failure_;

    void make(std::size_t block, std::string &text) const {
        const auto first = static_cast<GateId>(block * blockSize);
        const auto last = static_cast<GateId>(
            std::min<std::size_t>(first + std::size_t{blockSize}, network_.gateCount()));
        appendGates(network_, y_, typeTexts_, first, last, text);
    }

    void work() {
        std::string text;
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] {
                return stopped_ || taken_ == blocks_ || taken_ < written_ + slots_.size();
            });
            if (stopped_ || taken_ == blocks_)
                return;
            const std::size_t block = taken_++;
            lock.unlock();
            std::exception_ptr error;
            try {
                text.clear();
                make(block, text);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !failure_)
                failure_ = error;
            Slot &slot = slots_[block % slots_.size()];
            slot.text.swap(text); // the slot's old room comes back for the next block
            slot.ready = true;
            changed_.notify_all();
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
        threads_.clear();
    }
};

} // namespace

// Returns text for a double-quoted attribute value: `a<b` becomes `a&lt;b`. The bytes tested in
// the switch never occur inside a longer UTF-8 character, so looking at single bytes cannot split
// one.
std::string escapeAttribute(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
        case '&':
            escaped += "&amp;";
            ++i;
            continue;
        case '<':
            escaped += "&lt;";
            ++i;
            continue;
        case '>':
            escaped += "&gt;";
            ++i;
            continue;
        case '"':
            escaped += "&quot;";
            ++i;
            continue;
        // Written as character references because an XML parser turns a bare tab or line end in an
        // attribute value into a space.
        case '\t':
            escaped += "&#9;";
            ++i;
            continue;
        case '\n':
            escaped += "&#10;";
            ++i;
            continue;
        case '\r':
            escaped += "&#13;";
            ++i;
            continue;
        default:
            break;
        }
        const std::size_t length = allowedCharacter(text.substr(i));
        if (length == 0) {
            escaped += replacementCharacter; // for one byte XML cannot hold
            ++i;
        } else {
            escaped.append(text.substr(i, length));
            i += length;
        }
    }
    return escaped;
}

Written writeDocument(const Network &network, std::span<const std::int32_t> y, std::ostream &out) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<network>\n";
    const auto port = [&](const std::string &opening, NetId net) {
        appendElement(text, opening, network.name(net));
        if (text.size() >= std::size_t{1} << 16)
            writeText(out, text);
    };
    for (NetId net : network.inputs())
        port(pieces().networkInput, net);
    writeText(out, text);
    std::vector<std::string> typeTexts; // escaped once per type
    for (std::uint32_t type = 0; type < network.typeCount(); ++type)
        typeTexts.push_back(escapeAttribute(network.typeName(type)) + "\">\n");
    GateWriter(network, y, typeTexts).write(out);
    for (NetId net : network.outputs())
        port(pieces().networkOutput, net);
    text.append("</network>\n");
    writeText(out, text);
    return {network.inputs().size(), network.gateCount(), network.outputs().size()};
}

namespace {

/// The attribute value that parsing `escapeAttribute(text)` gives back.
std::string_view attributeValue(std::string_view text, std::string &held) {
    if (isPlainText(text))
        return text;
    held = writtenText(text, nullptr);
    return held;
}

} // namespace

Document networkDocument(const Network &network, std::span<const std::int32_t> y,
                         Document::Reading reading) {
    using Kind = Document::Kind;
    Document::Builder builder(reading);
    // writeDocument() puts every element on a line of its own, a root child's `<` in column 3
    // and a pin's in column 5, after the declaration and the root's start tag; no text spans
    // lines, since line breaks in texts are written as references.
    const bool places = reading == Document::Reading::Places;
    std::uint32_t line = 3;
    const auto placeChild = [&] {
        if (places)
            builder.placeLastChild({line, 3});
        ++line;
    };
    const auto placePin = [&] {
        if (places)
            builder.placeLastPin({line, 5});
        ++line;
    };
    builder.root("network");
    std::string held;
    for (NetId net : network.inputs()) {
        builder.addPort(Kind::Input, attributeValue(network.name(net), held));
        placeChild();
    }
    std::vector<std::string> typeTexts; // once per type
    typeTexts.reserve(network.typeCount());
    for (std::uint32_t type = 0; type < network.typeCount(); ++type)
        typeTexts.emplace_back(attributeValue(network.typeName(type), held));
    for (GateId g = 0; g < network.gateCount(); ++g) {
        char digits[16];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), y[g]).ptr;
        builder.addGate(std::string_view(digits, static_cast<std::size_t>(end - digits)),
                        typeTexts[network.gateType(g)]);
        placeChild();
        for (NetId net : network.gateInputs(g)) {
            builder.addPin(Kind::InputPin, attributeValue(network.name(net), held));
            placePin();
        }
        for (NetId net : network.gateOutputs(g)) {
            builder.addPin(Kind::OutputPin, attributeValue(network.name(net), held));
            placePin();
        }
        ++line; // the end tag
    }
    for (NetId net : network.outputs()) {
        builder.addPort(Kind::Output, attributeValue(network.name(net), held));
        placeChild();
    }
    if (builder.textsFull())
        throw EDOMParseError(parseErrorMessage(std::string(Document::Builder::fullReason), 0, {}));
    return std::move(builder).take();
}

} // namespace quendral::convert

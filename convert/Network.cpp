#include "Network.h"

#include <quendral/map/Document.h>

#include <algorithm>
#include <limits>

namespace quendral::convert {

namespace {

constexpr NetId undriven = std::numeric_limits<NetId>::max();
constexpr NetId drivenByInput = undriven - 1;

std::string place(PositionUnit unit, std::uint64_t position) {
    return unit == PositionUnit::Line ? std::to_string(position)
                                      : "byte " + std::to_string(position);
}

} // namespace

NetlistError::NetlistError(PositionUnit unit, std::uint64_t position, const std::string &reason)
    : std::runtime_error(reason), where_(place(unit, position)) {}

std::string Network::placeText(std::uint64_t position) const {
    return unit_ == PositionUnit::Line ? "line " + std::to_string(position)
                                       : "byte " + std::to_string(position);
}

void Network::fail(std::uint64_t position, const std::string &reason) const {
    if (position == nowhere)
        throw NetlistError(reason);
    throw NetlistError(unit_, position, reason);
}

NetId Network::netNamed(std::string_view name) {
    if (const auto found = byName_.find(name); found != byName_.end())
        return found->second;
    const NetId net = addNet();
    nameFromSource(net, name);
    return net;
}

NetId Network::addNet() {
    names_.emplace_back();
    return static_cast<NetId>(names_.size() - 1);
}

bool Network::nameFromSource(NetId net, std::string_view name) {
    if (name.empty() || taken_.contains(name))
        return false;
    names_[net] = name;
    taken_.insert(names_[net]);
    byName_.emplace(names_[net], net);
    return true;
}

void Network::nameGenerated(NetId net, std::string base) {
    // Generated bases are distinct among themselves; only a source name can be in the way.
    if (!taken_.contains(base)) {
        names_[net] = std::move(base);
        return;
    }
    for (std::size_t suffix = 1;; ++suffix) {
        std::string candidate = base + "_" + std::to_string(suffix);
        if (!taken_.contains(candidate)) {
            names_[net] = std::move(candidate);
            taken_.insert(names_[net]);
            return;
        }
    }
}

std::uint32_t Network::typeId(std::string_view type, bool sequential) {
    const auto [where, fresh] =
        typeIndex_.emplace(std::string(type), static_cast<std::uint32_t>(typeNames_.size()));
    if (fresh) {
        typeNames_.emplace_back(type);
        typeSequential_.push_back(sequential);
    }
    return where->second;
}

GateId Network::addGate(std::uint32_t type, std::span<const NetId> inputs,
                        std::span<const NetId> outputs, std::uint64_t position) {
    pins_.insert(pins_.end(), inputs.begin(), inputs.end());
    outputBegin_.push_back(static_cast<std::uint32_t>(pins_.size()));
    pins_.insert(pins_.end(), outputs.begin(), outputs.end());
    pinBegin_.push_back(static_cast<std::uint32_t>(pins_.size()));
    gateType_.push_back(type);
    gatePosition_.push_back(position);
    return static_cast<GateId>(gateType_.size() - 1);
}

GateId Network::addGatePins(std::uint32_t type, std::span<const NetId> pins,
                            std::uint64_t position) {
    return addGate(type, pins, {}, position);
}

void Network::setPinDirections(GateId gate, const std::vector<bool> &isOutput) {
    const auto begin = pins_.begin() + pinBegin_[gate];
    std::vector<NetId> inputs, outputs;
    for (std::size_t i = 0; i < isOutput.size(); ++i)
        (isOutput[i] ? outputs : inputs).push_back(begin[static_cast<std::ptrdiff_t>(i)]);
    std::copy(outputs.begin(), outputs.end(), std::copy(inputs.begin(), inputs.end(), begin));
    outputBegin_[gate] = pinBegin_[gate] + static_cast<std::uint32_t>(inputs.size());
}

std::span<const NetId> Network::gateInputs(GateId gate) const {
    return {pins_.data() + pinBegin_[gate], pins_.data() + outputBegin_[gate]};
}

std::span<const NetId> Network::gateOutputs(GateId gate) const {
    return {pins_.data() + outputBegin_[gate], pins_.data() + pinBegin_[gate + 1]};
}

void Network::addInput(NetId net, std::uint64_t position) {
    inputs_.push_back(net);
    inputPosition_.push_back(position);
}

void Network::addOutput(NetId net, std::uint64_t position) {
    outputs_.push_back(net);
    outputPosition_.push_back(position);
}

void Network::checkDrivers() const {
    std::vector<NetId> driver(names_.size(), undriven); // a gate, drivenByInput or undriven
    std::vector<std::uint64_t> definedAt(names_.size(), nowhere);
    const auto define = [&](NetId net, NetId by, std::uint64_t position) {
        if (driver[net] != undriven) {
            const std::uint64_t earlier = definedAt[net];
            fail(position, "signal '" + std::string(name(net)) + "' is already defined" +
                               (earlier != nowhere ? " on " + placeText(earlier) : std::string()));
        }
        driver[net] = by;
        definedAt[net] = position;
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

/// Every gate's level by Kahn's algorithm; nets no gate drives are level 0.
std::vector<std::int64_t> Network::levels() const {
    const std::size_t count = gateCount();
    std::vector<GateId> driver(names_.size(), undriven);
    for (GateId g = 0; g < count; ++g)
        for (NetId net : gateOutputs(g))
            driver[net] = g;

    // Edges from each gate to the gates that read its outputs, as one array (CSR).
    std::vector<std::uint32_t> pending(count, 0), edgeBegin(count + 1, 0);
    const auto forEachEdge = [&](auto visit) {
        for (GateId g = 0; g < count; ++g) {
            if (isSequential(g))
                continue;
            for (NetId net : gateInputs(g))
                if (driver[net] != undriven && !isSequential(driver[net]))
                    visit(driver[net], g);
        }
    };
    forEachEdge([&](GateId from, GateId to) {
        ++edgeBegin[from + 1];
        ++pending[to];
    });
    for (std::size_t g = 0; g < count; ++g)
        edgeBegin[g + 1] += edgeBegin[g];
    std::vector<GateId> consumers(edgeBegin[count]);
    {
        std::vector<std::uint32_t> fill(edgeBegin.begin(), edgeBegin.end() - 1);
        forEachEdge([&](GateId from, GateId to) { consumers[fill[from]++] = to; });
    }

    std::vector<std::int64_t> level(count, -1);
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
        level[g] = isSequential(g) || gateInputs(g).empty() ? 0 : highest + 1;
        for (std::uint32_t e = edgeBegin[g]; e < edgeBegin[g + 1]; ++e)
            if (--pending[consumers[e]] == 0)
                ready.push_back(consumers[e]);
    }

    const auto stuck = std::find(level.begin(), level.end(), -1);
    if (stuck == level.end())
        return level;
    // Every stuck gate reads a stuck gate, so following them for `count` steps ends on a loop.
    GateId g = static_cast<GateId>(stuck - level.begin());
    for (std::size_t step = 0; step < count; ++step)
        for (NetId net : gateInputs(g))
            if (driver[net] != undriven && level[driver[net]] == -1) {
                g = driver[net];
                break;
            }
    const auto outputs = gateOutputs(g);
    fail(gatePosition_[g], "signal '" + std::string(outputs.empty() ? "" : name(outputs.front())) +
                               "' depends on itself through a loop with no flip-flop");
}

std::vector<std::int32_t> Network::positions(YMode mode) const {
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    const std::size_t count = gateCount();
    const auto level = levels(); // refuses loops in either mode
    std::vector<std::int32_t> y(count);
    if (mode == YMode::Order) {
        if (count > 0 && static_cast<std::uint64_t>(count - 1) > largest)
            throw NetlistError("too many gates for 32-bit y: " + std::to_string(count));
        for (std::size_t g = 0; g < count; ++g)
            y[g] = static_cast<std::int32_t>(g);
        return y;
    }
    const std::int64_t height = count == 0 ? 0 : *std::max_element(level.begin(), level.end()) + 1;
    std::vector<std::int64_t> width(static_cast<std::size_t>(height), 0);
    std::vector<std::int64_t> index(count);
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

/// Collects the document and hands it to the stream in large pieces.
class Buffered {
public:
    explicit Buffered(std::ostream &out) : out_(out) { text_.reserve(chunk + 4096); }
    ~Buffered() { flush(); }
    Buffered(const Buffered &) = delete;
    Buffered &operator=(const Buffered &) = delete;

    Buffered &operator<<(std::string_view piece) {
        text_ += piece;
        if (text_.size() >= chunk)
            flush();
        return *this;
    }
    void flush() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    static constexpr std::size_t chunk = 1 << 16;
    std::ostream &out_;
    std::string text_;
};

void writeElement(Buffered &out, std::string_view indent, std::string_view element,
                  std::string_view id) {
    out << indent << "<" << element << " " << vocabulary::id << "=\"" << escapeAttribute(id)
        << "\"/>\n";
}

/// The length of the UTF-8 character XML allows at the start of `text`, 0 when there is none.
std::size_t allowedCharacter(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    std::size_t length;
    std::uint32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool shortest =
        (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
    const bool allowed =
        code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
    return shortest && allowed ? length : 0;
}

} // namespace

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
            escaped += "\xEF\xBF\xBD"; // U+FFFD for one byte XML cannot hold
            ++i;
        } else {
            escaped.append(text.substr(i, length));
            i += length;
        }
    }
    return escaped;
}

Written writeDocument(const Network &network, std::span<const std::int32_t> y, std::ostream &out) {
    Buffered document(out);
    document << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<network>\n";
    for (NetId net : network.inputs())
        writeElement(document, "  ", vocabulary::input, network.name(net));
    std::vector<std::string> typeTexts; // escaped once per type
    for (GateId g = 0; g < network.gateCount(); ++g) {
        const std::uint32_t type = network.gateType(g);
        if (type >= typeTexts.size())
            typeTexts.resize(type + 1);
        if (typeTexts[type].empty())
            typeTexts[type] = escapeAttribute(network.typeName(type)) + "\">\n";
        document << "  <" << vocabulary::gate << " " << vocabulary::y << "=\""
                 << std::to_string(y[g]) << "\" " << vocabulary::type << "=\"" << typeTexts[type];
        for (NetId net : network.gateInputs(g))
            writeElement(document, "    ", vocabulary::input, network.name(net));
        for (NetId net : network.gateOutputs(g))
            writeElement(document, "    ", vocabulary::output, network.name(net));
        document << "  </" << vocabulary::gate << ">\n";
    }
    for (NetId net : network.outputs())
        writeElement(document, "  ", vocabulary::output, network.name(net));
    document << "</network>\n";
    return {network.inputs().size(), network.gateCount(), network.outputs().size()};
}

} // namespace quendral::convert

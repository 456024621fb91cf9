/*
 * Turns a network file into the data the window shows, in steps that depend on each other.
 * readNetwork() builds the document, then the netlist from it, then the drawing from the netlist.
 * checkLoaded() and listMap() read that result while the document is still held, one collecting
 * problems with their targets, the other noting where gate headers fall as the map's text streams
 * past. install() moves their results into the shared Loaded, and dropDocument() must come after
 * both, since they dereference the document. One atomic flag is polled between and during the
 * steps, and a set flag leaves them as a Cancelled exception.
 */
#include "Loaded.h"

#include <quendral/convert/Conversion.h>
#include <quendral/convert/NetworkFile.h>

#include <quendral/layout/Layout.h>
#include <quendral/map/Listing.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sstream>
#include <string_view>

namespace quendral::view {

using layout::none;

void stopIfCancelled(const std::atomic_bool &cancel) {
    // Relaxed order is enough because the flag carries no other data: a late view of it merely
    // delays the stop.
    if (cancel.load(std::memory_order_relaxed))
        throw Cancelled();
}

namespace {

/// Finds the line of each gate's header among the map's lines, hands every line on, and stops
/// the listing now and then when it is cancelled.
class MapLineFinder final : public LineSink {
public:
    MapLineFinder(const layout::Netlist &netlist, LineSink &next, const std::atomic_bool &cancel)
        : netlist_(netlist), next_(next), cancel_(cancel) {
        lines_.gateLine.reserve(netlist.gateCount());
    }
    // Looks for one header at a time: with two gates found so far, only the header of number 3 is
    // compared, so a later gate's header would not match before it. This keeps gateLine ascending
    // and its index equal to the number minus 1.
    void appendLine(std::string_view line) override {
        const auto number = static_cast<std::uint32_t>(lines_.gateLine.size() + 1);
        if (number <= netlist_.gateCount()) {
            const std::uint32_t gate = netlist_.gateNumbered(number);
            if (gate != none &&
                line == formatter_.gateHeader(number, netlist_.gateType(layout::GateIndex(gate))))
                lines_.gateLine.push_back(lineCount_);
        }
        next_.appendLine(line);
        // A line handed over may itself contain line breaks, and each starts another line of the
        // text: one with two breaks moves the count by 3. Counting after the comparison above
        // leaves a header with the number of its own first line.
        lineCount_ += 1 + static_cast<std::uint32_t>(std::ranges::count(line, '\n'));
        if (lineCount_ % 65536 == 0)
            stopIfCancelled(cancel_);
    }
    // Moves the lines out, so the finder is finished with once this is called.
    MapLines take() { return std::move(lines_); }

private:
    const layout::Netlist &netlist_;
    LineSink &next_;
    const std::atomic_bool &cancel_;
    MapLines lines_;
    LineFormatter formatter_;
    std::uint32_t lineCount_ = 0;
};

// A strict order by line, then column: 3:9 comes before 4:1. The sort and the binary search in
// ProblemTargets must share it.
bool placeBefore(SourcePlace a, SourcePlace b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

} // namespace

std::uint32_t MapLines::gateNumberAtLine(std::uint32_t line) const {
    const auto after = std::upper_bound(gateLine.begin(), gateLine.end(), line);
    return static_cast<std::uint32_t>(after - gateLine.begin());
}

// Only the end of each text is stored: adding "ab" and then "cde" leaves ends 2 and 5. The code is
// kept as a view, so its characters must outlive the list.
void ProblemList::add(const Problem &problem, ProblemTarget target) {
    entries_.push_back({problem.code, problem.place, target, problem.severity});
    texts_ += problem.text;
    textEnd_.push_back(texts_.size());
}

void ProblemList::shrink() {
    entries_.shrink_to_fit();
    textEnd_.shrink_to_fit();
    texts_.shrink_to_fit();
}

// A text starts where the one before it ends: with ends 2 and 5, index 1 yields three characters
// from offset 2. The index is not checked, and the view holds only until the texts change or move.
std::string_view ProblemList::text(std::size_t index) const noexcept {
    const std::size_t start = index == 0 ? 0 : textEnd_[index - 1];
    return std::string_view(texts_).substr(start, textEnd_[index] - start);
}

// Marks refer to problems by row, so this runs after the last add(); calling it again rebuilds
// them from nothing.
void ProblemList::placeMarks(const layout::Drawing &drawing) {
    marks_.clear();
    for (std::size_t problem = 0; problem < entries_.size(); ++problem)
        if (const layout::Terminal terminal = entries_[problem].target.terminal;
            terminal != layout::Terminal::nothing() && drawing.isDrawn(terminal))
            marks_.push_back(
                {drawing.terminalPosition(terminal), static_cast<std::uint32_t>(problem)});
    // marksIn() searches by x and relies on this order.
    std::ranges::sort(marks_, [](const ProblemMark &a, const ProblemMark &b) {
        return a.at.x != b.at.x ? a.at.x < b.at.x : a.at.y < b.at.y;
    });
    marks_.shrink_to_fit();
}

// Jumps to the first mark at or right of the area's left edge and walks to its right edge, testing
// the height for each mark. The limit is compared with the whole size of `found`, so marks already
// in it count too.
void ProblemList::marksIn(const layout::Rect &area, std::size_t most,
                          std::vector<ProblemMark> &found) const {
    const auto byX = [](const ProblemMark &mark, layout::Coord x) { return mark.at.x < x; };
    for (auto mark = std::lower_bound(marks_.begin(), marks_.end(), area.x, byX);
         mark != marks_.end() && mark->at.x <= area.right() && found.size() < most; ++mark)
        if (area.contains(mark->at))
            found.push_back(*mark);
}

namespace {

/// Finds what a problem of a document points at in its netlist and drawing.
class ProblemTargets {
public:
    ProblemTargets(const Loaded &loaded, const Document &document)
        : loaded_(loaded), document_(document) {
        // Each root child's gate or port index.
        const std::size_t children = document.childCount(document.root());
        childGate_.resize(children);
        // Separate counters for inputs, gates and the rest, since each kind has its own index
        // range: Input, Gate, Gate, Output become 0, 0, 1, 0. The lookups in of() use these as
        // netlist indices, so both must number in document order.
        std::array<std::uint32_t, 3> counts{};
        for (std::size_t child = 0; child < children; ++child) {
            const auto kind = document.child(document.root(), child).kind;
            const std::size_t which = kind == Document::Kind::Input  ? 0
                                      : kind == Document::Kind::Gate ? 1
                                                                     : 2;
            childGate_[child] = counts[which]++;
        }
        // The root children in the order of their places.
        childBySource_.resize(children);
        for (std::size_t child = 0; child < children; ++child)
            childBySource_[child] = static_cast<std::uint32_t>(child);
        // The binary search in of() needs the children by place, which need not be their order
        // under the root.
        std::ranges::stable_sort(childBySource_, [&document](std::uint32_t a, std::uint32_t b) {
            return placeBefore(document.place(document.child(document.root(), a)),
                               document.place(document.child(document.root(), b)));
        });
    }

    ProblemTarget of(const Problem &problem) const;

private:
    const Loaded &loaded_;
    const Document &document_;
    std::vector<std::uint32_t> childGate_; ///< per root child, its gate or port index
    std::vector<std::uint32_t> childBySource_;
};

ProblemTarget ProblemTargets::of(const Problem &problem) const {
    ProblemTarget target;
    const Document &doc = document_;
    const auto after =
        std::upper_bound(childBySource_.begin(), childBySource_.end(), problem.place,
                         [&doc](SourcePlace place, std::uint32_t child) {
                             return placeBefore(place, doc.place(doc.child(doc.root(), child)));
                         });
    // Nothing starts at or before the problem, so it belongs to the root or there are no children;
    // the target stays empty.
    if (after == childBySource_.begin())
        return target;
    const std::uint32_t child = *(after - 1);
    const Document::Node node = doc.child(doc.root(), child);
    const auto &drawing = *loaded_.drawing;
    const auto &netlist = *loaded_.netlist;
    if (node.kind == Document::Kind::Gate) {
        target.gate = childGate_[child];
        target.element = drawing.elementOfGate(layout::GateIndex(target.gate));
        if (doc.place(node) == problem.place)
            return target;
        // A problem at one of the gate's pins: that pin's net too.
        const layout::Terminal first = netlist.firstPin(layout::GateIndex(target.gate));
        // The pin's offset from the first pin serves as the child's index within the gate, so pins
        // and the gate's children must run in the same order.
        for (layout::Terminal pin = first; pin < netlist.endPin(layout::GateIndex(target.gate));
             ++pin)
            if (doc.place(doc.child(node, pin - first)) == problem.place) {
                target.net = netlist.netOf(pin);
                target.terminal = pin;
                return target;
            }
        return {}; // an element inside the gate that the map skips
    }
    // Inside a port's element but not at its start: no port is named.
    if (doc.place(node) != problem.place)
        return target;
    const std::uint32_t port = childGate_[child];
    if (node.kind == Document::Kind::Input) {
        target.element = drawing.elementOfInput(layout::PortIndex(port));
        target.terminal = netlist.inputTerminal(layout::PortIndex(port));
    } else {
        target.element = drawing.elementOfOutput(layout::PortIndex(port));
        target.terminal = netlist.outputTerminal(layout::PortIndex(port));
    }
    target.net = netlist.netOf(target.terminal);
    return target;
}

} // namespace

namespace {

QString quotedText(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A converter's warning in the window's words, after its place (SOURCE:LINE).
std::string windowText(const convert::ConversionWarning &warning) {
    const convert::Warning &parts = warning.warning;
    const char *const said = parts.code == convert::WarningCode::TypeSuffixed
                                 ? QT_TRANSLATE_NOOP("Loaded", "typ %1 je zapsán jako %2: %3 je "
                                                               "už id typu %4")
                                 : QT_TRANSLATE_NOOP("Loaded", "název %1 je zapsán jako %2: %3 "
                                                               "je už id názvu %4");
    // The four texts go in through one arg() call, so a "%1" within a signal's name is not taken
    // for a placeholder, as it could be in chained calls.
    QString text = QCoreApplication::translate("Loaded", said)
                       .arg(quotedText(parts.source), quotedText(parts.written),
                            quotedText(parts.wanted), quotedText(parts.holder));
    if (parts.holderPosition != convert::nowhere)
        text += (warning.unit == convert::PositionUnit::Line
                     ? QCoreApplication::translate("Loaded", " (řádek %1)")
                     : QCoreApplication::translate("Loaded", " (bajt %1)"))
                    .arg(parts.holderPosition);
    if (parts.notUtf8)
        text += QCoreApplication::translate(
            "Loaded", "; text není v UTF-8 (quendral-convert --encoding NÁZEV jej přečte)");
    return warning.place + ": " + text.toStdString();
}

} // namespace

void Loaded::install(Listing &listing) {
    mapLines = std::move(listing.mapLines);
    problems = std::move(listing.problems);
}

void returnFreedMemory() {
#ifdef __GLIBC__
    // Zero asks glibc to keep no spare room at the top of the heap.
    malloc_trim(0);
#endif
}

std::shared_ptr<Loaded> readNetwork(const std::filesystem::path &path,
                                    const convert::VerilogOptions &verilog,
                                    const std::atomic_bool &cancel) {
    auto loaded = std::make_shared<Loaded>();
    loaded->path = path;
    try {
        convert::NetworkFileOptions options;
        options.reading = Document::Reading::Places;
        options.verilog = verilog;
        convert::NetworkFile file = convert::readNetworkFile(path.string(), options);
        loaded->document = std::make_unique<Document>(std::move(file.document));
        for (const convert::ConversionWarning &warning : file.warnings)
            loaded->conversionWarnings.push_back(windowText(warning));
    } catch (const convert::NetlistError &error) {
        // Passes on just the message, so callers get a plain runtime_error; other failures leave
        // unchanged.
        throw std::runtime_error(error.what());
    }
    if (loaded->document->childCount(loaded->document->root()) == 0)
        throw NotANetwork();
    stopIfCancelled(cancel);
    // When the map's numbering fails, gates are numbered in document order instead, so the drawing
    // can still be made.
    loaded->netlist = std::make_unique<layout::Netlist>(layout::Netlist::fromDocument(
        *loaded->document, layout::Netlist::WhenMapFails::NumberInDocumentOrder));
    stopIfCancelled(cancel);
    loaded->drawing = std::make_unique<layout::Drawing>(layout::layoutNetwork(*loaded->netlist));
    stopIfCancelled(cancel);
    return loaded;
}

ProblemList checkLoaded(const Loaded &loaded, const std::atomic_bool &cancel) {
    const Document &document = *loaded.document;
    ProblemList problems;
    const ProblemTargets targets(loaded, document);
    // Converter warnings take the first rows, with a default place and an empty target, so they
    // get no mark in the drawing.
    for (const std::string &warning : loaded.conversionWarnings)
        problems.add({{}, Problem::Severity::Warning, warning, conversionWarning}, {});
    std::size_t count = 0;
    checkNetwork(
        document,
        [&](const Problem &problem) {
            problems.add(problem, targets.of(problem));
            // Polls once per 4096 problems; a network with fewer reaches just the check after the
            // loop. The exception passes out through checkNetwork().
            if (++count % 4096 == 0)
                stopIfCancelled(cancel);
        },
        ProblemLanguage::Czech);
    stopIfCancelled(cancel);
    problems.shrink();
    problems.placeMarks(*loaded.drawing);
    return problems;
}

// The finder stands between the lister and `text`, forwarding each line as it counts, so the map
// is produced in a single pass.
MapLines listMap(const Loaded &loaded, LineSink &text, const std::atomic_bool &cancel) {
    MapLineFinder finder(*loaded.netlist, text, cancel);
    listNetwork(*loaded.document, finder);
    stopIfCancelled(cancel);
    return finder.take();
}

void Loaded::dropDocument() {
    if (document) {
        // The texts are taken out before the document is destroyed because the netlist's ids and
        // types still view them. A second call finds no document and does nothing.
        documentTexts = std::move(*document).takeTexts();
        document.reset();
    }
}

} // namespace quendral::view

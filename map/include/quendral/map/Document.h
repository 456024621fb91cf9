#pragma once

// Document: the parsed model of a network description document, what one reading of the file
// yields. The main window's document component that holds it is TXMLDocument (XMLDocument.h).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quendral/map/SourcePlaces.h>

namespace quendral {

/// The vocabulary of a network description document. Names are matched exactly as written,
/// case-sensitive, so a prefixed name such as "n:gate" is not a gate.
namespace vocabulary {
inline constexpr std::string_view input = "input";
inline constexpr std::string_view gate = "gate";
inline constexpr std::string_view output = "output";
inline constexpr std::string_view id = "id";
inline constexpr std::string_view y = "y";
inline constexpr std::string_view type = "type";
} // namespace vocabulary

/// The parsed model of a network description document. The command line and the checks use it
/// directly; the main window reaches it through its document component, TXMLDocument.
///
/// The document is read in one streaming pass into a compact model of exactly what the network
/// map reads: the root element's `input`, `gate` and `output` children in document order, their
/// attributes, and each gate's `input` and `output` pins. Every other node (text, comments,
/// foreign elements, anything nested deeper) is dropped while reading, because none of them can
/// ever show in the map. The four node operations below are answered from this model. Read with
/// places (for checking a network), it also keeps where each of its elements stands in the file
/// and the skipped elements whose names look meant for the map.
class Document {
public:
    enum class Kind : std::uint8_t { Root, Input, Gate, Output, InputPin, OutputPin };

    /// A node of the document: the root element or one of the elements the map reads.
    struct Node {
        Kind kind;
        std::uint32_t index; ///< position in the list of its kind (root children or pins)
    };

    /// What is kept besides the model: with `Places`, where each element stands in the file and
    /// the elements the map skips although their names look meant (for checking a network).
    enum class Reading : std::uint8_t { ModelOnly, Places };

    /// An element the map skips although its name looks meant: `Gate`, `OUTPUT`, `n:gate`, or a
    /// `gate` inside a gate. Kept only when reading with places.
    struct SkippedElement {
        std::string name; ///< as written, with its prefix
        SourcePlace place;
        std::uint32_t keptBefore; ///< how many kept elements (root children and pins) precede it
    };

    /// Reads and parses the file at `path`. Throws EDOMParseError when the file cannot be
    /// read or is not well-formed, EOleException when no parser can be created.
    static Document open(const std::filesystem::path &path, Reading reading = Reading::ModelOnly);
    /// Reads and parses the document that `in` delivers (standard input, say); `name` stands for
    /// it in the failure's reason. Failures as for open().
    static Document read(std::istream &in, std::string_view name,
                         Reading reading = Reading::ModelOnly);
    /// Parses a document held in memory; failures as for open().
    static Document parse(std::string_view bytes, Reading reading = Reading::ModelOnly);

    class Builder;

    /// The root element.
    Node root() const noexcept { return {Kind::Root, 0}; }
    /// Number of children of `node` that the model keeps.
    std::size_t childCount(Node node) const noexcept;
    /// Child at `position`, 0 ≤ position < childCount(node), in document order.
    Node child(Node node, std::size_t position) const noexcept;
    /// The element's name as written ("input", "gate" or "output" for every child).
    std::string_view name(Node node) const noexcept;
    /// Attribute value by name as UTF-8, or nothing when the element has no such attribute.
    std::optional<std::string_view> attribute(Node node,
                                              std::string_view attributeName) const noexcept;

    /// Hints that a child of the root will be read soon: stage 1 fetches the element at
    /// `position`, stage 2 (once the element has arrived) its pins and texts. Listing gates in
    /// sorted order jumps all over a large document; fetching ahead hides most of the memory
    /// latency.
    void prefetchChild(std::size_t position) const noexcept;
    void prefetchContents(Node node) const noexcept;

    /// A document's attribute texts, alive on their own (see takeTexts()).
    class Texts {
    public:
        Texts() = default;

    private:
        friend class Document;
        std::vector<std::unique_ptr<char[]>> blocks_;
    };
    /// Moves the attribute texts out and frees everything else: views of the texts that a
    /// reader keeps (a netlist's ids and types, say) stay valid while the result lives, and the
    /// document is left empty. For a large document that is not needed once read into another
    /// form.
    Texts takeTexts() &&;

    /// Counts for the curious (tests, benchmarks).
    std::size_t gateCount() const noexcept { return gateCount_; }
    /// The pins of all gates together.
    std::size_t pinCount() const noexcept { return pins_.size(); }

    /// Whether the document was read with places.
    bool hasPlaces() const noexcept { return reading_ == Reading::Places; }
    /// Where a root child or pin stands: the `<` of its start tag, or for an element from an
    /// entity the `&` of the outermost reference. Line 0 when read without places.
    SourcePlace place(Node node) const noexcept;
    /// The skipped elements that look meant, in document order (empty without places).
    const std::vector<SkippedElement> &skippedElements() const noexcept { return skipped_; }

private:
    /// A text in the store; `size == absent` marks an attribute the element lacks.
    struct Text {
        static constexpr std::uint32_t absent = 0xFFFFFFFFu;
        std::uint32_t offset = 0;
        std::uint32_t size = absent;
    };

    /// Attribute texts, kept in blocks so that growing the store never moves what it holds.
    class TextStore {
    public:
        /// Keeps a copy of `text`; nothing when the store is full (4 GiB).
        std::optional<Text> keep(std::string_view text);
        std::string_view view(Text text) const noexcept;
        /// Hands the blocks over; the store is left empty.
        std::vector<std::unique_ptr<char[]>> takeBlocks() noexcept;

    private:
        static constexpr unsigned offsetBits = 20;
        static constexpr std::size_t firstBlockSize = std::size_t{4} << 10;
        static constexpr std::size_t largestBlockSize = std::size_t{1} << offsetBits;
        static constexpr std::size_t maxBlocks = std::size_t{1} << (32 - offsetBits);

        std::vector<std::unique_ptr<char[]>> blocks_;
        std::size_t lastBlockSize_ = 0;
        std::size_t usedInLastBlock_ = 0;
    };

    /// An `input`, `gate` or `output` child of the root.
    struct Element {
        Text first;                 ///< `id` of inputs and outputs; `y` of gates
        Text second;                ///< `type` of gates
        std::uint32_t firstPin = 0; ///< pins up to the next element's firstPin are this gate's
        Kind kind = Kind::Input;
    };
    /// A pin of a gate.
    struct Pin {
        Text id;
        Kind kind = Kind::InputPin;
    };

    std::optional<std::string_view> text(const Text &t) const noexcept;
    std::uint32_t endPin(std::uint32_t child) const noexcept;

    // Deques grow without copying, which keeps the peak memory of large documents low.
    // A gate's texts (`y`, `type`, its pins' `id`) lie side by side in the store, and its pins
    // side by side in pins_, so listing a gate touches few places in memory.
    std::string rootName_;
    std::deque<Element> children_; ///< the root's children the map reads
    std::deque<Pin> pins_;         ///< all gates' pins, gate after gate
    TextStore texts_;
    std::size_t gateCount_ = 0;

    // Kept only when reading with places.
    Reading reading_ = Reading::ModelOnly;
    PlaceList childPlaces_; ///< of children_, index for index
    PlaceList pinPlaces_;   ///< of pins_, index for index
    std::vector<SkippedElement> skipped_;
};

/// Builds a document element by element, as reading its text does: the parser builds through
/// it, and so does a converter that holds a network, without writing the text and parsing it.
/// An attribute given as nothing is one the element lacks.
class Document::Builder {
public:
    explicit Builder(Reading reading = Reading::ModelOnly) { document_.reading_ = reading; }

    /// The root element, by its name as written.
    void root(std::string_view name) { document_.rootName_ = name; }
    bool hasRoot() const noexcept { return !document_.rootName_.empty(); }
    /// An `input` (Kind::Input) or `output` (Kind::Output) child of the root.
    void addPort(Kind kind, std::optional<std::string_view> id);
    void addGate(std::optional<std::string_view> y, std::optional<std::string_view> type);
    /// An `input` (Kind::InputPin) or `output` (Kind::OutputPin) pin of the last gate.
    void addPin(Kind kind, std::optional<std::string_view> id);

    /// Where the root child or pin just added stands (only when building with places).
    void placeLastChild(SourcePlace place) { document_.childPlaces_.push_back(place); }
    void placeLastPin(SourcePlace place) { document_.pinPlaces_.push_back(place); }
    void addSkipped(SkippedElement element) { document_.skipped_.push_back(std::move(element)); }

    /// How many root children and pins are kept so far.
    std::size_t keptCount() const noexcept {
        return document_.children_.size() + document_.pins_.size();
    }
    /// The bytes of the texts and elements kept so far.
    std::uint64_t bytesKept() const noexcept { return bytesKept_; }
    /// Whether a text found the store full (4 GiB): it was kept as absent.
    bool textsFull() const noexcept { return textsFull_; }
    /// What a full store means, for the failure's reason.
    static constexpr std::string_view fullReason =
        "The document holds more attribute text than can be kept (4 GiB)";

    Document take() && { return std::move(document_); }

private:
    Text keep(std::optional<std::string_view> text);

    Document document_;
    std::uint64_t bytesKept_ = 0;
    bool textsFull_ = false;
};

} // namespace quendral

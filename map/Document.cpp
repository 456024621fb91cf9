#include <quendral/map/Document.h>

#include <quendral/map/Failure.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <limits>
#include <mutex>
#include <new>
#include <unistd.h>
#include <utility>

namespace quendral {

/// Where the parser's bytes come from: a file read with our own I/O, or memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Fills up to `capacity` bytes; returns the count, 0 at the end, -1 on a read error.
    virtual int read(char *buffer, int capacity) noexcept = 0;
    /// The system's text for the read error, empty when there was none.
    const std::string &readError() const noexcept { return readError_; }

protected:
    std::string readError_;
};

namespace {

class FileSource final : public ByteSource {
public:
    // A named pipe would block the open until some writer came; opened without blocking it
    // opens at once and, with no writer, reads as empty. Reads block again as usual.
    explicit FileSource(const std::filesystem::path &path)
        : path_(path.string()), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        if (fd_ < 0)
            readError_ = fileFailureReason("open", path_, std::strerror(errno));
        else
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    ~FileSource() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    int read(char *buffer, int capacity) noexcept override {
        for (;;) {
            const ssize_t count = ::read(fd_, buffer, static_cast<std::size_t>(capacity));
            if (count >= 0)
                return static_cast<int>(count);
            if (errno != EINTR) {
                readError_ = fileFailureReason("read", path_, std::strerror(errno));
                return -1;
            }
        }
    }

private:
    std::string path_; ///< as the caller gave it, for the failure's reason
    int fd_;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
    int read(char *buffer, int capacity) noexcept override {
        const std::size_t count = std::min(rest_.size(), static_cast<std::size_t>(capacity));
        std::memcpy(buffer, rest_.data(), count);
        rest_.remove_prefix(count);
        return static_cast<int>(count);
    }

private:
    std::string_view rest_;
};

/// A stream the caller has opened, such as standard input.
class StreamSource final : public ByteSource {
public:
    StreamSource(std::istream &in, std::string_view name) : in_(in), name_(name) {}

    int read(char *buffer, int capacity) noexcept override {
        try {
            errno = 0;
            in_.read(buffer, capacity);
            if (!in_.bad())
                return static_cast<int>(in_.gcount());
        } catch (...) {
        }
        readError_ = fileFailureReason("read", name_, std::strerror(errno != 0 ? errno : EIO));
        return -1;
    }

private:
    std::istream &in_;
    std::string name_; ///< what the caller calls the stream, for the failure's reason
};

/// The structured error callback's error: `xmlError *` up to libxml2 2.11, `const xmlError *`
/// since 2.12. Taken from the callback's own type, so that either version's handler fits.
template <typename Callback> struct ErrorParameter;
template <typename Error> struct ErrorParameter<void (*)(void *, Error *)> {
    using type = Error *;
};
using XmlErrorPointer = ErrorParameter<xmlStructuredErrorFunc>::type;

void initialiseLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

#if LIBXML_VERSION >= 21400
/// External entities and DTDs are never fetched: the document alone is read.
xmlParserErrors refuseResource(void *, const char *, const char *, xmlResourceType,
                               xmlParserInputFlags, xmlParserInputPtr *input) {
    *input = nullptr;
    return XML_IO_UNKNOWN;
}
#endif

#if LIBXML_VERSION < 21300
/// External entities and DTDs are never fetched: the document alone is read.
xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr) {
    return nullptr;
}

/// libxml2 before 2.13 has no per-parser ways to refuse external entities or to receive the
/// errors it raises without a parser (the encoding converter's): both are process-wide
/// settings. They are changed for one parse only and restored however the parse ends.
class GlobalParserSettings {
public:
    GlobalParserSettings(void *errorContext, xmlStructuredErrorFunc errorHandler)
        : previousErrorHandler_(xmlStructuredError),
          previousErrorContext_(xmlStructuredErrorContext),
          previousLoader_(xmlGetExternalEntityLoader()) {
        xmlSetStructuredErrorFunc(errorContext, errorHandler);
        xmlSetExternalEntityLoader(refuseExternalEntity);
    }
    ~GlobalParserSettings() {
        xmlSetExternalEntityLoader(previousLoader_);
        xmlSetStructuredErrorFunc(previousErrorContext_, previousErrorHandler_);
    }
    GlobalParserSettings(const GlobalParserSettings &) = delete;
    GlobalParserSettings &operator=(const GlobalParserSettings &) = delete;

private:
    xmlStructuredErrorFunc previousErrorHandler_;
    void *previousErrorContext_;
    xmlExternalEntityLoader previousLoader_;
};
#endif

/// The line of source text around the parser's current position, as the parser holds it.
std::string_view currentSourceLine(const xmlParserCtxt *parser) {
    if (parser == nullptr || parser->input == nullptr)
        return {};
    const xmlParserInput *input = parser->input;
    // Inside an entity's replacement text, report the line of the document that refers to it.
    if (input->filename == nullptr && parser->inputNr > 1)
        input = parser->inputTab[parser->inputNr - 2];
    const auto *base = reinterpret_cast<const char *>(input->base);
    const auto *current = reinterpret_cast<const char *>(input->cur);
    const auto *end = reinterpret_cast<const char *>(input->end);
    if (base == nullptr || current == nullptr || end == nullptr || current < base || current > end)
        return {};
    const std::string_view before(base, static_cast<std::size_t>(current - base));
    std::string_view after(current, static_cast<std::size_t>(end - current));
    if (after.empty() || after.front() == '\n' || after.front() == '\r') {
        // At a line's end the error belongs to the line just read.
        const auto lineStart = before.find_last_of("\r\n");
        return before.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
    }
    const auto lineStart = before.find_last_of("\r\n");
    const auto startOffset = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    const auto lineEnd = after.find_first_of("\r\n");
    return std::string_view(base + startOffset,
                            (current - base) - startOffset + std::min(lineEnd, after.size()));
}

/// The start of a source line as valid UTF-8: bytes that are not part of a valid character
/// (the text of a document in a broken encoding) and NULs become U+FFFD. The message shows at most
/// 40 characters of it, which never take more than 160 bytes.
std::string sourceExcerpt(std::string_view line) {
    line = line.substr(0, 160);
    std::string excerpt;
    excerpt.reserve(line.size());
    while (!line.empty()) {
        int length = static_cast<int>(std::min<std::size_t>(line.size(), 4));
        // A NUL would end the message text early, so it is replaced like any broken byte.
        if (xmlGetUTF8Char(reinterpret_cast<const xmlChar *>(line.data()), &length) <= 0 ||
            length <= 0) {
            excerpt += "\xEF\xBF\xBD";
            length = 1;
        } else {
            excerpt.append(line.substr(0, static_cast<std::size_t>(length)));
        }
        line.remove_prefix(static_cast<std::size_t>(length));
    }
    return excerpt;
}

std::string withoutTrailingLineBreaks(const char *text) {
    std::string result = text != nullptr ? text : "";
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

} // namespace

/// Receives the parser's events and builds what the network map reads.
class DocumentParser {
public:
    DocumentParser(ByteSource &source, Document::Reading reading)
        : source_(source), builder_(reading) {
        if (reading == Document::Reading::Places)
            places_ = std::make_unique<SourcePlaceTracker>();
    }

    Document build();

private:
    struct Attributes {
        const xmlChar **entries; ///< five pointers each: name, prefix, URI, value, value end
        int count;
        std::optional<std::string_view> find(std::string_view name) const;
    };

    static DocumentParser *of(void *parser) {
        return static_cast<DocumentParser *>(static_cast<xmlParserCtxtPtr>(parser)->_private);
    }
    static void onStartElement(void *self, const xmlChar *localName, const xmlChar *prefix,
                               const xmlChar *, int, const xmlChar **, int attributeCount, int,
                               const xmlChar **attributes);
    static void onEndElement(void *self, const xmlChar *, const xmlChar *, const xmlChar *);
    static void onError(void *self, XmlErrorPointer error);
    static int onRead(void *self, char *buffer, int capacity);

    void startElement(std::string_view name, const xmlChar *prefix, Attributes attributes,
                      xmlParserCtxtPtr current);
    void recordPlace(std::size_t keptBefore, std::size_t depth, std::string_view name,
                     const xmlChar *prefix, xmlParserCtxtPtr current);
    void checkGrowth();
    void startRootChild(std::string_view name, Attributes attributes);
    void startPin(std::string_view name, Attributes attributes);
    void endElement();
    void recordError(const xmlError &error);
    void stopWith(std::string reason);
    template <typename Action> void shielded(Action &&action, bool mayStop) noexcept;

    xmlSAXHandler handler() const;
    [[noreturn]] void throwParseError() const;

    ByteSource &source_;
    xmlParserCtxtPtr parser_ = nullptr;
    Document::Builder builder_;
    std::size_t depth_ = 0;
    bool gateOpen_ = false;
    std::string fatalMessage_; ///< the first error that makes the document unusable
    std::string firstError_;   ///< the first error of any weight, if no fatal one came
    bool stopped_ = false;     ///< our own reason to stop, already in fatalMessage_
    /// A failure inside one of our callbacks, which must not unwind through libxml2's frames:
    /// recorded here without allocating, reported once the parser has returned.
    enum class CallbackFailure : std::uint8_t { None, OutOfMemory, Other };
    CallbackFailure callbackFailure_ = CallbackFailure::None;
    long callbackFailureLine_ = 0;
    std::uint64_t bytesRead_ = 0;                ///< of the document so far
    std::uint64_t bytesSkipped_ = 0;             ///< of the skipped elements kept so far
    std::unique_ptr<SourcePlaceTracker> places_; ///< only when reading with places
};

std::optional<std::string_view> DocumentParser::Attributes::find(std::string_view name) const {
    for (int i = 0; i < count; ++i) {
        const xmlChar **entry = entries + 5 * i;
        const bool prefixed = entry[1] != nullptr;
        if (!prefixed && name == reinterpret_cast<const char *>(entry[0])) {
            const auto *value = reinterpret_cast<const char *>(entry[3]);
            const auto *end = reinterpret_cast<const char *>(entry[4]);
            return std::string_view(value, static_cast<std::size_t>(end - value));
        }
    }
    return std::nullopt;
}

xmlSAXHandler DocumentParser::handler() const {
    xmlSAXHandler sax;
    // Start from libxml2's own handler so that the internal subset (entity declarations and
    // attribute defaults) is processed as XML requires; then keep only the element events.
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = onStartElement;
    sax.endElementNs = onEndElement;
    sax.serror = onError;
    sax.startElement = nullptr;
    sax.endElement = nullptr;
    sax.characters = nullptr;
    sax.ignorableWhitespace = nullptr;
    sax.cdataBlock = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.reference = nullptr;
    sax.externalSubset = nullptr;
    return sax;
}

Document DocumentParser::build() {
    if (!source_.readError().empty())
        throw EDOMParseError(parseErrorMessage(source_.readError(), 0, {}));
    initialiseLibxml();
    xmlSAXHandler sax = handler();
    // libxml2's own handlers expect the parser as their context, so the builder rides along
    // in the parser's private pointer.
    parser_ = xmlCreateIOParserCtxt(&sax, nullptr, onRead, nullptr, this, XML_CHAR_ENCODING_NONE);
    if (parser_ == nullptr)
        throw EOleException("The XML parser (libxml2) could not be created");
    parser_->_private = this;
    int options = XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET;
#if LIBXML_VERSION >= 21300
    // Every error of this parse, with or without the parser at hand, comes to this parser's
    // own handler; external entities and DTDs are refused by this parser alone.
    options |= XML_PARSE_NO_XXE;
    xmlCtxtSetErrorHandler(parser_, onError, parser_);
#endif
#if LIBXML_VERSION >= 21400
    xmlCtxtSetResourceLoader(parser_, refuseResource, nullptr);
#endif
    xmlCtxtUseOptions(parser_, options);
    {
#if LIBXML_VERSION < 21300
        const GlobalParserSettings settings(parser_, onError);
#endif
        xmlParseDocument(parser_);
    }

    const bool wellFormed = parser_->wellFormed != 0 && !stopped_;
    xmlFreeDoc(parser_->myDoc);
    parser_->myDoc = nullptr;
    xmlFreeParserCtxt(parser_);
    parser_ = nullptr;
    if (!source_.readError().empty())
        throw EDOMParseError(parseErrorMessage(source_.readError(), 0, {}));
    if (callbackFailure_ == CallbackFailure::OutOfMemory)
        throw EDOMParseError(parseErrorMessage("Out of memory while reading the document",
                                               callbackFailureLine_, {}));
    if (callbackFailure_ == CallbackFailure::Other)
        throw EDOMParseError(
            parseErrorMessage("The document could not be read", callbackFailureLine_, {}));
    if (!wellFormed || depth_ != 0 || !builder_.hasRoot())
        throwParseError();
    return std::move(builder_).take();
}

void DocumentParser::throwParseError() const {
    if (!fatalMessage_.empty())
        throw EDOMParseError(fatalMessage_);
    if (!firstError_.empty())
        throw EDOMParseError(firstError_);
    throw EDOMParseError(parseErrorMessage("The document has no root element", 0, {}));
}

/// Runs a callback's work so that nothing it throws leaves the callback: libxml2 is C, and an
/// exception unwinding through its frames would skip its clean-up. A failure is only recorded
/// (nothing may be allocated while memory may be what ran out) and, where the parser is in a
/// state to take it, stops the parse.
template <typename Action> void DocumentParser::shielded(Action &&action, bool mayStop) noexcept {
    CallbackFailure failure = CallbackFailure::None;
    try {
        std::forward<Action>(action)();
        return;
    } catch (const std::bad_alloc &) {
        failure = CallbackFailure::OutOfMemory;
    } catch (...) {
        failure = CallbackFailure::Other;
    }
    if (callbackFailure_ == CallbackFailure::None) {
        callbackFailure_ = failure;
        callbackFailureLine_ = xmlSAX2GetLineNumber(parser_);
    }
    if (mayStop)
        xmlStopParser(parser_);
}

void DocumentParser::onStartElement(void *self, const xmlChar *localName, const xmlChar *prefix,
                                    const xmlChar *, int, const xmlChar **, int attributeCount, int,
                                    const xmlChar **attributes) {
    auto *me = of(self);
    me->shielded(
        [&] {
            me->startElement(reinterpret_cast<const char *>(localName), prefix,
                             {attributes, attributeCount}, static_cast<xmlParserCtxtPtr>(self));
        },
        true);
}

void DocumentParser::onEndElement(void *self, const xmlChar *, const xmlChar *, const xmlChar *) {
    auto *me = of(self);
    me->shielded([me] { me->endElement(); }, true);
}

int DocumentParser::onRead(void *self, char *buffer, int capacity) {
    auto *builder = static_cast<DocumentParser *>(self);
    const int count = builder->source_.read(buffer, capacity);
    if (count > 0) {
        builder->bytesRead_ += static_cast<std::uint64_t>(count);
        if (builder->places_)
            builder->places_->received(buffer, static_cast<std::size_t>(count));
    }
    return count;
}

void DocumentParser::onError(void *self, XmlErrorPointer error) {
    if (error == nullptr)
        return;
    auto *me = of(self);
    // An error raised without the parser (the encoding converter's, while the parser refills its
    // buffer) comes in the middle of the parser's work, where it cannot be stopped.
    me->shielded([me, error] { me->recordError(*error); }, error->ctxt == me->parser_);
}

void DocumentParser::recordError(const xmlError &error) {
    if (error.level < XML_ERR_ERROR || !fatalMessage_.empty())
        return;
    // An error raised without a parser (the encoding converter's, while the parser refills its
    // buffer) can come while that buffer is being moved, so no source text is read for it.
    const auto *parser = static_cast<const xmlParserCtxt *>(error.ctxt);
    std::string message = parseErrorMessage(withoutTrailingLineBreaks(error.message), error.line,
                                            sourceExcerpt(currentSourceLine(parser)));
    if (error.level == XML_ERR_FATAL)
        fatalMessage_ = std::move(message);
    else if (firstError_.empty())
        firstError_ = std::move(message);
}

void DocumentParser::stopWith(std::string reason) {
    if (stopped_)
        return;
    stopped_ = true;
    if (fatalMessage_.empty())
        fatalMessage_ = parseErrorMessage(reason, xmlSAX2GetLineNumber(parser_),
                                          sourceExcerpt(currentSourceLine(parser_)));
    xmlStopParser(parser_);
}

void DocumentParser::startElement(std::string_view name, const xmlChar *prefix,
                                  Attributes attributes, xmlParserCtxtPtr current) {
    const std::size_t depth = depth_++;
    if (depth == 0) {
        builder_.root(name); // the root's own name is never read; it only marks a root
        return;
    }
    if (depth != 1 && !(depth == 2 && gateOpen_))
        return;
    const std::size_t keptBefore = builder_.keptCount();
    if (prefix == nullptr) {
        if (depth == 1)
            startRootChild(name, attributes);
        else
            startPin(name, attributes);
        if (builder_.textsFull())
            stopWith(std::string(Document::Builder::fullReason));
        checkGrowth();
    }
    if (places_)
        recordPlace(keptBefore, depth, name, prefix, current);
}

namespace {

/// Whether a skipped child of the root (depth 1) or of a gate (depth 2) looks meant for the map:
/// one of its names in another letter case or with a namespace prefix.
bool looksMeant(std::string_view name) {
    const auto equalsIgnoringCase = [name](std::string_view word) {
        return std::equal(name.begin(), name.end(), word.begin(), word.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    };
    return equalsIgnoringCase(vocabulary::input) || equalsIgnoringCase(vocabulary::gate) ||
           equalsIgnoringCase(vocabulary::output);
}

} // namespace

void DocumentParser::recordPlace(std::size_t keptBefore, std::size_t depth, std::string_view name,
                                 const xmlChar *prefix, xmlParserCtxtPtr current) {
    const bool kept = builder_.keptCount() > keptBefore;
    if (kept) {
        const SourcePlace place = places_->elementPlace(parser_, current);
        if (depth == 1)
            builder_.placeLastChild(place);
        else
            builder_.placeLastPin(place);
    } else if (looksMeant(name)) {
        std::string written = prefix != nullptr ? reinterpret_cast<const char *>(prefix) : "";
        if (prefix != nullptr)
            written += ':';
        written += name;
        bytesSkipped_ += sizeof(Document::SkippedElement) + written.size();
        checkGrowth();
        builder_.addSkipped({std::move(written), places_->elementPlace(parser_, current),
                             static_cast<std::uint32_t>(keptBefore)});
    }
}

/// Entities let a small document describe a huge network: an entity of a thousand gates,
/// referred to a thousand times, is a million gates. The model of an honest document is a few
/// times its size at most, so a model that outgrows the bytes read by far is refused. Texts
/// count as they are stored, and the check comes with the element that holds them.
void DocumentParser::checkGrowth() {
    constexpr std::uint64_t factor = 16, allowance = std::uint64_t{16} << 20;
    if (builder_.bytesKept() + bytesSkipped_ > factor * bytesRead_ + allowance)
        stopWith("Maximum entity amplification factor exceeded");
}

void DocumentParser::startRootChild(std::string_view name, Attributes attributes) {
    if (name == vocabulary::input || name == vocabulary::output) {
        builder_.addPort(name == vocabulary::input ? Document::Kind::Input : Document::Kind::Output,
                         attributes.find(vocabulary::id));
    } else if (name == vocabulary::gate) {
        gateOpen_ = true;
        builder_.addGate(attributes.find(vocabulary::y), attributes.find(vocabulary::type));
    }
}

void DocumentParser::startPin(std::string_view name, Attributes attributes) {
    if (name != vocabulary::input && name != vocabulary::output)
        return;
    builder_.addPin(name == vocabulary::input ? Document::Kind::InputPin
                                              : Document::Kind::OutputPin,
                    attributes.find(vocabulary::id));
}

void DocumentParser::endElement() {
    if (--depth_ == 1)
        gateOpen_ = false;
}

Document::Text Document::Builder::keep(std::optional<std::string_view> text) {
    if (!text)
        return {};
    bytesKept_ += text->size();
    if (const auto kept = document_.texts_.keep(*text))
        return *kept;
    textsFull_ = true;
    return {};
}

void Document::Builder::addPort(Kind kind, std::optional<std::string_view> id) {
    const auto firstPin = static_cast<std::uint32_t>(document_.pins_.size());
    document_.children_.push_back({keep(id), {}, firstPin, kind});
    bytesKept_ += sizeof(Element);
}

void Document::Builder::addGate(std::optional<std::string_view> y,
                                std::optional<std::string_view> type) {
    const auto firstPin = static_cast<std::uint32_t>(document_.pins_.size());
    const Text yText = keep(y);
    document_.children_.push_back({yText, keep(type), firstPin, Kind::Gate});
    ++document_.gateCount_;
    bytesKept_ += sizeof(Element);
}

void Document::Builder::addPin(Kind kind, std::optional<std::string_view> id) {
    document_.pins_.push_back({keep(id), kind});
    bytesKept_ += sizeof(Pin);
}

std::optional<Document::Text> Document::TextStore::keep(std::string_view text) {
    if (text.empty())
        return Text{0, 0};
    if (text.size() > lastBlockSize_ - usedInLastBlock_) {
        if (blocks_.size() == maxBlocks)
            return std::nullopt;
        // Blocks grow from 4 KiB to 1 MiB, so that small documents stay small. A text longer
        // than a block gets a block of its own, full at once.
        const std::size_t grown = std::clamp(2 * lastBlockSize_, firstBlockSize, largestBlockSize);
        lastBlockSize_ = std::max(text.size(), grown);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(lastBlockSize_));
        usedInLastBlock_ = 0;
    }
    const auto block = static_cast<std::uint32_t>(blocks_.size() - 1);
    const Text kept{block << offsetBits | static_cast<std::uint32_t>(usedInLastBlock_),
                    static_cast<std::uint32_t>(text.size())};
    text.copy(blocks_.back().get() + usedInLastBlock_, text.size());
    usedInLastBlock_ += text.size();
    return kept;
}

std::string_view Document::TextStore::view(Text text) const noexcept {
    if (text.size == 0)
        return {};
    const char *block = blocks_[text.offset >> offsetBits].get();
    return {block + (text.offset & (largestBlockSize - 1)), text.size};
}

std::vector<std::unique_ptr<char[]>> Document::TextStore::takeBlocks() noexcept {
    lastBlockSize_ = usedInLastBlock_ = 0;
    return std::exchange(blocks_, {});
}

Document::Texts Document::takeTexts() && {
    Texts texts;
    texts.blocks_ = texts_.takeBlocks();
    *this = Document();
    return texts;
}

Document Document::open(const std::filesystem::path &path, Reading reading) {
    FileSource source(path);
    return DocumentParser(source, reading).build();
}

Document Document::read(std::istream &in, std::string_view name, Reading reading) {
    StreamSource source(in, name);
    return DocumentParser(source, reading).build();
}

Document Document::parse(std::string_view bytes, Reading reading) {
    MemorySource source(bytes);
    return DocumentParser(source, reading).build();
}

SourcePlace Document::place(Node node) const noexcept {
    switch (node.kind) {
    case Kind::Input:
    case Kind::Gate:
    case Kind::Output:
        return node.index < childPlaces_.size() ? childPlaces_[node.index] : SourcePlace{};
    case Kind::InputPin:
    case Kind::OutputPin:
        return node.index < pinPlaces_.size() ? pinPlaces_[node.index] : SourcePlace{};
    case Kind::Root:
        break;
    }
    return {};
}

std::uint32_t Document::endPin(std::uint32_t child) const noexcept {
    return child + 1 < children_.size() ? children_[child + 1].firstPin
                                        : static_cast<std::uint32_t>(pins_.size());
}

std::size_t Document::childCount(Node node) const noexcept {
    switch (node.kind) {
    case Kind::Root:
        return children_.size();
    case Kind::Gate:
        return endPin(node.index) - children_[node.index].firstPin;
    default:
        return 0;
    }
}

Document::Node Document::child(Node node, std::size_t position) const noexcept {
    const auto index = static_cast<std::uint32_t>(position);
    if (node.kind == Kind::Root)
        return {children_[index].kind, index};
    const auto pin = children_[node.index].firstPin + index;
    return {pins_[pin].kind, pin};
}
void Document::prefetchChild(std::size_t position) const noexcept {
    if (position < children_.size())
        __builtin_prefetch(&children_[position]);
}

void Document::prefetchContents(Node node) const noexcept {
    if (node.kind != Kind::Gate)
        return;
    const Element &gate = children_[node.index];
    if (gate.firstPin < pins_.size())
        __builtin_prefetch(&pins_[gate.firstPin]);
    if (gate.second.size != Text::absent && gate.second.size != 0)
        __builtin_prefetch(texts_.view(gate.second).data());
}

std::string_view Document::name(Node node) const noexcept {
    switch (node.kind) {
    case Kind::Root:
        return rootName_;
    case Kind::Input:
    case Kind::InputPin:
        return vocabulary::input;
    case Kind::Gate:
        return vocabulary::gate;
    case Kind::Output:
    case Kind::OutputPin:
        return vocabulary::output;
    }
    return {};
}

std::optional<std::string_view> Document::attribute(Node node,
                                                    std::string_view attributeName) const noexcept {
    switch (node.kind) {
    case Kind::Input:
    case Kind::Output:
        return attributeName == vocabulary::id ? text(children_[node.index].first) : std::nullopt;
    case Kind::Gate:
        if (attributeName == vocabulary::y)
            return text(children_[node.index].first);
        return attributeName == vocabulary::type ? text(children_[node.index].second)
                                                 : std::nullopt;
    case Kind::InputPin:
    case Kind::OutputPin:
        return attributeName == vocabulary::id ? text(pins_[node.index].id) : std::nullopt;
    case Kind::Root:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string_view> Document::text(const Text &t) const noexcept {
    if (t.size == Text::absent)
        return std::nullopt;
    return texts_.view(t);
}

} // namespace quendral

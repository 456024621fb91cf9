#include "QuendralMap.h"

#include "Document.h"
#include "Failure.h"
#include "Listing.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quendral::cli {
namespace {

constexpr std::string_view usage = "usage: quendral-map PATH\n"
                                   "Prints the network map of the network description document "
                                   "at PATH.\n";

/// Writes the map to a stream in large pieces rather than line by line.
class StreamSink final : public LineSink {
public:
    explicit StreamSink(std::ostream &out) : out_(out) {}
    ~StreamSink() override { flush(); }
    StreamSink(const StreamSink &) = delete;
    StreamSink &operator=(const StreamSink &) = delete;

    void appendLine(std::string_view line) override {
        pending_.append(line);
        pending_ += '\n';
        if (pending_.size() >= chunkSize)
            flush();
    }
    void flush() {
        out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        out_.flush();
        pending_.clear();
    }

private:
    static constexpr std::size_t chunkSize = 1 << 16;
    std::ostream &out_;
    std::string pending_;
};

/// Messages keep the parser's CR LF line breaks; a terminal wants plain ones.
std::string withPlainLineBreaks(std::string_view message) {
    std::string text;
    text.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i)
        if (!(message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n'))
            text += message[i];
    return text;
}

int report(std::ostream &err, const Failure &failure, int status) {
    err << "quendral-map: " << withPlainLineBreaks(failure.what()) << '\n';
    return status;
}

} // namespace

int run(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err) {
    if (arguments.size() == 1 && arguments[0] == "--help") {
        out << usage;
        return Listed;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        out << "quendral-map " QUENDRAL_VERSION "\n";
        return Listed;
    }
    if (arguments.size() != 1) {
        err << usage;
        return NotOpened;
    }
    std::optional<Document> document;
    try {
        document = Document::open(std::filesystem::path(arguments[0]));
    } catch (const Failure &failure) {
        return report(err, failure, NotOpened);
    }
    StreamSink sink(out);
    try {
        listNetwork(*document, sink);
    } catch (const Failure &failure) {
        sink.flush(); // the lines listed before the failure come first
        return report(err, failure, ListingFailed);
    }
    return Listed;
}

} // namespace quendral::cli

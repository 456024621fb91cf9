/*
 * Prints a network description document as a map, a list of problems or a net cross-reference, or
 * else the help or the version. run turns the arguments into one Command and calls the function
 * for its mode, which opens the document if it needs one and sends its lines through a StreamSink.
 * finish then settles the exit status, where a failed write overrides the result so far. Results
 * go to the output stream and messages to the error stream, so the sink is flushed before a
 * message that has to follow the lines.
 */
#include "QuendralMap.h"

#include "OptionReader.h"

#include <quendral/map/Check.h>
#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>
#include <quendral/map/Listing.h>
#include <quendral/map/Nets.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace quendral::cli {

namespace {

// Printed alone on the error stream for wrong arguments, and ahead of helpDetails for --help.
constexpr std::string_view usage = "usage: quendral-map PATH\n"
                                   "       quendral-map --check PATH\n"
                                   "       quendral-map --nets PATH\n";

/// What --help prints after the usage.
constexpr std::string_view helpDetails =
    "Prints the network map of the network description document at PATH\n"
    "(with PATH -, the document on standard input).\n"
    "\n"
    "  --check    print every problem of the network instead, one per line, as\n"
    "               PATH:LINE:COLUMN: error|warning: TEXT [CODE]\n"
    "             in document order, then on standard error the line\n"
    "               quendral-map: E error(s), W warning(s), G gate(s)\n"
    "             LINE and COLUMN (from 1, COLUMN in characters) point at the '<' of the\n"
    "             element's start tag, or at the '&' of the entity reference it comes from.\n"
    "  --nets     print the net cross-reference instead: one line per net, in order of\n"
    "             first appearance, tab-separated: the net's id, its drivers, its readers,\n"
    "             each 'input', 'output' or 'gate N' (N: the gate's number in the map),\n"
    "             separated by ', ', '-' for none; a tab, line feed or backslash in an id\n"
    "             is written \\t, \\n, \\\\. Fails like the map, printing nothing.\n"
    "  --help     print this text\n"
    "  --version  print the version\n"
    "\n"
    "Problems found by --check (the codes are stable):\n"
    "  missing-attribute   error    an input, output or pin without \"id\", a gate without\n"
    "                               \"y\" or \"type\"\n"
    "  bad-y               error    with two or more gates, a \"y\" that is not a whole number\n"
    "  same-y              warning  a gate's \"y\" has the value of an earlier gate's\n"
    "  undriven-net        error    a net is read but nothing drives it\n"
    "  multiple-drivers    error    a net is driven more than once (at each later driver)\n"
    "  unused-input        warning  a network input's net is read by nothing\n"
    "  unread-output       warning  a gate output's net is read by nothing and is no\n"
    "                               network output\n"
    "  combinational-loop  error    gates form a loop through their nets (once per set of\n"
    "                               gates that reach each other, the shortest loop)\n"
    "  ignored-element     warning  a child of the root or of a gate named like input, gate\n"
    "                               or output in another letter case or with a prefix, or a\n"
    "                               gate inside a gate: the map skips it\n"
    "  empty-id            warning  an empty \"id\": it names no net\n"
    "\n"
    "Exit status:\n"
    "  0  listed; --check: no error found (warnings allowed)\n"
    "  1  the map failed part-way (the lines before the failure are printed); --nets\n"
    "     failed as the map would; --check found at least one error\n"
    "  2  the document could not be opened or parsed, or the arguments were wrong\n"
    "  3  the output could not be written\n";

/// Writes lines to a stream in large pieces rather than line by line, and keeps the reason of
/// the first failed write.
class StreamSink final : public LineSink {
public:
    explicit StreamSink(std::ostream &out) : out_(out) {}
    // Lines still pending are written even when a function returns without calling finish, so the
    // stream has to outlive the sink.
    ~StreamSink() override { flush(); }
    StreamSink(const StreamSink &) = delete;
    StreamSink &operator=(const StreamSink &) = delete;

    // A line that fills the buffer to 65536 bytes is flushed before its line break is added; the
    // break then leads the next piece, and the output reads the same.
    void appendLine(std::string_view line) override {
        append(line);
        pending_ += '\n';
    }
    /// Text as it stands, line breaks included.
    void append(std::string_view text) {
        pending_.append(text);
        if (pending_.size() >= chunkSize)
            flush();
    }
    // After a failed write the stream stays in its failed state, so later calls skip the write and
    // writeError_ keeps the first reason. The pending text is dropped either way, so the buffer
    // does not grow once output has failed.
    void flush() {
        if (out_) {
            // Cleared so that a value left by an earlier call is not taken for this failure. The
            // stream itself tells only that it failed, so EIO stands in when errno stays 0.
            errno = 0;
            out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
            // Empties the stream's own buffer too, so that a device error shows now, while errno
            // can still tell why.
            out_.flush();
            if (!out_)
                writeError_ = errno != 0 ? errno : EIO;
        }
        pending_.clear();
    }
    /// The system's error number of the first write that failed, 0 when none did.
    int writeError() {
        // The last partial piece has to go out first, or its failure would be missed.
        flush();
        return writeError_;
    }

private:
    static constexpr std::size_t chunkSize = 1 << 16;
    std::ostream &out_;
    std::string pending_;
    int writeError_ = 0;
};

/// Messages keep the parser's CR LF line breaks; a terminal wants plain ones.
std::string withPlainLineBreaks(std::string_view message) {
    // Only a CR directly before an LF is dropped, so a lone CR stays. The bound is tested before
    // message[i + 1] is read, which keeps a CR at the very end from reading past the view.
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

/// The status to end with: `status`, unless the output (`what`, as the message names it) could
/// not be written.
int finish(StreamSink &sink, std::ostream &err, int status, std::string_view what = "the map") {
    // Call this after the last line has been added: writeError flushes the sink, and an error
    // there replaces any status, ListingFailed and ProblemsFound included.
    if (const int error = sink.writeError()) {
        err << "quendral-map: cannot write " << what << ": " << std::strerror(error) << '\n';
        return WriteFailed;
    }
    return status;
}

/// Where the document comes from: the file at `path`, or standard input for "-".
struct Input {
    // Also starts each line that --check prints, so problems of a document from standard input are
    // listed under '-'.
    std::string_view path;
    std::istream &standardInput;
};

// A Failure is printed here and becomes an empty result, so the caller only has to return
// NotOpened.
std::optional<Document> openDocument(const Input &input, Document::Reading reading,
                                     std::ostream &err) {
    try {
        if (input.path == "-")
            return Document::read(input.standardInput, input.path, reading);
        return Document::open(std::filesystem::path(input.path), reading);
    } catch (const Failure &failure) {
        report(err, failure, NotOpened);
        return std::nullopt;
    }
}

int listMap(const Input &input, std::ostream &out, std::ostream &err) {
    const auto document = openDocument(input, Document::Reading::ModelOnly, err);
    if (!document)
        return NotOpened;
    StreamSink sink(out);
    try {
        listNetwork(*document, sink);
    } catch (const Failure &failure) {
        sink.flush(); // the lines listed before the failure come first
        report(err, failure, ListingFailed);
        return finish(sink, err, ListingFailed);
    }
    return finish(sink, err, Listed);
}

int checkMap(const Input &input, std::ostream &out, std::ostream &err) {
    // The problem lines give a line and a column, so this mode reads with Places where the other
    // two use ModelOnly.
    const auto document = openDocument(input, Document::Reading::Places, err);
    if (!document)
        return NotOpened;
    StreamSink sink(out);
    std::size_t errors = 0, warnings = 0;
    std::string line;
    checkNetwork(*document, [&](const Problem &problem) {
        const bool error = problem.severity == Problem::Severity::Error;
        // The bool adds 1 or 0, so a problem lands in exactly one of the two counts.
        errors += error;
        warnings += !error;
        line.assign(input.path);
        line += ':';
        line += problemLine(problem);
        sink.appendLine(line);
    });
    // finish flushes the sink, so the problem lines are out before the summary, which is printed
    // even if writing them failed. Warnings alone do not fail the check: 0 errors and 3 warnings
    // give Listed, 1 error gives ProblemsFound.
    const int status = finish(sink, err, errors > 0 ? ProblemsFound : Listed);
    err << "quendral-map: " << errors << " error(s), " << warnings << " warning(s), "
        << document->gateCount() << " gate(s)\n";
    return status;
}

int listNets(const Input &input, std::ostream &out, std::ostream &err) {
    const auto document = openDocument(input, Document::Reading::ModelOnly, err);
    if (!document)
        return NotOpened;
    StreamSink sink(out);
    try {
        // The catch below relies on a Failure coming before the first line is handed over: the
        // sink's destructor writes whatever is pending, so part of a table would still reach the
        // output.
        writeNetCrossReference(*document, sink);
    } catch (const Failure &failure) {
        return report(err, failure, ListingFailed); // nothing was written
    }
    return finish(sink, err, Listed);
}

// Help and version go through a sink as well, so that an output that cannot be written ends in
// WriteFailed here too.
int writeText(std::string_view text, std::string_view what, std::ostream &out, std::ostream &err) {
    StreamSink sink(out);
    sink.append(text);
    return finish(sink, err, Listed, what);
}

enum class Mode : std::uint8_t { Map, Check, Nets, Help, Version };

struct Command {
    Mode mode = Mode::Map;
    std::string_view path; ///< the document's, for the modes that read one
};

/// The command the arguments give, or nothing when they are wrong: at most one option, and a
/// path unless the option is --help or --version. Options end at the first other argument.
std::optional<Command> parseArguments(std::span<const std::string_view> arguments) {
    static constexpr option options[] = {{"check", no_argument, nullptr, 'c'},
                                         {"nets", no_argument, nullptr, 'n'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {"version", no_argument, nullptr, 'v'},
                                         {nullptr, 0, nullptr, 0}};
    cli::OptionReader reader("quendral-map", arguments, options);
    std::optional<Mode> mode;
    for (int option; (option = reader.next()) != -1;) {
        // getopt_long returns '?' for an argument it rejects. A second option is refused whatever
        // it is, so '--nets --nets' is as wrong as '--check --nets'.
        if (option == '?' || mode)
            return std::nullopt;
        mode = option == 'c'   ? Mode::Check
               : option == 'n' ? Mode::Nets
               : option == 'h' ? Mode::Help
                               : Mode::Version;
    }
    Command command{mode.value_or(Mode::Map), {}};
    const int paths = command.mode == Mode::Help || command.mode == Mode::Version ? 0 : 1;
    // Reading stops at the first operand, so 'FILE --check' leaves two operands and is refused, as
    // is '--help FILE', where none is allowed.
    if (reader.operands().size() != static_cast<std::size_t>(paths))
        return std::nullopt;
    // Taken from the caller's arguments and not from reader.operands(): the reader's strings die
    // when this function returns, and a view of them would dangle.
    if (paths == 1)
        command.path = arguments.back(); // the one operand, after the options
    return command;
}

} // namespace

int run(std::span<const std::string_view> arguments, std::istream &in, std::ostream &out,
        std::ostream &err) {
    const auto command = parseArguments(arguments);
    if (!command) {
        // Wrong arguments get the usage without a word on which one was wrong, and share their
        // status with a document that cannot be opened.
        err << usage;
        return NotOpened;
    }
    const Input input{command->path, in};
    switch (command->mode) {
    case Mode::Map:
        return listMap(input, out, err);
    case Mode::Check:
        return checkMap(input, out, err);
    case Mode::Nets:
        return listNets(input, out, err);
    case Mode::Help:
        // The joined string is a temporary that lives until writeText returns, so the view passed
        // to it stays valid.
        return writeText(std::string(usage).append(helpDetails), "the help text", out, err);
    case Mode::Version:
        // QUENDRAL_VERSION has to be a string literal, since it is joined to its neighbours at
        // compile time.
        return writeText("quendral-map " QUENDRAL_VERSION "\n", "the version", out, err);
    }
    // Each Mode returns from the switch above; this line covers a value outside the enumerators,
    // which would otherwise run off the end of the function.
    return NotOpened;
}

int run(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err) {
    return run(arguments, std::cin, out, err);
}

} // namespace quendral::cli

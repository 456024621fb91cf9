/*
 * Runs the command line converter: run() parses the arguments, opens the input, converts it and
 * writes the document to a file or to standard output. Each step reports its own failure on `err`,
 * so run() only has to return the exit status. Warnings are printed as soon as the conversion
 * succeeds, before the output is written. The input stream is checked for read errors after the
 * conversion and before anything is written, so a failed read leaves the output untouched.
 */
#include <quendral/convert/QuendralConvert.h>

#include <quendral/convert/Conversion.h>

#include <quendral/convert/Readers.h>
#include <quendral/io/WholeFile.h>

#include <getopt.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quendral::convert {
namespace {

constexpr std::string_view usage =
    "usage: quendral-convert [--format bench|aag|aig|blif|json|verilog] [--y level|order]\n"
    "                        [--encoding NAME] [--liberty FILE]... [--cells FILE.v]...\n"
    "                        [--top NAME] IN [OUT]\n";

// Follows `usage` for --help only; wrong arguments print `usage` alone. The exit statuses listed
// here have to agree with Converted, NotRead and NotWritten.
constexpr std::string_view description =
    "Converts the netlist IN (ISCAS .bench, AIGER .aag/.aig, BLIF, Yosys JSON, structural\n"
    "Verilog .v/.sv/.vg) into a network\n"
    "description document, written to OUT or to standard output; '-' stands for standard input\n"
    "or output. The format comes from IN's extension or its first bytes unless --format gives\n"
    "it. --y level (the default) orders the gates by logic level, --y order keeps their order\n"
    "in IN. --encoding NAME reads names that are not UTF-8 in NAME (e.g. windows-1250).\n"
    "Verilog's cells come from --liberty FILE (.lib, .lib.gz; repeatable), then from modules\n"
    "of IN or of --cells FILE.v that declare only ports; --top NAME chooses the top module.\n"
    "Exit status: 0 written, 2 wrong arguments or IN not converted, 3 output not written.\n";

// What the arguments asked for. The initial values are the defaults, and an empty `format` means
// that --format was not given.
struct Options {
    std::optional<Format> format;
    YMode y = YMode::Level;
    std::string encoding;
    VerilogOptions verilog;
    bool help = false, version = false;
    std::vector<std::string> files;
};

// Hands `status` back unchanged, so a caller can report and return in one statement.
int fail(std::ostream &err, std::string_view where, const std::string &message, int status) {
    err << "quendral-convert: " << where << ": " << message << '\n';
    return status;
}

// The text for the current errno, or `otherwise` when it is 0. Stream operations need not set
// errno, so clear it before the operation; otherwise an older error could be named.
std::string systemReason(std::string_view otherwise) {
    return errno != 0 ? std::strerror(errno) : std::string(otherwise);
}

/// Options by getopt_long, which takes them anywhere among the files; `status` is set when the
/// arguments are wrong.
std::optional<Options> parseOptions(std::span<const std::string_view> arguments, std::ostream &err,
                                    int &status) {
    // The letters only pick a branch in the loop below. They are not short options, as the option
    // string given to getopt_long names none: -f is refused while --format is taken.
    static const option longOptions[] = {{"format", required_argument, nullptr, 'f'},
                                         {"y", required_argument, nullptr, 'y'},
                                         {"encoding", required_argument, nullptr, 'e'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {"liberty", required_argument, nullptr, 'l'},
                                         {"cells", required_argument, nullptr, 'c'},
                                         {"top", required_argument, nullptr, 't'},
                                         {"version", no_argument, nullptr, 'v'},
                                         {nullptr, 0, nullptr, 0}};
    // getopt_long wants writable, null-terminated strings with the program name first, which
    // string views do not promise. The pointers in `argv` are taken once `texts` is complete,
    // because growing the vector could move the strings they point into.
    std::vector<std::string> texts{"quendral-convert"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    Options options;
    // Set ahead of the loop, so every early return below already carries the right status; run()
    // ignores it when options come back.
    status = NotRead;
    optind = 0; // start afresh: run() may be called more than once in a process
    opterr = 0; // the messages are ours
    // The leading colon makes a missing value return ':' and an unknown option '?'. Both reach the
    // last branch, which prints the usage.
    for (int option; (option = getopt_long(static_cast<int>(texts.size()), argv.data(), ":",
                                           longOptions, nullptr)) != -1;) {
        // Options without a value, such as --help, leave optarg null, and a string must not be
        // built from that.
        const std::string value = optarg != nullptr ? optarg : "";
        if (option == 'f') {
            options.format = formatNamed(value);
            if (!options.format) {
                fail(err, "--format",
                     "unknown format '" + value + "' (bench, aag, aig, blif, json or verilog)",
                     NotRead);
                return std::nullopt;
            }
        } else if (option == 'y') {
            if (value != "level" && value != "order") {
                fail(err, "--y", "unknown '" + value + "' (level or order)", NotRead);
                return std::nullopt;
            }
            options.y = value == "level" ? YMode::Level : YMode::Order;
        } else if (option == 'e') {
            if (!isKnownEncoding(value)) {
                fail(err, "--encoding", "unknown encoding '" + value + "' (see iconv --list)",
                     NotRead);
                return std::nullopt;
            }
            options.encoding = value;
        } else if (option == 'l') {
            // Repeats add up in the order given, as with --cells, whereas for --top, --format, --y
            // and --encoding the last one wins.
            options.verilog.liberty.push_back(value);
        } else if (option == 'c') {
            options.verilog.cells.push_back(value);
        } else if (option == 't') {
            options.verilog.top = value;
        } else if (option == 'h' || option == 'v') {
            (option == 'h' ? options.help : options.version) = true;
        } else {
            err << usage;
            return std::nullopt;
        }
    }
    options.files.assign(texts.begin() + optind, texts.end());
    // Help and version need no files. Otherwise one or two names are required, IN and perhaps OUT,
    // so none or three give the usage.
    if (!options.help && !options.version && (options.files.empty() || options.files.size() > 2)) {
        err << usage;
        return std::nullopt;
    }
    return options;
}

/// Writes a text to standard output; the exit status.
int writeText(std::ostream &out, std::ostream &err, std::string_view text) {
    errno = 0;
    out << text;
    // Buffered text may fail only when it is pushed out, so flush before the stream state decides
    // the status.
    out.flush();
    return out ? Converted
               : fail(err, "standard output", "cannot be written: " + systemReason("write error"),
                      NotWritten);
}

/// The network of the netlist `in`, named `source` in messages, or the exit status.
/// Reads the netlist and says its warnings; nothing when it cannot be converted (said too).
std::optional<Conversion> convertAndWarn(std::istream &netlist, const std::string &source,
                                         const Options &options, std::ostream &err) {
    try {
        ConversionOptions conversion;
        // Stays empty without --format, which leaves convertNetlist() to work out the format.
        conversion.format = options.format;
        conversion.y = options.y;
        conversion.encoding = options.encoding;
        conversion.verilog = options.verilog;
        Conversion converted = convertNetlist(netlist, source, conversion);
        for (const ConversionWarning &warning : converted.warnings)
            err << "quendral-convert: " << warning.line << '\n';
        return converted;
    } catch (const NetlistError &error) {
        err << "quendral-convert: " << error.what() << '\n';
        return std::nullopt;
    }
}

/// Writes the document to the file `target`, whole or not at all.
int writeFile(const Conversion &converted, const std::string &target, std::ostream &err) {
    // The result is an error number, 0 for success, so the message below is made from it and not
    // from errno, which later calls may have changed.
    const int error = io::writeWholeFile(target, [&](std::ostream &document) {
        writeDocument(converted.network, converted.y, document);
    });
    if (error == 0)
        return Converted;
    return fail(err, target, std::string("cannot be written: ") + std::strerror(error), NotWritten);
}

} // namespace

int run(std::span<const std::string_view> arguments, std::istream &in, std::ostream &out,
        std::ostream &err) {
    int status = NotRead;
    const auto options = parseOptions(arguments, err, status);
    if (!options)
        return status;
    // Tested before `version`, so --help wins when both are given.
    if (options->help)
        return writeText(out, err, std::string(usage).append(description));
    if (options->version)
        return writeText(out, err, "quendral-convert " QUENDRAL_VERSION "\n");

    const std::string &source = options->files[0];
    std::ifstream file;
    if (source != "-") {
        // Some platforms let a directory be opened as a file and fail only on reading, so it is
        // refused here. No call has failed at this point, hence the explicit EISDIR.
        if (std::filesystem::is_directory(source))
            return fail(err, source, std::string("cannot be read: ") + std::strerror(EISDIR),
                        NotRead);
        errno = 0;
        file.open(source, std::ios::binary);
        if (!file.is_open())
            return fail(err, source, "cannot be read: " + systemReason("read error"), NotRead);
    }
    // Refers to `in` or to the local `file`, so the code below treats both alike. `file` stays
    // unopened when the source is "-".
    std::istream &netlist = source == "-" ? in : file;
    const std::string shownSource = source == "-" ? "standard input" : source;
    const auto converted = convertAndWarn(netlist, shownSource, *options, err);
    if (!converted)
        return NotRead;
    // To a reader, a failed read can look like the end of the input, so a netlist cut short might
    // still convert. This check keeps such a result from being written.
    if (netlist.bad())
        return fail(err, shownSource, "cannot be read: " + systemReason("read error"), NotRead);

    // A missing OUT and "-" mean the same. Here the document goes straight to the stream, so a
    // failure may leave part of it written, unlike writeFile().
    if (options->files.size() == 1 || options->files[1] == "-") {
        errno = 0;
        writeDocument(converted->network, converted->y, out);
        out.flush();
        return out ? Converted
                   : fail(err, "standard output",
                          "cannot be written: " + systemReason("write error"), NotWritten);
    }
    return writeFile(*converted, options->files[1], err);
}

} // namespace quendral::convert

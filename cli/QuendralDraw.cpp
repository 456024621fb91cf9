/*
 * Turns a gate network into an SVG schematic: the arguments are read first, then the input, from
 * which a netlist is built, laid out whole or as a cone, and written to a file or a stream.
 * Trouble on the way is thrown as Failed, which carries a message and an exit status, and run
 * prints it in one place. Writing starts only when the layout is complete, so a bad argument, an
 * unreadable input or an unknown cone leaves an existing output file untouched.
 */
#include "QuendralDraw.h"

#include "OptionReader.h"

#include <quendral/layout/Layout.h>
#include <quendral/layout/Svg.h>
#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>
#include <quendral/netlist/Netlist.h>

#include <ToolSupport.h>
#include <quendral/convert/Conversion.h>
#include <quendral/io/WholeFile.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quendral::draw {

namespace {

// Ends each wrong-argument message. helpText opens with the same lines, so a change to the options
// has to be made in both.
constexpr std::string_view usage =
    "usage: quendral-draw [--bubbles] [--cone ID[:DEPTH] [--fanin|--fanout]]\n"
    "                     [--liberty FILE]... [--cells FILE.v]... [--top NAME] IN [OUT.svg]\n";

} // namespace

// The header's extern declaration gives this constant external linkage, which a namespace-level
// const lacks by default. The default depth and the exit statuses in the text repeat
// Arguments::depth and ExitStatus and have to change with them.
const std::string_view helpText =
    "usage: quendral-draw [--bubbles] [--cone ID[:DEPTH] [--fanin|--fanout]]\n"
    "                     [--liberty FILE]... [--cells FILE.v]... [--top NAME] IN [OUT.svg]\n"
    "Draws the gate network IN as a schematic and writes it as SVG to OUT, or to standard\n"
    "output when OUT is absent or '-'. IN is a network description document, or a netlist\n"
    "that quendral-convert reads (.bench, .aag, .aig, .blif, .json, .v), converted in memory;\n"
    "'-' reads standard input.\n"
    "\n"
    "  --bubbles        draw a NOT gate whose output is read by one gate pin alone (and is\n"
    "                   no network output) as an inversion bubble on that pin\n"
    "  --cone ID[:DEPTH]\n"
    "                   draw only the gates within DEPTH (default 6) gates of the net ID, or,\n"
    "                   when no net has that id, of the gate numbered ID in the map\n"
    "  --fanin          the cone grows towards the drivers only\n"
    "  --fanout         the cone grows towards the readers only (default: both ways)\n"
    "  --liberty FILE   Verilog: read the cells of the Liberty library FILE (.lib, .lib.gz);\n"
    "                   repeatable\n"
    "  --cells FILE.v   Verilog: the modules of FILE.v are cells, by their ports; repeatable\n"
    "  --top NAME       Verilog: the module NAME is the network\n"
    "  --help           print this text\n"
    "\n"
    "A connection that spans more than one column, runs backwards (a loop), or whose vertical\n"
    "wire would be longer than 20 rows, and every connection of a net with more than 16\n"
    "readers, is drawn as a pair of stubs labelled with the net's id.\n"
    "\n"
    "Exit status:\n"
    "  0  drawn\n"
    "  1  the map of IN would fail (its message is printed)\n"
    "  2  IN cannot be read or parsed or converted, or the arguments were wrong\n"
    "  3  OUT cannot be written (nothing of it is left)\n";

namespace {

struct Arguments {
    layout::Options options;
    // A net id or a gate number, still as text: drawingOf settles which, once there is a netlist
    // to ask. Absent means the whole network.
    std::optional<std::string> cone;
    int depth = 6;
    layout::ConeDirection direction = layout::ConeDirection::Both;
    std::string in;
    std::optional<std::string> out;
    convert::VerilogOptions verilog;
};

using cli::Failed;

// The usage text ends in a line break, so run adds none after it. drawingOf calls this too, after
// the input has been read, so an unknown cone also ends with status 2 and the usage.
[[noreturn]] void wrongArguments(const std::string &message) {
    throw Failed(NotRead, message + "\n" + std::string(usage));
}

/// "ID" or "ID:DEPTH", where DEPTH is a whole number from 0 (an id may hold ':' itself).
void readCone(std::string_view text, Arguments &arguments) {
    // The last colon counts: 'a:b:3' gives the id 'a:b' and depth 3. With nothing after it, as in
    // 'a:', the whole text is the id.
    const auto colon = text.rfind(':');
    if (colon != std::string_view::npos && colon + 1 < text.size()) {
        const std::string_view digits = text.substr(colon + 1);
        int depth = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), depth);
        // The number must reach the end of the text, and from_chars accepts a minus sign, hence
        // the test for a negative depth: 'n:3x' and 'n:-1' both fail here and are taken whole as
        // ids.
        if (error == std::errc() && end == digits.data() + digits.size() && depth >= 0) {
            arguments.cone = std::string(text.substr(0, colon));
            arguments.depth = depth;
            return;
        }
        // Digits alone that still failed have overflowed int, as in 'n:99999999999'; without this
        // test they would be taken as part of an id.
        if (digits.find_first_not_of("0123456789") == std::string_view::npos)
            wrongArguments("--cone: depth '" + std::string(digits) + "' is too large");
    }
    arguments.cone = std::string(text);
}

Arguments readArguments(std::span<const std::string_view> given, std::ostream &out,
                        bool &helpOnly) {
    // Starting at 1 keeps these values apart from the 0 that getopt_long leaves in optopt for an
    // unknown long option; the choice of message below depends on it.
    enum : int { Bubbles = 1, Cone, FanIn, FanOut, Help };
    static const option longOptions[] = {{"bubbles", no_argument, nullptr, Bubbles},
                                         {"cone", required_argument, nullptr, Cone},
                                         {"fanin", no_argument, nullptr, FanIn},
                                         {"fanout", no_argument, nullptr, FanOut},
                                         {"help", no_argument, nullptr, Help},
                                         cli::libertyOption,
                                         cli::cellsOption,
                                         cli::topOption,
                                         {nullptr, 0, nullptr, 0}};
    Arguments arguments;
    bool fanIn = false, fanOut = false;
    // The reader owns copies of the arguments and optarg points into them, so whatever outlives
    // this function has to be copied into the result.
    cli::OptionReader reader("quendral-draw", given, longOptions);
    for (int option; (option = reader.next()) != -1;) {
        switch (option) {
        case Bubbles:
            arguments.options.bubbles = true;
            break;
        case Cone:
            readCone(optarg, arguments);
            break;
        case FanIn:
            fanIn = true;
            break;
        case FanOut:
            fanOut = true;
            break;
        // Help wins at once: later options are not looked at and IN is not required, but a wrong
        // option before it has already failed.
        case Help:
            out << helpText;
            helpOnly = true;
            return arguments;
        default:
            // The shared Verilog options land here, and so does getopt_long's '?' for an argument
            // it rejects. When an option lacks its value, optopt holds that option's number, which
            // picks the message.
            if (cli::takeVerilogOption(option, optarg, arguments.verilog))
                break;
            wrongArguments(optopt == Cone                 ? "--cone needs ID[:DEPTH]"
                           : optopt == cli::LibertyOption ? "--liberty needs FILE"
                           : optopt == cli::CellsOption   ? "--cells needs FILE.v"
                           : optopt == cli::TopOption
                               ? "--top needs NAME"
                               : "unknown option '" + std::string(reader.lastArgument()) + "'");
        }
    }
    // Checked after the loop so that the order of the options does not matter: '--fanin --cone n1'
    // is accepted like the reverse.
    if (fanIn && fanOut)
        wrongArguments("--fanin and --fanout exclude each other");
    if ((fanIn || fanOut) && !arguments.cone)
        wrongArguments(std::string(fanIn ? "--fanin" : "--fanout") + " needs --cone");
    arguments.direction = fanIn    ? layout::ConeDirection::FanIn
                          : fanOut ? layout::ConeDirection::FanOut
                                   : layout::ConeDirection::Both;
    const auto files = reader.operands();
    if (files.size() < 1 || files.size() > 2)
        wrongArguments(files.empty() ? "no IN given" : "too many arguments");
    arguments.in = files[0];
    if (files.size() == 2 && files[1] != "-")
        arguments.out = files[1];
    return arguments;
}

layout::Drawing drawingOf(const layout::Netlist &netlist, const Arguments &arguments) {
    if (!arguments.cone)
        return layout::layoutNetwork(netlist, arguments.options);
    // The text is tried as a net id first and as a gate number only when no net matches: if a net
    // is called '12', '--cone 12' starts from that net and not from gate 12.
    layout::ConeStart start = layout::findConeStart(netlist, {*arguments.cone, false});
    if (start.net == layout::none)
        start = layout::findConeStart(netlist, {*arguments.cone, true});
    if (start.net == layout::none && start.gate == layout::none)
        wrongArguments("--cone: no net has the id '" + *arguments.cone +
                       "' and no gate has that number");
    return layout::layoutCone(netlist, start, arguments.depth, arguments.direction,
                              arguments.options);
}

/// Writes the SVG to the file `path`, whole or not at all.
void writeFile(const layout::Drawing &drawing, const std::string &path) {
    // The result is an error number, 0 for success. The SVG writer's exception stops inside the
    // callback, so that a failed write is reported through that number and strerror can put it
    // into words.
    const int error = io::writeWholeFile(path, [&](std::ostream &file) {
        try {
            layout::writeSvg(drawing, file);
        } catch (const layout::SvgWriteError &) {
            // the file's writer knows why
        }
    });
    if (error != 0)
        throw Failed(NotWritten, "cannot write " + path + ": " + std::strerror(error));
}

} // namespace

int run(std::span<const std::string_view> given, std::istream &in, std::ostream &out,
        std::ostream &err) {
    try {
        bool helpOnly = false;
        const Arguments arguments = readArguments(given, out, helpOnly);
        // The flush forces buffered help text out, so that a full disk, for example, gives
        // NotWritten and not success.
        if (helpOnly)
            return out.flush() ? Drawn : NotWritten;
        Document document =
            cli::readInput(arguments.in, {arguments.verilog}, in, err, "quendral-draw", NotRead);
        // Optional so that the netlist outlives the try block, which holds this one call: only a
        // Failure from building the netlist is turned into MapFailed.
        std::optional<layout::Netlist> netlist;
        try {
            netlist = layout::Netlist::fromDocument(document);
        } catch (const Failure &failure) {
            throw Failed(MapFailed, cli::withPlainLineBreaks(failure.what()));
        }
        // The netlist keeps views of the texts; the elements are not needed any more.
        const Document::Texts texts = std::move(document).takeTexts();
        // texts is not named again, but it has to stay in scope while the netlist is in use.
        const layout::Drawing drawing = drawingOf(*netlist, arguments);
        if (!arguments.out) {
            try {
                layout::writeSvg(drawing, out);
            } catch (const layout::SvgWriteError &) {
                throw Failed(NotWritten, "cannot write the drawing to standard output");
            }
            return Drawn;
        }
        writeFile(drawing, *arguments.out);
        return Drawn;
    } catch (const Failed &failed) {
        err << "quendral-draw: " << failed.message;
        if (!failed.message.ends_with('\n'))
            err << '\n';
        return failed.status;
    }
}

} // namespace quendral::draw

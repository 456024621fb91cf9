/*
 * Loads a network document from a path or from standard input, converting it first when it is a
 * netlist. The opening bytes and the path, if there is one, decide: a recognised format goes
 * through the converter and brings its warnings along, while anything else is handed to Document
 * unchanged with an empty warning list.
 */
#include <quendral/convert/NetworkFile.h>

#include <quendral/convert/Conversion.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quendral::convert {
namespace {

NetworkFile converted(std::istream &in, const std::string &source, Format format,
                      const NetworkFileOptions &options) {
    ConversionOptions conversionOptions;
    conversionOptions.format = format;
    conversionOptions.verilog = options.verilog;
    Conversion conversion = convertNetlist(in, source, conversionOptions);
    // Braced initialisers run left to right, so the document is built while the conversion still
    // holds its warnings.
    return {convertedDocument(conversion, options.reading), std::move(conversion.warnings)};
}

NetworkFile readStandardInput(std::istream &in, const NetworkFileOptions &options) {
    const std::string source = "standard input";
    // The input is read whole because a pipe cannot be rewound after sniffing; either branch below
    // then starts from the first byte.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw NetlistError(source + ": cannot be read: " + std::strerror(errno));
    if (const auto format = netlistFormat({}, std::string_view(bytes).substr(0, sniffSize))) {
        std::istringstream netlist(bytes);
        return converted(netlist, source, *format, options);
    }
    return {Document::parse(bytes, options.reading), {}};
}

} // namespace

NetworkFile readNetworkFile(const std::string &path, const NetworkFileOptions &options,
                            std::istream *standardInput) {
    if (path == "-" && standardInput != nullptr)
        return readStandardInput(*standardInput, options);
    if (std::ifstream file(path, std::ios::binary);
        file.is_open() && !std::filesystem::is_directory(path)) {
        std::string start(sniffSize, '\0');
        file.read(start.data(), static_cast<std::streamsize>(start.size()));
        start.resize(static_cast<std::size_t>(file.gcount()));
        if (const auto format = netlistFormat(path, start)) {
            // A file shorter than sniffSize leaves the end and fail flags set, and seekg does
            // nothing on a failed stream, so the flags go first.
            file.clear();
            file.seekg(0);
            NetworkFile network = converted(file, path, *format, options);
            if (file.bad())
                throw NetlistError(path + ": cannot be read: " + std::strerror(errno));
            return network;
        }
    }
    // A document, or a file that cannot be read: the document says why.
    return {Document::open(std::filesystem::path(path), options.reading), {}};
}

} // namespace quendral::convert

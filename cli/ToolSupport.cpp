/*
 * Gives the command-line tools shared handling of Verilog options and network input. readInput
 * turns conversion and document failures into Failed with the calling tool's own status, passing
 * document messages through withPlainLineBreaks first.
 */
#include "ToolSupport.h"

#include <quendral/map/Failure.h>

namespace quendral::cli {

bool takeVerilogOption(int option, const char *argument, convert::VerilogOptions &verilog) {
    switch (option) {
    case LibertyOption:
        // Libraries and cell files add up in the order given, whereas a repeated top module
        // replaces the one before.
        verilog.liberty.emplace_back(argument);
        return true;
    case CellsOption:
        verilog.cells.emplace_back(argument);
        return true;
    case TopOption:
        verilog.top = argument;
        return true;
    default:
        return false;
    }
}

std::string withPlainLineBreaks(std::string_view message) {
    std::string text;
    // Drops a CR only right before an LF, so a lone CR stays; the length test keeps a final CR
    // from reading past the end.
    for (std::size_t i = 0; i < message.size(); ++i)
        if (!(message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n'))
            text += message[i];
    return text;
}

Document readInput(const std::string &in, const convert::NetworkFileOptions &options,
                   std::istream &standardInput, std::ostream &err, std::string_view program,
                   int notRead) {
    try {
        convert::NetworkFile file = convert::readNetworkFile(in, options, &standardInput);
        for (const convert::ConversionWarning &warning : file.warnings)
            err << program << ": " << warning.line << '\n';
        return std::move(file.document);
    } catch (const convert::NetlistError &error) {
        throw Failed(notRead, error.what());
    } catch (const Failure &failure) {
        throw Failed(notRead, withPlainLineBreaks(failure.what()));
    }
}

} // namespace quendral::cli

#pragma once

#include <NetworkFile.h>

#include <quendral/map/Document.h>

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace quendral::cli {

/// How a command-line tool ends early: its exit status and the message for standard error.
class Failed {
public:
    Failed(int status, std::string message) : status(status), message(std::move(message)) {}
    int status;
    std::string message;
};

/// Messages keep the parser's CR LF line breaks; a terminal wants plain ones.
std::string withPlainLineBreaks(std::string_view message);

/// The network file IN as a document, read by the one routine every program reads with; the
/// converter's warnings go to `err` after "PROGRAM: ". A file that cannot be read, parsed or
/// converted ends the tool with `notRead` and the reason.
Document readInput(const std::string &in, const convert::NetworkFileOptions &options,
                   std::istream &standardInput, std::ostream &err, std::string_view program,
                   int notRead);

} // namespace quendral::cli

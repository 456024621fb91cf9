#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quendral {

/// A failure that ends the running operation and reaches the user as a message.
/// Each kind is its own class; `kind()` gives the class name shown in reports.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual std::string_view kind() const noexcept = 0;
};

#define QUENDRAL_FAILURE_KIND(Name)                                                                \
    class Name final : public Failure {                                                            \
    public:                                                                                        \
        using Failure::Failure;                                                                    \
        std::string_view kind() const noexcept override { return #Name; }                          \
    }

/// The document could not be read or is not well-formed XML.
QUENDRAL_FAILURE_KIND(EDOMParseError);
/// A `y` text is not a whole number.
QUENDRAL_FAILURE_KIND(EConvertError);
/// An attribute the listing needs is absent.
QUENDRAL_FAILURE_KIND(EVariantError);
/// No XML parser could be created.
QUENDRAL_FAILURE_KIND(EOleException);

#undef QUENDRAL_FAILURE_KIND

/// Reason of a failure to open or read a document's file, naming the file as its path was given:
/// `Cannot open "b.xml": No such file or directory` (`action` is "open" or "read").
std::string fileFailureReason(std::string_view action, std::string_view path,
                              std::string_view systemReason);

/// Message of a parse failure: reason, CR LF, "Line: n", CR LF, first 40 characters of the line.
std::string parseErrorMessage(std::string_view reason, long line, std::string_view sourceLine);

} // namespace quendral

/*
 * Builds the wording of file and parse failures and returns it as strings, cutting a quoted source
 * line to a bounded number of characters.
 */
#include <quendral/map/Failure.h>

#include <quendral/map/Utf8.h>

namespace quendral {
namespace {

constexpr std::size_t sourceTextLimit = 40;

/// The first `limit` characters of UTF-8 text, never cutting a character in two.
std::string_view firstCharacters(std::string_view text, std::size_t limit) {
    std::size_t at = 0;
    // `at` counts bytes, so 40 two-byte letters end at 80; shorter text ends the loop early.
    for (std::size_t characters = 0; characters < limit && at < text.size(); ++characters)
        nextCharacter(text, at);
    return text.substr(0, at);
}

} // namespace

std::string fileFailureReason(std::string_view action, std::string_view path,
                              std::string_view systemReason) {
    std::string reason = "Cannot ";
    reason += action;
    reason += " \"";
    reason += path;
    reason += "\": ";
    reason += systemReason;
    return reason;
}

std::string parseErrorMessage(std::string_view reason, long line, std::string_view sourceLine) {
    std::string message(reason);
    message += "\r\nLine: ";
    message += std::to_string(line);
    message += "\r\n";
    // Only the source line is cut; the reason stays whole. The view is copied here, so the message
    // outlives `sourceLine`.
    message += firstCharacters(sourceLine, sourceTextLimit);
    return message;
}

} // namespace quendral

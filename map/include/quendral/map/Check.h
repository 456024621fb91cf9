#pragma once

#include <quendral/map/Document.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quendral {

/// One problem of a network, found by checkNetwork().
struct Problem {
    enum class Severity : std::uint8_t { Error, Warning };

    SourcePlace place; ///< of the element that carries it
    Severity severity;
    std::string text;      ///< what is wrong, ids and texts quoted as written
    std::string_view code; ///< the stable name of the kind of problem, e.g. "undriven-net"
};

/// The kinds of problem, in the order in which problems at one place are reported.
namespace problemCode {
inline constexpr std::string_view missingAttribute = "missing-attribute";
inline constexpr std::string_view badY = "bad-y";
inline constexpr std::string_view sameY = "same-y";
inline constexpr std::string_view undrivenNet = "undriven-net";
inline constexpr std::string_view multipleDrivers = "multiple-drivers";
inline constexpr std::string_view unusedInput = "unused-input";
inline constexpr std::string_view unreadOutput = "unread-output";
inline constexpr std::string_view combinationalLoop = "combinational-loop";
inline constexpr std::string_view ignoredElement = "ignored-element";
inline constexpr std::string_view emptyId = "empty-id";
} // namespace problemCode

/// The language of a problem's text: English on the command line, Czech in the window.
enum class ProblemLanguage : std::uint8_t { English, Czech };

/// Finds every problem of the network in `document` (read with places) and hands them to `report`
/// one at a time in document order (problems at one element in the order of the codes above):
/// absent and empty attributes, `y` texts that are no whole number or repeat an earlier gate's
/// value, nets read but never driven or driven twice, inputs and gate outputs nobody reads, loops
/// of gates, and elements the map skips although their names look meant. Runs in time linear in
/// the document (apart from sorting), without recursion; a problem's text is made only when it
/// is handed over, so a million warnings take little memory.
void checkNetwork(const Document &document, const std::function<void(const Problem &)> &report,
                  ProblemLanguage language = ProblemLanguage::English);

/// A problem as one line, `LINE:COLUMN: error|warning: TEXT [CODE]`; `quendral-map --check`
/// prints it after the document's path and a colon, the form editors jump to.
std::string problemLine(const Problem &problem);

/// All problems at once, for small documents and tests.
std::vector<Problem> checkNetwork(const Document &document);

} // namespace quendral

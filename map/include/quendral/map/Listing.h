#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendral {

class Document;

/// Receives the network map one whole line at a time (without a line break).
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void appendLine(std::string_view line) = 0;
};

/// Builds the text of each kind of map line. The listing, the desktop pane and the command line
/// all print through it, so every line of the map is made in this one place.
class LineFormatter {
public:
    std::string_view networkInput(std::string_view id);
    std::string_view gateHeader(std::size_t number, std::string_view type);
    std::string_view inputPin(std::string_view id);
    std::string_view outputPin(std::string_view id);
    std::string_view networkOutput(std::string_view id);

private:
    std::string_view join(std::string_view head, std::string_view separator, std::string_view tail);
    std::string line_; ///< reused for every line, so listing a million gates allocates rarely
};

/// Writes the network map of `document` to `sink`: the network's inputs, its gates in ascending
/// order of `y` numbered from 1 with their pins, then its outputs, each followed by a blank line.
///
/// Throws EVariantError when an attribute the map needs is absent and EConvertError when a `y`
/// of a network with two or more gates is not a whole number; the lines written before the
/// failure stay written. Gates whose `y` texts are identical are each listed once, in document
/// order among themselves, under consecutive numbers.
void listNetwork(const Document &document, LineSink &sink);

/// Whether the map reads the gates' `y` texts as numbers: only with two or more gates, which it
/// must put in order. A lone gate needs no order, so its `y` is never read as a number.
constexpr bool ysAreNumbers(std::size_t gateCount) noexcept {
    return gateCount >= 2;
}

/// The order in which the map lists gates: `gates` are the positions of the gates among the root's
/// children in document order, each with a `y`; the result holds indices into `gates`, ascending
/// `y` value, equal values in document order with identical texts together. Throws EConvertError
/// for the first `y` in document order that is no whole number (with two or more gates).
std::vector<std::uint32_t> gateListingOrder(const Document &document,
                                            std::span<const std::uint32_t> gates);

/// The number the map gives each gate, for the gates in document order, found without listing.
/// Throws the failure the map would end with: EVariantError when an attribute the map reads is
/// absent, EConvertError for a `y` that is no whole number (the map's first failure wins).
std::vector<std::uint32_t> gateNumbers(const Document &document);

} // namespace quendral

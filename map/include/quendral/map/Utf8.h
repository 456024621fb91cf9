#pragma once

#include <cstddef>
#include <string_view>

namespace quendral {

/// The character that starts at byte `at` of the UTF-8 `text` (at < text.size()), moving `at`
/// past it. A byte that starts no well-formed sequence (a stray continuation byte, a lead byte
/// without all of its continuation bytes, also where the text ends, an overlong form, a
/// surrogate, a value above U+10FFFF) reads as U+FFFD and takes one byte, so a walk through any
/// bytes passes over each byte once. Inline: the Debug pane and the place finder call it for every
/// character of large texts.
inline char32_t nextCharacter(std::string_view text, std::size_t &at) noexcept {
    constexpr char32_t replacement = 0xFFFD;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const std::size_t length = lead < 0xC2   ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || text.size() - at < length) {
        ++at;
        return replacement;
    }
    char32_t character = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return replacement;
        }
        character = character << 6 | (next & 0x3Fu);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < smallest[length] || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF)) {
        ++at;
        return replacement;
    }
    at += length;
    return character;
}

} // namespace quendral

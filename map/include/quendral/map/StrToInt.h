#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quendral {

/// Reads a whole number the way gate positions are written: leading spaces, then either an
/// optional sign and decimal digits (32-bit signed range) or, unsigned, one of the prefixes
/// "$", "x", "X", "0x", "0X" and up to eight significant hex digits taken as two's complement.
/// Nothing may follow the digits. Returns nothing when the text is not such a number.
std::optional<std::int32_t> tryStrToInt(std::string_view text) noexcept;

/// As tryStrToInt, but a text that is no number throws EConvertError
/// "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

} // namespace quendral

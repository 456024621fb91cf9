#pragma once

// Small helpers the text readers share.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::convert::text {

inline constexpr std::string_view spacing = " \t\r\v\f";

inline std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(spacing);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(spacing) - first + 1);
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

/// The words of a line, split at spaces and tabs.
inline void splitWords(std::string_view line, std::vector<std::string_view> &words) {
    words.clear();
    for (std::size_t at = 0;;) {
        at = line.find_first_not_of(spacing, at);
        if (at == std::string_view::npos)
            return;
        const auto end = std::min(line.find_first_of(spacing, at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
}

/// A whole decimal number without sign, or nothing.
inline std::optional<std::uint64_t> unsignedNumber(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// Reads a stream line by line, counting lines from 1; a CR before the LF is dropped.
class Lines {
public:
    explicit Lines(std::istream &in) : in_(in) {}
    bool next() {
        if (!std::getline(in_, line_))
            return false;
        if (!line_.empty() && line_.back() == '\r')
            line_.pop_back();
        ++number_;
        return true;
    }
    const std::string &line() const noexcept { return line_; }
    std::uint64_t number() const noexcept { return number_; }

private:
    std::istream &in_;
    std::string line_;
    std::uint64_t number_ = 0;
};

} // namespace quendral::convert::text

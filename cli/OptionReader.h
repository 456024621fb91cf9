#pragma once

#include <getopt.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendral::cli {

/// getopt_long over arguments given as texts, the one way the command-line tools read their
/// options. Each reading starts afresh (also when a tool runs again in the same process), stops
/// at the first argument that is no option, and leaves wrong options for the tool to report.
class OptionReader {
public:
    OptionReader(std::string_view program, std::span<const std::string_view> given,
                 const option *longOptions)
        : texts_{std::string(program)}, options_(longOptions) {
        texts_.insert(texts_.end(), given.begin(), given.end());
        for (std::string &text : texts_)
            argv_.push_back(text.data());
        argv_.push_back(nullptr);
        optind = 0; // GNU: start from the beginning
        opterr = 0; // wrong arguments get the tool's own message
    }
    OptionReader(const OptionReader &) = delete;
    OptionReader &operator=(const OptionReader &) = delete;

    /// The next option's value, -1 after the last; its argument is in `optarg`.
    int next() {
        return getopt_long(static_cast<int>(texts_.size()), argv_.data(), "+", options_, nullptr);
    }
    /// The argument that held the option just read, as given (for messages).
    std::string_view lastArgument() const { return texts_[static_cast<std::size_t>(optind) - 1]; }
    /// The arguments after the options.
    std::span<const std::string> operands() const {
        return std::span(texts_).subspan(static_cast<std::size_t>(optind));
    }

private:
    std::vector<std::string> texts_;
    std::vector<char *> argv_;
    const option *options_;
};

} // namespace quendral::cli

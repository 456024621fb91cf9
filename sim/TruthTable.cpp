/*
 * Builds the input patterns of a truth table 64 rows at a time, loads them into a simulator, and
 * quotes text for CSV.
 */
#include <quendral/sim/TruthTable.h>

namespace quendral::sim {

std::vector<Word> truthTableRows(std::size_t inputs, std::uint64_t first) {
    // The lowest six bits of a row's number are its place in a block of 64.
    static constexpr std::uint64_t lowBits[6] = {0xAAAAAAAAAAAAAAAAu, 0xCCCCCCCCCCCCCCCCu,
                                                 0xF0F0F0F0F0F0F0F0u, 0xFF00FF00FF00FF00u,
                                                 0xFFFF0000FFFF0000u, 0xFFFFFFFF00000000u};
    std::vector<Word> words(inputs);
    for (std::size_t i = 0; i < inputs; ++i) {
        const std::size_t bit = inputs - 1 - i;
        // Bits 6 and up are the same across a block because `first` is a multiple of 64: at first
        // = 128, bit 7 gives all ones and bit 6 all zeros.
        words[i] = Word::known(bit < 6                     ? lowBits[bit]
                               : ((first >> bit) & 1) != 0 ? ~std::uint64_t{0}
                                                           : 0);
    }
    return words;
}

void setTruthTableRows(Simulator &simulator, std::uint64_t first) {
    const std::vector<Word> words = truthTableRows(simulator.circuit().inputCount(), first);
    // This only sets inputs; the caller must still run update() or evaluateAll() before reading
    // outputs.
    for (std::size_t i = 0; i < words.size(); ++i)
        simulator.setInput(InputIndex(static_cast<std::uint32_t>(i)), words[i]);
}

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\n\r") == std::string_view::npos)
        return std::string(text);
    std::string field = "\"";
    // For example, a"b becomes "a""b".
    for (const char c : text)
        field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

} // namespace quendral::sim

// gen-network: writes a random N-gate network description document for benchmarks.
//
// The network looks like a real circuit: about one input per sixteen gates, gates of two or three
// inputs drawn from the network's inputs and earlier gates, each with one output, their `y` a
// shuffled set of distinct values, then one output per sixteen gates. Input names carry Czech
// letters, so the document is UTF-8 beyond ASCII. The same N and seed give the same document.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view usage =
    "usage: gen-network [--wide] GATES [SEED]\n"
    "Writes a random network of GATES gates to standard output. With --wide every sixth gate's\n"
    "output has a long name, so that about every tenth line of the map is a long one.\n";

/// Appended to the names of the gates that --wide makes long: words, so a pane can wrap them.
constexpr std::string_view wideSuffix =
    "_výstup hradla s dlouhým názvem, který se do úzkého panelu nevejde";

/// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    /// A number from 0 to `bound` − 1.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t state_;
};

/// Collects the document and hands it to standard output in large blocks.
class Writer {
public:
    ~Writer() { flush(); }
    Writer &operator<<(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= (1u << 20))
            flush();
        return *this;
    }
    Writer &operator<<(std::size_t number) {
        char digits[24];
        return *this << std::string_view(digits, std::to_chars(digits, digits + 24, number).ptr);
    }
    void flush() {
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        buffer_.clear();
    }

private:
    std::string buffer_;
};

constexpr std::string_view gateTypes[] = {"AND", "NAND", "OR", "NOR", "XOR", "XNOR"};

bool wide = false;

/// Signals 0 … inputs − 1 are the network's inputs, then gate k drives signal inputs + k.
void writeSignal(Writer &out, std::size_t signal, std::size_t inputs) {
    if (signal < inputs) {
        out << "vstup_č" << signal + 1;
    } else {
        out << "n" << signal - inputs + 1;
        if (wide && (signal - inputs) % 6 == 0)
            out << wideSuffix;
    }
}

void writeNetwork(Writer &out, std::size_t gates, Random &random) {
    const std::size_t inputs = gates / 16 + 2;
    const std::size_t outputs = gates / 16 + 1;

    std::vector<std::size_t> ys(gates); // distinct positions 10, 20, …, shuffled
    for (std::size_t k = 0; k < gates; ++k)
        ys[k] = 10 * (k + 1);
    for (std::size_t k = gates; k > 1; --k)
        std::swap(ys[k - 1], ys[random.below(k)]);

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- Náhodná síť: " << gates << " hradel -->\n<network>\n";
    for (std::size_t i = 0; i < inputs; ++i) {
        out << "  <input id=\"";
        writeSignal(out, i, inputs);
        out << "\"/>\n";
    }
    for (std::size_t k = 0; k < gates; ++k) {
        out << "  <gate y=\"" << ys[k] << "\" type=\"" << gateTypes[random.below(6)] << "\">\n";
        const std::size_t pins = 2 + random.below(2);
        for (std::size_t p = 0; p < pins; ++p) {
            out << "    <input id=\"";
            writeSignal(out, random.below(inputs + k), inputs);
            out << "\"/>\n";
        }
        out << "    <output id=\"";
        writeSignal(out, inputs + k, inputs);
        out << "\"/>\n  </gate>\n";
    }
    for (std::size_t o = 0; o < outputs; ++o) {
        out << "  <output id=\"";
        writeSignal(out, inputs + gates - 1 - o * gates / outputs, inputs);
        out << "\"/>\n";
    }
    out << "</network>\n";
}

bool parseNumber(std::string_view text, std::uint64_t &number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--wide") {
        wide = true;
        --argc;
        ++argv;
    }
    std::uint64_t gates = 0, seed = 1;
    if (argc < 2 || argc > 3 || !parseNumber(argv[1], gates) || gates == 0 ||
        (argc == 3 && !parseNumber(argv[2], seed))) {
        std::fputs(usage.data(), stderr);
        return 2;
    }
    Random random(seed);
    {
        Writer out;
        writeNetwork(out, gates, random);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("gen-network: standard output");
        return 1;
    }
    return 0;
}

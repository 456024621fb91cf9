// A converted netlist read as a document while its text is still being written.
#include <quendral/convert/Conversion.h>

#include <quendral/map/Listing.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quendral::convert {
namespace {

// Gathers a listing in one string. Lines arrive without their end, so a newline is added after
// each, and two listings can be compared as whole texts.
class TextOf final : public LineSink {
public:
    void appendLine(std::string_view line) override {
        text += line;
        text += '\n';
    }
    std::string text;
};

std::string mapOf(const Document &document) {
    TextOf map;
    listNetwork(document, map);
    return map.text;
}

TEST(ConvertedDocument, IsTheDocumentOfTheWrittenText) {
    for (const char *circuit : {"iscas85/c17.bench", "iscas85/c7552.bench", "epfl/adder.aig"}) {
        SCOPED_TRACE(circuit);
        std::ifstream file(std::string(QUENDRAL_CIRCUITS_DIR) + "/" + circuit, std::ios::binary);
        const Conversion conversion = convertNetlist(file, circuit);
        // The slow way round: the network is written out as text and that text is parsed, to be
        // held against the document the conversion hands over directly.
        std::ostringstream text;
        writeDocument(conversion.network, conversion.y, text);
        const Document written = Document::parse(text.str(), Document::Reading::Places);
        const Document piped = convertedDocument(conversion, circuit, Document::Reading::Places);
        EXPECT_EQ(mapOf(piped), mapOf(written));
        // The last child of the root stands behind the rest of the content, so a difference in how
        // earlier text was counted can show in its place even where the maps agree. The index
        // needs a root with at least one child.
        const auto last = written.child(written.root(), written.childCount(written.root()) - 1);
        EXPECT_EQ(piped.place(piped.child(piped.root(), piped.childCount(piped.root()) - 1)),
                  written.place(last));
    }
}

} // namespace
} // namespace quendral::convert

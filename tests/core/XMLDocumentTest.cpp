/*
 * Checks when TXMLDocument reads its file: setting the name that is already open keeps the parsed
 * document, a different name closes it, and setActive(true) parses the file if none is open. The
 * tests write small networks into a temporary folder and tell by the first input's id which
 * content was read.
 */
#include "TestSupport.h"
#include <quendral/map/XMLDocument.h>

#include <gtest/gtest.h>

namespace quendral {
namespace {

using testing::TemporaryFolder;

// Needs an active component, since document() throws std::bad_optional_access on a closed one.
std::optional<std::string_view> firstInputId(const TXMLDocument &component) {
    const Document &document = component.document();
    return document.attribute(document.child(document.root(), 0), "id");
}

class XMLDocumentTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::string network(std::string_view name, std::string_view inputId) {
        return folder.write(name, "<n><input id=\"" + std::string(inputId) + "\"/></n>").string();
    }
};

TEST_F(XMLDocumentTest, SameNameKeepsTheOpenDocumentWithoutReadingAgain) {
    const auto path = network("a.xml", "old");
    TXMLDocument component(path);
    component.setActive(true);
    // The file changes under the open document, so reading "old" afterwards shows that neither
    // call below went back to the disk.
    network("a.xml", "new");
    component.setFileName(path);
    component.setActive(true);
    EXPECT_EQ(firstInputId(component), "old");
}

TEST_F(XMLDocumentTest, DifferentNameClosesAndOpensAfresh) {
    TXMLDocument component(network("a.xml", "a"));
    component.setActive(true);
    const auto other = network("b.xml", "b");
    component.setFileName(other);
    EXPECT_FALSE(component.Active());
    EXPECT_EQ(component.FileName(), other);
    component.setActive(true);
    EXPECT_EQ(firstInputId(component), "b");
}

TEST_F(XMLDocumentTest, FailedOpenLeavesItClosedAndTheNextActivationTriesAgain) {
    const auto path = folder.write("c.xml", "<n>").string();
    TXMLDocument component(network("a.xml", "a"));
    component.setActive(true);
    component.setFileName(path);
    EXPECT_THROW(component.setActive(true), EDOMParseError);
    EXPECT_FALSE(component.Active());

    // The name stays the same as in the failed attempt, so this also shows that a failed open is
    // not taken for an open document.
    network("c.xml", "mended");
    component.setFileName(path);
    component.setActive(true);
    EXPECT_EQ(firstInputId(component), "mended");
}

TEST_F(XMLDocumentTest, DeactivatingCloses) {
    TXMLDocument component(network("a.xml", "a"));
    component.setActive(true);
    component.setActive(false);
    EXPECT_FALSE(component.Active());
    EXPECT_THROW(component.document(), std::bad_optional_access);
}

} // namespace
} // namespace quendral

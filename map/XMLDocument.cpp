/*
 * Opens the named file on activation and drops the document on deactivation or a change of name.
 */
#include <quendral/map/XMLDocument.h>

namespace quendral {

void TXMLDocument::setFileName(std::string_view fileName) {
    if (fileName == fileName_)
        return;
    document_.reset();
    fileName_ = fileName;
}

void TXMLDocument::setActive(bool active) {
    if (!active) {
        document_.reset();
        return;
    }
    // An open document is kept, not reread.
    if (document_)
        return;
    document_ = Document::open(std::filesystem::path(fileName_));
}

} // namespace quendral

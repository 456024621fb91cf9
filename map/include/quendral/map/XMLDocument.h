#pragma once

// TXMLDocument: the document component of the main window (its `XMLDocument1`), which opens a
// file by name and holds the parsed model while active. The parsed model itself is Document
// (Document.h).

#include <quendral/map/Document.h>

#include <optional>
#include <string>
#include <string_view>

namespace quendral {

/// The main window's document component, `XMLDocument1`: the name of its file and, while
/// active, the Document parsed from it. Re-pointing it at the same name changes nothing, so an
/// open document is not read again; a failed open leaves it wholly closed, so the next activation
/// tries afresh.
class TXMLDocument {
public:
    explicit TXMLDocument(std::string fileName = {}) : fileName_(std::move(fileName)) {}

    const std::string &FileName() const noexcept { return fileName_; }
    /// A different name closes the open document first; the same name does nothing.
    void setFileName(std::string_view fileName);

    bool Active() const noexcept { return document_.has_value(); }
    /// Activating an open document does nothing; otherwise the named file is read and parsed,
    /// and a failure (EDOMParseError, EOleException) leaves the component closed.
    /// Deactivating closes the document.
    void setActive(bool active);

    /// The parsed document; only while active.
    const Document &document() const { return document_.value(); }

private:
    std::string fileName_;
    std::optional<Document> document_;
};

} // namespace quendral

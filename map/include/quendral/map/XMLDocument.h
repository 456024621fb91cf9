#pragma once

#include <quendral/map/Document.h>

#include <optional>
#include <string>
#include <string_view>

namespace quendral {

/// The document component of a window: the name of its file and, while active, the document
/// parsed from it. Re-pointing it at the same name changes nothing, so an open document is not
/// read again; a failed open leaves it wholly closed, so the next activation tries afresh.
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

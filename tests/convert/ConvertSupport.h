#pragma once

// Helpers of the converter's tests: converting text in memory, reading refusals.

#include "TestSupport.h"
#include <quendral/convert/Readers.h>
#include <quendral/map/Check.h>
#include <quendral/map/Document.h>
#include <quendral/map/Listing.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quendral::convert::testing {

inline Network read(const std::string &text, Format format) {
    std::istringstream in(text);
    return readNetwork(in, format);
}

/// The document of `text`, or "error WHERE: MESSAGE" when it is refused.
inline std::string documentOf(const std::string &text, Format format, YMode mode = YMode::Level) {
    try {
        const Network network = read(text, format);
        const auto y = network.positions(mode);
        std::ostringstream out;
        writeDocument(network, y, out);
        return out.str();
    } catch (const NetlistError &error) {
        return "error " + error.where() + ": " + error.what();
    }
}

/// The map of `text`'s document.
inline std::string mapOf(const std::string &text, Format format, YMode mode = YMode::Level) {
    quendral::testing::TextSink sink;
    listNetwork(Document::parse(documentOf(text, format, mode)), sink);
    return sink.text;
}

/// The errors `quendral-map --check` finds in a document, as "code: text".
inline std::vector<std::string> checkErrors(const std::string &text) {
    std::vector<std::string> errors;
    for (const Problem &problem : checkNetwork(Document::parse(text, Document::Reading::Places)))
        if (problem.severity == Problem::Severity::Error)
            errors.push_back(std::string(problem.code) + ": " + problem.text);
    return errors;
}

/// The ids of the elements `<element id="..."/>` a document holds at `indent`, joined by spaces:
/// `"  <input"` gives the network inputs, `"    <input"` every gate input pin.
inline std::string idsOf(const std::string &text, const std::string &start) {
    std::string ids;
    const std::string opening = start + " id=\"";
    for (auto at = text.find("\n" + opening); at != std::string::npos;
         at = text.find("\n" + opening, at + 1)) {
        const auto begin = at + 1 + opening.size();
        ids += (ids.empty() ? "" : " ") + text.substr(begin, text.find('"', begin) - begin);
    }
    return ids;
}

/// The XML declaration and root around `body`, as the converter writes them.
inline std::string document(const std::string &body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<network>\n" + body + "</network>\n";
}

/// A table row: a netlist and what it becomes (a document, or "error WHERE: MESSAGE").
struct Case {
    std::string name;
    std::string netlist;
    std::string expected;
};

inline void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

inline std::string caseName(const ::testing::TestParamInfo<Case> &info) {
    return info.param.name;
}

} // namespace quendral::convert::testing

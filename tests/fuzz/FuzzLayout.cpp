// libFuzzer target: arbitrary bytes read as a document, laid out (whole and as a cone, with and
// without bubbles), checked against the drawing's rules and written as SVG.
#include "../layout/DrawingRules.h"

#include <SvgRules.h>

#include <quendral/layout/Layout.h>
#include <quendral/layout/Svg.h>
#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace quendral;
    try {
        const Document document = Document::parse({reinterpret_cast<const char *>(data), size});
        const layout::Netlist netlist = layout::Netlist::fromDocument(document);
        for (const bool bubbles : {false, true}) {
            const auto check = [&](const layout::Drawing &drawing, testing::DrawingScope scope) {
                const auto faults = testing::drawingFaults(drawing);
                if (!faults.empty()) {
                    std::fprintf(stderr, "rule broken: %s\n", faults[0].c_str());
                    std::abort();
                }
                std::ostringstream svg;
                layout::writeSvg(drawing, svg);
                const auto breaks = testing::checkDrawing(document, svg.str(), scope);
                if (!breaks.empty()) {
                    std::fprintf(stderr, "SVG rule broken: %s\n",
                                 testing::formatBreak(breaks[0]).c_str());
                    std::abort();
                }
            };
            check(layout::layoutNetwork(netlist, {.bubbles = bubbles}),
                  testing::DrawingScope::Whole);
            if (netlist.gateCount() > 0)
                check(layout::layoutCone(netlist, {layout::none, 0}, 2, layout::ConeDirection::Both,
                                         {.bubbles = bubbles}),
                      testing::DrawingScope::Cone);
        }
    } catch (const Failure &) {
        // Documents the map refuses are refused here too.
    }
    return 0;
}

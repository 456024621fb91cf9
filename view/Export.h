#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quendral::view {

class SchematicView;

/// What an export writes.
enum class ExportPart {
    WholeDrawing, ///< all of the network's drawing
    VisiblePart,  ///< what the window shows of it
    Cone,         ///< the whole drawing of the current cone tab
};

/// What the user chose to export, and where to.
struct ExportChoice {
    ExportPart part = ExportPart::WholeDrawing;
    QString path;
};

/// Asks what to export (the cone only when `coneShown`) and the file, offering `suggestedName`.
/// Empty when the user declined.
std::optional<ExportChoice> askExport(QWidget *window, bool coneShown,
                                      const QString &suggestedName);

/// Whether `path` names a PNG picture (else it gets SVG).
bool isPngPath(const QString &path);

/// Writes `part` of `view`'s drawing to `path`, SVG or PNG by its extension, whole or not at
/// all. Throws std::runtime_error on failure.
void exportPicture(SchematicView &view, const QString &path, ExportPart part);

/// Writes `part` of `view`'s drawing to `path` as SVG on a worker thread: `window` answers
/// meanwhile, and after a moment a progress box over it offers to stop (leaving no file).
/// `done` gets the failure's text, empty when written or stopped.
void exportSvgAside(QWidget *window, const SchematicView &view, const QString &path,
                    ExportPart part, std::function<void(const QString &failure)> done);

} // namespace quendral::view

/*
 * Asks what to export and writes a view's drawing as PNG or SVG. PNG is painted and encoded in
 * memory and then written in one go; SVG is streamed through a buffer that can be stopped.
 * exportPicture() does either on the calling thread, while exportSvgAside() runs the SVG on a
 * worker and reports through `done`. In the second case the window and the worker share one stop
 * flag, set by the progress box and read at each write.
 */
#include "Export.h"

#include "Aside.h"
#include "Loaded.h"
#include "SchematicView.h"

#include <Application.h>

#include <quendral/layout/Svg.h>

#include <quendral/io/WholeFile.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QInputDialog>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QSettings>

#include <atomic>
#include <streambuf>

namespace quendral::view {

namespace {

/// Gives this file's texts their own context in the window's catalogue.
class ExportTexts {
    Q_DECLARE_TR_FUNCTIONS(quendral::view::Export)
};

/// How long an export runs before its progress shows.
constexpr int progressAfterMs = 300;

/// Passes writes on to another buffer until `stop` is set; then fails them.
class StoppableBuffer final : public std::streambuf {
public:
    // Both references are only borrowed: the target buffer and the flag must outlive this object.
    StoppableBuffer(std::streambuf &target, const std::atomic_bool &stop)
        : target_(target), stop_(stop) {}

protected:
    // No put area is ever set, so single characters come here one by one and each sees the flag.
    // Relaxed order is enough, as the flag guards no other data. An eof argument means there is
    // nothing to write, which is answered with success.
    int_type overflow(int_type c) override {
        if (stop_.load(std::memory_order_relaxed))
            return traits_type::eof();
        return traits_type::eq_int_type(c, traits_type::eof())
                   ? traits_type::not_eof(c)
                   : target_.sputc(static_cast<char>(c));
    }
    // A count shorter than asked makes the stream set its badbit, which is how a stop reaches the
    // writer.
    std::streamsize xsputn(const char *bytes, std::streamsize count) override {
        return stop_.load(std::memory_order_relaxed) ? 0 : target_.sputn(bytes, count);
    }
    int sync() override { return target_.pubsync(); }

private:
    std::streambuf &target_;
    const std::atomic_bool &stop_;
};

/// Writes the SVG of `drawing` (of `area` of it, when given; with simulated values, when
/// given) to `file`, whole or not at all. Throws Cancelled when `stop` was set,
/// std::runtime_error when the file cannot be written.
void writeSvgFile(const layout::Drawing &drawing, const std::string &file,
                  const std::optional<layout::Rect> &area, const SimulatedValues *values,
                  const std::atomic_bool &stop) {
    const int error = io::writeWholeFile(file, [&](std::ostream &out) {
        StoppableBuffer buffer(*out.rdbuf(), stop);
        std::ostream stoppable(&buffer);
        // The exception does not tell a stop from a failed write, so it is dropped here and the
        // two are told apart below by the flag and the stream's state.
        try {
            layout::writeSvg(drawing, stoppable, area ? &*area : nullptr,
                             values != nullptr ? layout::NetValues(values->nets)
                                               : layout::NetValues());
        } catch (const layout::SvgWriteError &) {
        }
        // Tested even when the writer ran to its end, so a stop that came after the last write
        // still counts as cancelled.
        if (stop.load())
            throw Cancelled();
        // Bytes went straight to the buffer of `out`, so its own state knows nothing of a failure
        // until it is marked here.
        if (!stoppable)
            out.setstate(std::ios::badbit);
    });
    if (error != 0)
        throw std::runtime_error("Soubor nelze zapsat");
}

/// The picture of `part` of `view`'s drawing.
QImage pictureOf(SchematicView &view, ExportPart part) {
    QImage image;
    if (part == ExportPart::VisiblePart) {
        // One picture pixel per widget pixel, at the view's scale and from its top left corner. A
        // new QImage holds undefined pixels, hence the fill.
        image = QImage(view.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paintArea(painter, view.toDrawing(QPointF(0, 0)), view.size(), view.scale());
        if (view.values() != nullptr)
            view.paintLegend(painter);
        return image;
    }
    const layout::Rect bounds = view.drawing()->bounds();
    constexpr double largest = 8000;
    // At most twice the drawing's size and at most 8000 pixels a side before the margin. Bounds of
    // 10000 × 2000 give min(2, 0.8, 4) = 0.8, so 8000 × 1600; bounds of 1000 × 500 give 2, so 2000
    // × 1000. An empty side counts as 1, which avoids dividing by zero.
    const double scale =
        std::min({2.0, largest / std::max(1, bounds.width), largest / std::max(1, bounds.height)});
    // Twenty pixels more each way leave a margin of ten on every side.
    const QSize size(static_cast<int>(bounds.width * scale) + 20,
                     static_cast<int>(bounds.height * scale) + 20);
    image = QImage(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The margin is in pixels and the origin in drawing units, hence the division: at scale 0.8
    // the picture starts 12.5 units before the bounds.
    view.paintArea(painter, QPointF(bounds.x - 10 / scale, bounds.y - 10 / scale), size, scale);
    if (view.values() != nullptr)
        view.paintLegend(painter);
    return image;
}

} // namespace

bool isPngPath(const QString &path) {
    return path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
}

std::optional<ExportChoice> askExport(QWidget *window, bool coneShown,
                                      const QString &suggestedName) {
    // The order must match ExportPart, because the chosen index is cast to it below.
    QStringList choices{ExportTexts::tr("Celá kresba"), ExportTexts::tr("Viditelná část")};
    if (coneShown)
        choices << ExportTexts::tr("Kužel v této záložce");
    bool chosen = false;
    // With three choices the cone, at index 2, is preselected; with two it is the whole drawing,
    // at 0.
    const QString what = QInputDialog::getItem(window, ExportTexts::tr("Exportovat"),
                                               ExportTexts::tr("Co exportovat:"), choices,
                                               choices.size() - 1 > 1 ? 2 : 0, false, &chosen);
    if (!chosen)
        return std::nullopt;
    QSettings settings(QStringLiteral("Quendral"), QStringLiteral("quendral-view"));
    const QString folder = settings.value(QStringLiteral("exportFolder")).toString();
    const QString path = QFileDialog::getSaveFileName(
        window, ExportTexts::tr("Exportovat"),
        folder.isEmpty() ? suggestedName : QDir(folder).filePath(suggestedName),
        ExportTexts::tr("SVG (*.svg);;PNG (*.png)"));
    if (path.isEmpty())
        return std::nullopt;
    // Remembered only once a file was chosen, so declining leaves the stored folder as it was.
    settings.setValue(QStringLiteral("exportFolder"), QFileInfo(path).absolutePath());
    return ExportChoice{static_cast<ExportPart>(choices.indexOf(what)), path};
}

void exportPicture(SchematicView &view, const QString &path, ExportPart part) {
    if (isPngPath(path)) {
        // Encoded in memory first: if that fails, the || below stops before the file is touched.
        const QImage image = pictureOf(view, part);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG") ||
            io::writeWholeFile(path.toStdString(), [&](std::ostream &out) {
                out.write(bytes.constData(), bytes.size());
            }) != 0)
            throw std::runtime_error(ExportTexts::tr("Obrázek nelze zapsat").toStdString());
        return;
    }
    // This call blocks its caller and offers no way to stop, so the flag stays false.
    const std::atomic_bool never{false};
    writeSvgFile(*view.drawing(), path.toStdString(),
                 part == ExportPart::VisiblePart ? std::optional(view.visibleArea()) : std::nullopt,
                 view.values().get(), never);
}

void exportSvgAside(QWidget *window, const SchematicView &view, const QString &path,
                    ExportPart part, std::function<void(const QString &failure)> done) {
    // The SVG of a large drawing takes seconds: written on a worker thread, the window answering,
    // with a progress box and a way to stop after a moment.
    std::optional<layout::Rect> area;
    // Fixed when the export starts; scrolling afterwards does not change what is written.
    if (part == ExportPart::VisiblePart)
        area = view.visibleArea();
    // Owned by both the progress box's connection and the worker, as either may be done with it
    // first.
    auto stop = std::make_shared<std::atomic_bool>(false);
    // Minimum and maximum both 0 make the box show a busy bar, since no share of the work done is
    // known.
    auto *progress = new QProgressDialog(ExportTexts::tr("Exportuji %1…").arg(path),
                                         ExportTexts::tr("Zastavit"), 0, 0, window);
    progress->setObjectName(QStringLiteral("exportProgress"));
    progress->setWindowTitle(QStringLiteral("Quendral-view"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(progressAfterMs);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(progress, &QProgressDialog::canceled, window, [stop] { stop->store(true); });
    auto *watcher = new QFutureWatcher<QString>(window);
    // The box deletes itself when closed, so the user may have ended it already; QPointer is then
    // null and close() is skipped.
    QObject::connect(watcher, &QFutureWatcher<QString>::finished, window,
                     [watcher, progress = QPointer(progress), done = std::move(done)] {
                         takeOver();
                         const QString failure = watcher->result();
                         watcher->deleteLater();
                         if (progress != nullptr)
                             progress->close();
                         done(failure);
                     });
    // The job holds the network, drawing and values itself and never touches the view, whose tab
    // may be closed before the writing ends.
    watcher->setFuture(
        runAside([loaded = view.loaded(), drawing = view.sharedDrawing(), values = view.values(),
                  file = path.toStdString(), area, stop]() -> QString {
            // Failures leave the worker as text, not as exceptions, so result() does not throw
            // them in the window. A stop returns the same empty text as success.
            try {
                writeSvgFile(*drawing, file, area, values.get(), *stop);
                return {};
            } catch (const Cancelled &) {
                return {};
            } catch (const std::exception &failure) {
                return QString::fromStdString(withFullStop(failure.what()));
            }
        }));
}

} // namespace quendral::view

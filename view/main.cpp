#include "Translation.h"
#include "ViewWindow.h"

#include <Application.h>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

/// The processor time the calling thread has used, in microseconds.
qint64 threadMicroseconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<qint64>(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

/// With QUENDRAL_VIEW_TRACE set, the benchmarks' figures on standard error: when the first
/// drawing was painted, and the longest time the event loop did not answer (a heartbeat timer)
/// until a few seconds after each reading ended. Beside it, the most processor time the
/// window's thread used between two beats: on a busy machine the time between beats also counts
/// waiting for a processor, this does not.
void traceResponsiveness(quendral::view::ViewWindow &window) {
    auto *since = new QElapsedTimer;
    since->start();
    auto *heartbeat = new QTimer(&window);
    auto *longest = new qint64(0);
    auto *last = new qint64(0);
    auto *longestEnded = new qint64(0);
    auto *lastUsed = new qint64(threadMicroseconds());
    auto *mostUsed = new qint64(0);
    QObject::connect(heartbeat, &QTimer::timeout, &window,
                     [since, longest, last, longestEnded, lastUsed, mostUsed] {
                         const qint64 now = since->elapsed();
                         if (now - *last > *longest) {
                             *longest = now - *last;
                             *longestEnded = now;
                         }
                         *last = now;
                         const qint64 used = threadMicroseconds();
                         *mostUsed = std::max(*mostUsed, used - *lastUsed);
                         *lastUsed = used;
                     });
    heartbeat->start(5);
    QObject::connect(&window, &quendral::view::ViewWindow::loadFinished, &window,
                     [since, longest, longestEnded, mostUsed, &window] {
                         std::fprintf(stderr, "quendral-view: read after %lld ms\n",
                                      static_cast<long long>(since->elapsed()));
                         QTimer::singleShot(3000, &window, [longest, longestEnded, mostUsed] {
                             std::fprintf(stderr,
                                          "quendral-view: longest stall %lld ms (ended after "
                                          "%lld ms), at most %lld ms of processor time between "
                                          "two beats\n",
                                          static_cast<long long>(*longest),
                                          static_cast<long long>(*longestEnded),
                                          static_cast<long long>(*mostUsed / 1000));
                             std::fflush(stderr);
                         });
                     });
}

} // namespace

int main(int argc, char *argv[]) {
#ifdef __GLIBC__
    // Blocks from 1 MiB up get memory of their own, given back when they are freed. Otherwise
    // the allocator raises that bound as large blocks come and go, and the tables that grow by
    // copying while a network is read leave freed room behind that still counts as used: on a
    // million gates the peak would be some tens of MiB higher.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    quendral::TApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENDRAL_VERSION));
    QCommandLineParser arguments;
    arguments.setApplicationDescription(
        QStringLiteral("Shows the schematic of a logic-gate network with its map, problems "
                       "and nets."));
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addPositionalArgument(QStringLiteral("FILE"),
                                    QStringLiteral("A network description document or a netlist "
                                                   "(.bench, .aag, .aig, .blif, Yosys .json, "
                                                   "structural Verilog .v)."));
    const QCommandLineOption liberty(
        QStringLiteral("liberty"),
        QStringLiteral("A Liberty library (.lib, .lib.gz) of a Verilog FILE's cells; repeatable, "
                       "the first first."),
        QStringLiteral("LIB"));
    const QCommandLineOption cells(
        QStringLiteral("cells"),
        QStringLiteral("A Verilog file whose modules that declare only ports are cells; "
                       "repeatable."),
        QStringLiteral("FILE.v"));
    const QCommandLineOption top(
        QStringLiteral("top"),
        QStringLiteral("The top module of a Verilog FILE (default: the one nothing instantiates)."),
        QStringLiteral("NAME"));
    arguments.addOptions({liberty, cells, top});
    arguments.process(application);
    quendral::view::installTranslations(application, quendral::view::chosenLanguage());

    quendral::view::ViewWindow window;
    window.show();
    if (std::getenv("QUENDRAL_VIEW_TRACE") != nullptr)
        traceResponsiveness(window);
    if (!arguments.positionalArguments().isEmpty())
        window.openSource({arguments.positionalArguments().front(), arguments.values(liberty),
                           arguments.values(cells), arguments.value(top)});
    return application.exec();
}

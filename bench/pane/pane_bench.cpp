// pane-bench: the Debug pane at real scale, next to quendral-map on the same document.
//
// For each gate count (default 100k, 420k and 1M) it generates a network with gen-network, times
// quendral-map on it (median of three, output discarded) and counts the bytes of the map it
// prints, then starts itself twice as a fresh process holding the main window:
//   start  the default document is the network: from starting the process until the map is
//          painted (what a user waits for at start-up);
//   click  the window starts on an empty network; from the load button's click until the map is
//          painted;
// and, in the start process, after the map shows: the longest stall of the event loop while
// scrolling to the end (scroll bar and Ctrl+End), paging up and down, typing and waiting idle;
// select all + copy; finding a net id at the end of the map (case-blind and matching case).
// Each process reports its peak memory (VmHWM). With --wide the documents are made so that about
// every tenth line of the map is wider than the pane.
//
// usage: pane-bench [--wide] [GATES...]     (offscreen platform unless QT_QPA_PLATFORM is set)

#include <Application.h>
#include <FindDialog.h>
#include <Memo.h>
#include <Unit1.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace quendral;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// This process's peak resident memory in MiB.
double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

/// Runs `argv` with standard output to `out` (a path); returns the wall time, peak memory (MiB)
/// through `peak`.
double runTimed(const std::vector<std::string> &argv, const char *out, double *peak = nullptr) {
    std::vector<char *> args;
    for (const auto &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::perror(args[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = since(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "pane-bench: %s failed\n", args[0]);
        std::exit(1);
    }
    if (peak != nullptr)
        *peak = static_cast<double>(usage.ru_maxrss) / 1024;
    return seconds;
}

/// Starts this program as a window process in `mode` on `file`; returns the seconds from the
/// start until it reports the map painted, and every line it prints after that.
double runWindow(const char *self, const char *mode, const QString &dir, const QString &file,
                 std::vector<std::string> &report) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    const std::string dirText = dir.toStdString(), fileText = file.toStdString();
    std::vector<char *> args = {const_cast<char *>(self),
                                const_cast<char *>("--window"),
                                const_cast<char *>(mode),
                                const_cast<char *>(dirText.c_str()),
                                const_cast<char *>(fileText.c_str()),
                                nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self, &actions, nullptr, args.data(), environ) != 0)
        std::exit(1);
    close(pipeFds[1]);
    posix_spawn_file_actions_destroy(&actions);
    FILE *in = fdopen(pipeFds[0], "r");
    double shown = -1;
    char line[512];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (shown < 0 && std::strncmp(line, "painted", 7) == 0)
            shown = since(start);
        else
            report.emplace_back(line);
    }
    std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "pane-bench: window process failed\n");
        std::exit(1);
    }
    return shown;
}

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

/// Lets the pane lay out and paint what it holds now, and handles what that queued.
void paint(TMemo &memo) {
    memo.viewport()->repaint();
    QCoreApplication::processEvents();
}

/// How long `action` keeps the event loop from its next turn, the painting it causes included.
double stall(TMemo &memo, const std::function<void()> &action) {
    const auto start = Clock::now();
    action();
    paint(memo);
    return since(start);
}

/// The longest gap between the turns of an otherwise idle event loop over `seconds`: work that
/// the pane does in the background shows up here.
double idleStall(double seconds) {
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since(last));
        last = Clock::now();
    });
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
    return longest;
}

/// The window process: prints "painted" once the map shows, then its other figures.
int windowMain(int argc, char *argv[]) {
    const auto started = Clock::now();
    const QString mode = QString::fromUtf8(argv[2]);
    const QString dir = QString::fromUtf8(argv[3]);
    const QString file = QString::fromUtf8(argv[4]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir::setCurrent(dir);
    const QString defaultName = QString::fromUtf8(TForm1::DefaultDocument);
    QFile::remove(defaultName);
    if (mode == QStringLiteral("start")) {
        QFile::link(file, defaultName);
    } else {
        QFile empty(defaultName);
        if (!empty.open(QIODevice::WriteOnly) || empty.write("<network/>") < 0)
            return 1;
    }

    TApplication application(argc, argv);
    TForm1 form;
    auto *memo = form.findChild<TMemo *>(QStringLiteral("Memo1"));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    paint(*memo);
    if (mode == QStringLiteral("click")) {
        form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(file);
        const auto clicked = Clock::now();
        form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        paint(*memo);
        say("painted\n");
        say("click %.3f\n", since(clicked));
        say("peak %.1f\n", peakMiB());
        return 0;
    }
    say("painted\n");
    say("inner %.3f\n", since(started));
    say("rows %d\n", memo->lines());
    say("peak %.1f\n", peakMiB());

    // After it shows: scroll, page, type; the longest stall of each kind.
    memo->setFocus();
    QScrollBar *bar = memo->verticalScrollBar();
    double scroll = stall(*memo, [&] { bar->setValue(bar->maximum() / 2); });
    scroll = std::max(scroll, stall(*memo, [&] { bar->setValue(bar->maximum()); }));
    double end = stall(*memo, [&] { QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier); });
    double paging = 0;
    for (int i = 0; i < 10; ++i)
        paging = std::max(paging, stall(*memo, [&] { QTest::keyClick(memo, Qt::Key_PageUp); }));
    for (int i = 0; i < 10; ++i)
        paging = std::max(paging, stall(*memo, [&] { QTest::keyClick(memo, Qt::Key_PageDown); }));
    double typing = 0;
    for (const char key : std::string("xyz")) {
        const double one = stall(*memo, [&] { QTest::keyClicks(memo, QString(QLatin1Char(key))); });
        if (qEnvironmentVariableIsSet("PANE_BENCH_VERBOSE"))
            std::fprintf(stderr, "typed %c: %.3f s\n", key, one);
        typing = std::max(typing, one);
    }
    typing = std::max(typing, stall(*memo, [&] { QTest::keyClick(memo, Qt::Key_Return); }));
    const double home =
        stall(*memo, [&] { QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier); });
    const double idle = idleStall(2.0);
    say("scroll %.3f\nend %.3f\npaging %.3f\ntyping %.3f\nhome %.3f\nidle %.3f\n", scroll, end,
        paging, typing, home, idle);

    // Find a net id at the end of the map from the top: the last line names the last output.
    const QString text = memo->text(memo->lines() - 2).trimmed();
    const QString id = text.mid(text.indexOf(QStringLiteral("id: ")));
    for (const bool matchCase : {false, true}) {
        memo->setCursorPosition(0, 0);
        const auto start = Clock::now();
        const bool found = memo->find(id, matchCase, true);
        paint(*memo);
        say("find%s %.3f %d\n", matchCase ? "case" : "", since(start), found ? 1 : 0);
    }

    // Select all and copy: until control comes back.
    const double peakBeforeCopy = peakMiB();
    const auto copying = Clock::now();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    paint(*memo);
    const double copy = since(copying);
    const auto copied =
        QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size();
    say("copy %.3f %lld\n", copy, static_cast<long long>(copied));
    say("peakbeforecopy %.1f\npeakaftercopy %.1f\n", peakBeforeCopy, peakMiB());
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double value(const std::vector<std::string> &report, const char *key, int field = 1) {
    for (const auto &line : report) {
        if (line.rfind(std::string(key) + ' ', 0) == 0) {
            const QStringList parts =
                QString::fromStdString(line).trimmed().split(QLatin1Char(' '));
            return parts.value(field).toDouble();
        }
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc >= 5 && std::strcmp(argv[1], "--window") == 0)
        return windowMain(argc, argv);

    bool wide = false;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wide") == 0)
            wide = true;
        else
            sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    }
    if (sizes.empty())
        sizes = {100000, 420000, 1000000};

    QTemporaryDir dir;
    const char *self = "/proc/self/exe";
    char selfPath[4096] = {};
    if (readlink(self, selfPath, sizeof selfPath - 1) <= 0)
        return 1;

    say("| gates | map | quendral-map | window: start until painted | load click until painted | "
        "target | peak memory | target | stall: scroll / Ctrl+End / paging / typing / idle | "
        "find id at end (any case / case) | select all + copy | peak after copy |\n");
    say("|---:|---:|---:|---:|---:|---:|---:|---:|---|---|---:|---:|\n");
    for (const std::size_t gates : sizes) {
        const QString file = dir.filePath(QStringLiteral("network-%1.xml").arg(gates));
        const QString map = dir.filePath(QStringLiteral("network-%1.map").arg(gates));
        std::vector<std::string> generate = {QUENDRAL_GEN_NETWORK};
        if (wide)
            generate.emplace_back("--wide");
        generate.push_back(std::to_string(gates));
        runTimed(generate, file.toLocal8Bit().constData());

        double mapPeak = 0;
        runTimed({QUENDRAL_MAP, file.toStdString()}, map.toLocal8Bit().constData(), &mapPeak);
        const double mapMiB = static_cast<double>(QFileInfo(map).size()) / (1 << 20);
        long long mapLines = 0;
        {
            QFile mapFile(map);
            if (!mapFile.open(QIODevice::ReadOnly))
                return 1;
            while (!mapFile.atEnd())
                mapLines += mapFile.read(1 << 20).count('\n');
        }
        QFile::remove(map);
        std::vector<double> mapTimes;
        for (int run = 0; run < 3; ++run)
            mapTimes.push_back(runTimed({QUENDRAL_MAP, file.toStdString()}, "/dev/null"));
        const double mapTime = median(mapTimes);

        std::vector<std::string> startReport, clickReport;
        const double start = runWindow(selfPath, "start", dir.path(), file, startReport);
        runWindow(selfPath, "click", dir.path(), file, clickReport);
        const double click = value(clickReport, "click");
        const double peak = std::max(value(startReport, "peak"), value(clickReport, "peak"));

        say("| %zu%s | %.1f MiB, %lld lines, %.0f rows | %.3f s, %.0f MiB | %.3f s | %.3f s | ≤ "
            "%.3f s | %.0f MiB | ≤ %.0f MiB | "
            "%.3f / %.3f / %.3f / %.3f / %.3f s | %.3f / %.3f s | %.3f s | %.0f MiB |\n",
            gates, wide ? " wide" : "", mapMiB, mapLines, value(startReport, "rows"), mapTime,
            mapPeak, start, click, 2 * mapTime + 0.5, peak, 4 * mapMiB + 150,
            value(startReport, "scroll"), value(startReport, "end"), value(startReport, "paging"),
            value(startReport, "typing"), value(startReport, "idle"), value(startReport, "find"),
            value(startReport, "findcase"), value(startReport, "copy"),
            value(startReport, "peakaftercopy"));
        QFile::remove(file);
    }
    return 0;
}

// pane-bench: how long the main window takes from a click on the load button to the network map
// shown in the Debug pane, for generated networks of 10k and 100k gates (or the gate counts given
// as arguments), next to a bare setPlainText of the same text into a visible pane.
//
// usage: pane-bench [GATES...]      (runs on the offscreen platform unless QT_QPA_PLATFORM is set)

#include <Application.h>
#include <Unit1.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quendral;

namespace {

/// A network of `gates` two-input gates whose `y` values come in a scrambled order, with one
/// network input per eight gates and one output per eight gates.
std::string generateNetwork(std::size_t gates) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<network>\n";
    const std::size_t inputs = gates / 8 + 1;
    for (std::size_t i = 0; i < inputs; ++i)
        xml += "  <input id=\"in" + std::to_string(i) + "\"/>\n";
    // A multiplier coprime with the gate count scrambles 0..gates-1 without repeats.
    std::size_t step = 7919;
    while (gates % step == 0)
        ++step;
    for (std::size_t g = 0; g < gates; ++g) {
        const std::size_t y = (g * step) % gates;
        xml += "  <gate y=\"" + std::to_string(y) + "\" type=\"NAND\">\n";
        xml += "    <input id=\"in" + std::to_string(g % inputs) + "\"/>\n";
        xml += "    <input id=\"g" + std::to_string(g / 2) + "\"/>\n";
        xml += "    <output id=\"g" + std::to_string(g) + "\"/>\n  </gate>\n";
    }
    for (std::size_t o = 0; o < gates; o += 8)
        xml += "  <output id=\"g" + std::to_string(o) + "\"/>\n";
    return xml + "</network>\n";
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Lets the pane lay out and paint what it now holds.
void show(QPlainTextEdit &memo) {
    memo.viewport()->repaint();
    QCoreApplication::processEvents();
}

void writeFile(const QString &path, const std::string &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "pane-bench: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {10000, 100000};

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    writeFile(QString::fromUtf8(TForm1::DefaultDocument), "<network/>");

    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *edit = form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    auto *load = form.findChild<QPushButton *>(QStringLiteral("Button1"));

    std::printf("| gates | map lines | load click to map shown | bare setPlainText |\n");
    std::printf("|------:|----------:|------------------------:|------------------:|\n");
    for (const std::size_t gates : sizes) {
        const QString path = dir.filePath(QStringLiteral("network-%1.xml").arg(gates));
        writeFile(path, generateNetwork(gates));
        edit->setText(path);

        const auto clicked = std::chrono::steady_clock::now();
        load->click();
        show(*memo);
        const double loadSeconds = secondsSince(clicked);

        const QString text = memo->toPlainText();
        const auto lines = memo->blockCount();
        memo->clear();
        show(*memo);
        const auto started = std::chrono::steady_clock::now();
        memo->setPlainText(text);
        show(*memo);
        const double setSeconds = secondsSince(started);

        std::printf("| %zu | %d | %.3f s | %.3f s |\n", gates, lines, loadSeconds, setSeconds);
        std::fflush(stdout);
    }
    form.close();
    return 0;
}

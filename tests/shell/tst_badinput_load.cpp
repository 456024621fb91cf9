// The bad-input table run through the main window's load button: every row gives one error box
// (or its map, where the row lists), the window carries on, and a failed open leaves the pane
// as it was.

#include <Application.h>
#include <BadInputs.h>
#include <Memo.h>
#include <MessageBox.h>
#include <Unit1.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quendral;
using badinput::BadInput;
using badinput::Outcome;

Q_DECLARE_METATYPE(const BadInput *)

namespace {

QString sourcePath(const char *relative) {
    return QStringLiteral(QUENDRAL_SOURCE_DIR "/") + QLatin1String(relative);
}

QString readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// Text as the error box shows it: line breaks as line feeds.
QString withLineFeeds(const std::string &text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

/// Whether the box shows the row's message for the fixture at `path`: all of it with the
/// full-stop rule, or, where the row is a pattern, what the pattern allows (its end takes the
/// full stop).
bool showsMessage(const BadInput &input, const QString &path, const QString &shown) {
    const std::filesystem::path fixture = path.toStdString();
    if (input.match == badinput::Match::Pattern) {
        const std::string text = shown.toStdString(); // a full stop may end it
        return badinput::messageMatches(input, fixture, text, "\n") ||
               (text.ends_with('.') &&
                badinput::messageMatches(input, fixture,
                                         std::string_view(text).substr(0, text.size() - 1), "\n"));
    }
    return shown == withLineFeeds(withFullStop(badinput::expectedMessage(input, fixture)));
}

} // namespace

class TestBadInputLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void loadButtonSurvivesBadInput_data();
    void loadButtonSurvivesBadInput();

private:
    void load(TForm1 &form, const QString &path);
    QString pane(TForm1 &form) {
        return form.findChild<TMemo *>(QStringLiteral("Memo1"))->plainText();
    }

    QTemporaryDir dir_;
    QString sampleMap_;
};

void TestBadInputLoad::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir::setCurrent(dir_.path()));
    QVERIFY(QFile::copy(sourcePath("examples/network.xml"),
                        QString::fromUtf8(TForm1::DefaultDocument)));
    sampleMap_ = readAll(sourcePath("examples/network.map"));
}

void TestBadInputLoad::cleanup() {
    MessageBox::takeLastShown();
}

void TestBadInputLoad::load(TForm1 &form, const QString &path) {
    form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(path);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
}

void TestBadInputLoad::loadButtonSurvivesBadInput_data() {
    QTest::addColumn<const BadInput *>("input");
    for (const BadInput &input : badinput::badInputs())
        QTest::newRow(input.name.c_str()) << &input;
}

void TestBadInputLoad::loadButtonSurvivesBadInput() {
    QFETCH(const BadInput *, input);
    if (input->needsPermissions && ::geteuid() == 0)
        QSKIP("file permissions do not bind root");
    QTemporaryDir fixtures;
    const QString path =
        QString::fromStdString(input->make(fixtures.path().toStdString()).string());

    TForm1 form;
    load(form, path);
    const auto shown = MessageBox::takeLastShown();
    switch (input->outcome) {
    case Outcome::NotOpened:
        QVERIFY2(shown.has_value(), "no error box");
        QVERIFY2(showsMessage(*input, path, shown->text), qPrintable(shown->text));
        QCOMPARE(pane(form), sampleMap_);
        QVERIFY(!form.XMLDocument1.Active());
        break;
    case Outcome::ListingFailed:
        QVERIFY2(shown.has_value(), "no error box");
        QVERIFY2(showsMessage(*input, path, shown->text), qPrintable(shown->text));
        QCOMPARE(pane(form), QString::fromStdString(input->listed));
        break;
    case Outcome::Listed:
        QVERIFY2(!shown.has_value(), qPrintable(shown ? shown->text : QString()));
        QCOMPARE(pane(form), QString::fromStdString(input->message));
        break;
    }
    if (!input->secret.empty()) {
        const QString secret = QString::fromStdString(input->secret);
        QVERIFY(!pane(form).contains(secret));
        QVERIFY(!shown || !shown->text.contains(secret));
    }

    // The window carries on: the sample loads as before.
    load(form, sourcePath("examples/network.xml"));
    QVERIFY(!MessageBox::takeLastShown().has_value());
    QCOMPARE(pane(form), sampleMap_);
}

QTEST_MAIN(TestBadInputLoad)
#include "tst_badinput_load.moc"

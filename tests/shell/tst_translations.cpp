// Qt's own texts follow the user's language: on a Czech desktop the buttons of message boxes and
// the labels of the open-file dialog read Czech, while the program's own texts stay as written.
#include "Application.h"
#include "OpenDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace quendral {

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void messageBoxButtonsReadCzech_data();
    void messageBoxButtonsReadCzech();
    void openDialogReadsCzech();
    void errorBoxButtonStaysOk();
};

void TestTranslations::messageBoxButtonsReadCzech_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("Zrušit");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("&Ano");
    QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("&Ne");
    QTest::newRow("Close") << int(QMessageBox::Close) << QStringLiteral("Zavřít");
}

void TestTranslations::messageBoxButtonsReadCzech() {
    QFETCH(int, button);
    QFETCH(QString, text);
    QMessageBox box;
    box.setStandardButtons(static_cast<QMessageBox::StandardButton>(button));
    QCOMPARE(box.button(static_cast<QMessageBox::StandardButton>(button))->text(), text);
}

void TestTranslations::openDialogReadsCzech() {
    TOpenDialog dialog;
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("Hledat v:")), qPrintable(labels.join(u'|')));
    QVERIFY2(labels.contains(QStringLiteral("Název &souboru:")), qPrintable(labels.join(u'|')));
    const auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons != nullptr);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Zrušit"));
}

void TestTranslations::errorBoxButtonStaysOk() {
    // The error box's one button reads "OK", as designed, in Czech too.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
}

} // namespace quendral

int main(int argc, char *argv[]) {
    // A Czech desktop, whatever the machine running the test is set to.
    qputenv("LC_ALL", "cs_CZ.UTF-8");
    qputenv("LANG", "cs_CZ.UTF-8");
    qputenv("LANGUAGE", "cs");
    quendral::TApplication application(argc, argv);
    quendral::TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"

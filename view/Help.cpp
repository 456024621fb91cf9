#include "Help.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace quendral::view {

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("quendral::view::Help", text);
}

} // namespace

QString keysText() {
    const std::pair<QString, QString> rows[] = {
        {tr("tažení, šipky"), tr("posun kresby")},
        {tr("kolečko, + / −"), tr("zvětšení u kurzoru (+ a − v kterémkoli panelu)")},
        {tr("Ctrl+0"), tr("celá kresba")},
        {tr("klepnutí na hradlo"), tr("vybere je a jeho sítě; mapa přejde na jeho blok")},
        {tr("klepnutí na pahýl"), tr("vybere síť a nabídne přechod na druhý konec")},
        {tr("Ctrl+F"), tr("najít hradlo podle čísla nebo síť podle id; v mapě její text")},
        {tr("F3, Shift+F3"), tr("další a předchozí výskyt v mapě")},
        {tr("Ctrl+E"), tr("export do SVG nebo PNG")},
        {tr("F5"), tr("znovu načíst soubor")},
        {tr("Ctrl+O, Ctrl+Q"), tr("otevřít, konec")},
        {tr("F1"), tr("tento přehled")},
    };
    QString text = QStringLiteral("<table cellspacing=\"4\">");
    for (const auto &[keys, meaning] : rows)
        text += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(keys.toHtmlEscaped(), meaning.toHtmlEscaped());
    return text + QStringLiteral("</table>");
}

void showKeys(QWidget *window) {
    QMessageBox box(QMessageBox::NoIcon, tr("Klávesy a myš"), keysText(), QMessageBox::Close,
                    window);
    box.setObjectName(QStringLiteral("keysBox"));
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void showAbout(QWidget *window) {
    QMessageBox::about(
        window, tr("O programu"),
        tr("<p><b>Quendral-view %1</b></p><p>Schéma hradlové sítě s její mapou, problémy a "
           "sítěmi.</p><p>Licence: GNU GPL, verze 3 nebo pozdější (GPL-3.0-or-later). Program "
           "je bez jakékoli záruky.</p>")
            .arg(QCoreApplication::applicationVersion().toHtmlEscaped()));
}

} // namespace quendral::view

/*
 * Builds the window's two help boxes: the table of keys and mouse actions, and the notice with the
 * version and licence. keysText() turns pairs of translated texts into an HTML table, which
 * showKeys() puts in a modal box; showAbout() fills its own text and leaves the box to Qt. Both
 * boxes take the given window as parent, and nothing is kept between calls.
 */
#include "Help.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace quendral::view {

namespace {

/// Gives this file's texts their own context in the window's catalogue.
class HelpTexts {
    Q_DECLARE_TR_FUNCTIONS(quendral::view::Help)
};

} // namespace

QString keysText() {
    // Built anew on every call, so the texts follow the translation installed at that moment.
    const std::pair<QString, QString> rows[] = {
        {HelpTexts::tr("tažení, šipky"), HelpTexts::tr("posun kresby")},
        {HelpTexts::tr("kolečko, + / −"),
         HelpTexts::tr("zvětšení u kurzoru (+ a − v kterémkoli panelu)")},
        {HelpTexts::tr("Ctrl+0"),
         HelpTexts::tr("celá kresba (příliš široká: její nejhustší část)")},
        {HelpTexts::tr("klepnutí na hradlo"),
         HelpTexts::tr("vybere je a jeho sítě; mapa přejde na jeho blok")},
        {HelpTexts::tr("klepnutí na pahýl"),
         HelpTexts::tr("vybere síť a nabídne přechod na druhý konec")},
        {HelpTexts::tr("Ctrl+F"),
         HelpTexts::tr("najít hradlo podle čísla nebo síť podle id; v mapě její text")},
        {HelpTexts::tr("F3, Shift+F3"), HelpTexts::tr("další a předchozí výskyt v mapě")},
        {HelpTexts::tr("Ctrl+E"), HelpTexts::tr("export do SVG nebo PNG")},
        {HelpTexts::tr("F5"), HelpTexts::tr("znovu načíst soubor")},
        {HelpTexts::tr("F9"), HelpTexts::tr("simulace: hodnoty 0, 1 a X na kresbě")},
        {HelpTexts::tr("klepnutí na vstup sítě"),
         HelpTexts::tr("při simulaci změní jeho hodnotu: 0 → 1 → X")},
        {HelpTexts::tr("Ctrl+R, F8, Ctrl+Shift+R"),
         HelpTexts::tr("náhodný vektor, krok hodin, reset klopných obvodů")},
        {HelpTexts::tr("Ctrl+O, Ctrl+Q"), HelpTexts::tr("otevřít, konec")},
        {HelpTexts::tr("F1"), HelpTexts::tr("tento přehled")},
    };
    QString text = QStringLiteral("<table cellspacing=\"4\">");
    // Both cells are escaped, so a translation that holds < or & shows as typed. The two-argument
    // arg() fills %1 and %2 in one pass, so a percent sign in the keys cannot take the place of
    // the meaning.
    for (const auto &[keys, meaning] : rows)
        text += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(keys.toHtmlEscaped(), meaning.toHtmlEscaped());
    return text + QStringLiteral("</table>");
}

void showKeys(QWidget *window) {
    QMessageBox box(QMessageBox::NoIcon, HelpTexts::tr("Klávesy a myš"), keysText(),
                    QMessageBox::Close, window);
    box.setObjectName(QStringLiteral("keysBox"));
    // Set outright, so that Qt does not have to guess from the text whether it is HTML.
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void showAbout(QWidget *window) {
    // The version goes in after the translation, as the catalogue knows the text with its %1.
    QMessageBox::about(
        window, HelpTexts::tr("O programu"),
        HelpTexts::tr(
            "<p><b>Quendral-view %1</b></p><p>Schéma hradlové sítě s její mapou, problémy a "
            "sítěmi.</p><p>Licence: GNU GPL, verze 3 nebo pozdější (GPL-3.0-or-later). Program "
            "je bez jakékoli záruky.</p>")
            .arg(QCoreApplication::applicationVersion().toHtmlEscaped()));
}

} // namespace quendral::view

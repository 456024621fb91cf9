<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ" sourcelanguage="cs_CZ">
<context>
    <name>Loaded</name>
    <message>
        <source>typ %1 je zapsán jako %2: %3 je už id typu %4</source>
        <translation>typ %1 je zapsán jako %2: %3 je už id typu %4</translation>
    </message>
    <message>
        <source>název %1 je zapsán jako %2: %3 je už id názvu %4</source>
        <translation>název %1 je zapsán jako %2: %3 je už id názvu %4</translation>
    </message>
    <message>
        <source> (řádek %1)</source>
        <translation> (řádek %1)</translation>
    </message>
    <message>
        <source> (bajt %1)</source>
        <translation> (bajt %1)</translation>
    </message>
    <message>
        <source>; text není v UTF-8 (quendral-convert --encoding NÁZEV jej přečte)</source>
        <translation>; text není v UTF-8 (quendral-convert --encoding NÁZEV jej přečte)</translation>
    </message>
</context>
<context>
    <name>OpenWithLibrary</name>
    <message>
        <source>Otevřít s knihovnou</source>
        <translation>Otevřít s knihovnou</translation>
    </message>
    <message>
        <source>&amp;Netlist ve Verilogu:</source>
        <translation>&amp;Netlist ve Verilogu:</translation>
    </message>
    <message>
        <source>&amp;Procházet…</source>
        <translation>&amp;Procházet…</translation>
    </message>
    <message>
        <source>&amp;Knihovny Liberty (.lib, .lib.gz), první má přednost:</source>
        <translation>&amp;Knihovny Liberty (.lib, .lib.gz), první má přednost:</translation>
    </message>
    <message>
        <source>Přid&amp;at…</source>
        <translation>Přid&amp;at…</translation>
    </message>
    <message>
        <source>&amp;Odebrat</source>
        <translation>&amp;Odebrat</translation>
    </message>
    <message>
        <source>&amp;Buňky ve Verilogu (moduly jen s porty), nepovinné:</source>
        <translation>&amp;Buňky ve Verilogu (moduly jen s porty), nepovinné:</translation>
    </message>
    <message>
        <source>Přida&amp;t…</source>
        <translation>Přida&amp;t…</translation>
    </message>
    <message>
        <source>Odeb&amp;rat</source>
        <translation>Odeb&amp;rat</translation>
    </message>
    <message>
        <source>&amp;Horní modul:</source>
        <translation>&amp;Horní modul:</translation>
    </message>
    <message>
        <source>ten, který nic nevkládá</source>
        <translation>ten, který nic nevkládá</translation>
    </message>
</context>
<context>
    <name>TruthTable</name>
    <message>
        <source>Exportovat CSV…</source>
        <translation>Exportovat CSV…</translation>
    </message>
</context>
<context>
    <name>ValuesPane</name>
    <message>
        <source>Simulace je vypnutá (F9).</source>
        <translation>Simulace je vypnutá (F9).</translation>
    </message>
    <message>
        <source>Klepnutím na hodnotu ji změníte (0 → 1 → X); nebo napište 0, 1 či x.</source>
        <translation>Klepnutím na hodnotu ji změníte (0 → 1 → X); nebo napište 0, 1 či x.</translation>
    </message>
    <message>
        <source>Vybraná síť: žádná</source>
        <translation>Vybraná síť: žádná</translation>
    </message>
    <message>
        <source>Proč má vybraná síť svou hodnotu: řídicí hodnoty až ke vstupům sítě a klopným obvodům. Dvojklik ukáže hradlo.</source>
        <translation>Proč má vybraná síť svou hodnotu: řídicí hodnoty až ke vstupům sítě a klopným obvodům. Dvojklik ukáže hradlo.</translation>
    </message>
    <message>
        <source>&amp;Simulace</source>
        <translation>&amp;Simulace</translation>
    </message>
    <message>
        <source>Simulace: hodnoty 0, 1 a X na kresbě</source>
        <translation>Simulace: hodnoty 0, 1 a X na kresbě</translation>
    </message>
    <message>
        <source>F9</source>
        <translation>F9</translation>
    </message>
    <message>
        <source>&amp;Náhodný vektor</source>
        <translation>&amp;Náhodný vektor</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>&amp;Krok</source>
        <translation>&amp;Krok</translation>
    </message>
    <message>
        <source>Krok: jeden takt hodin pro klopné obvody</source>
        <translation>Krok: jeden takt hodin pro klopné obvody</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Reset</translation>
    </message>
    <message>
        <source>Reset: klopné obvody do počátečního stavu</source>
        <translation>Reset: klopné obvody do počátečního stavu</translation>
    </message>
    <message>
        <source>Ctrl+Shift+R</source>
        <translation>Ctrl+Shift+R</translation>
    </message>
    <message>
        <source>&amp;Pravdivostní tabulka</source>
        <translation>&amp;Pravdivostní tabulka</translation>
    </message>
    <message>
        <source>Pravdivostní tabulka sítě s nejvýše 16 vstupy</source>
        <translation>Pravdivostní tabulka sítě s nejvýše 16 vstupy</translation>
    </message>
</context>
<context>
    <name>ViewWindow</name>
    <message>
        <source>Quendral-view</source>
        <translation>Quendral-view</translation>
    </message>
    <message>
        <source>&amp;Soubor</source>
        <translation>&amp;Soubor</translation>
    </message>
    <message>
        <source>&amp;Nedávné soubory</source>
        <translation>&amp;Nedávné soubory</translation>
    </message>
    <message>
        <source>&amp;Zobrazení</source>
        <translation>&amp;Zobrazení</translation>
    </message>
    <message>
        <source>&amp;Kužel</source>
        <translation>&amp;Kužel</translation>
    </message>
    <message>
        <source>&amp;Nápověda</source>
        <translation>&amp;Nápověda</translation>
    </message>
    <message>
        <source>Kužel</source>
        <translation>Kužel</translation>
    </message>
    <message>
        <source>Najít</source>
        <translation>Najít</translation>
    </message>
    <message>
        <source>Mapa</source>
        <translation>Mapa</translation>
    </message>
    <message>
        <source>Problémy</source>
        <translation>Problémy</translation>
    </message>
    <message>
        <source>Sítě</source>
        <translation>Sítě</translation>
    </message>
    <message>
        <source>Hledat síť…</source>
        <translation>Hledat síť…</translation>
    </message>
    <message>
        <source>&amp;Otevřít…</source>
        <translation>&amp;Otevřít…</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Znovu načíst</source>
        <translation>&amp;Znovu načíst</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>&amp;Exportovat…</source>
        <translation>&amp;Exportovat…</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>&amp;Konec</source>
        <translation>&amp;Konec</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;Klávesy a myš</source>
        <translation>&amp;Klávesy a myš</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>&amp;O programu</source>
        <translation>&amp;O programu</translation>
    </message>
    <message>
        <source>&amp;Najít…</source>
        <translation>&amp;Najít…</translation>
    </message>
    <message>
        <source>Najít hradlo nebo síť; v mapě její text</source>
        <translation>Najít hradlo nebo síť; v mapě její text</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>&amp;Celá kresba</source>
        <translation>&amp;Celá kresba</translation>
    </message>
    <message>
        <source>Ctrl+0</source>
        <translation>Ctrl+0</translation>
    </message>
    <message>
        <source>&amp;Přiblížit</source>
        <translation>&amp;Přiblížit</translation>
    </message>
    <message>
        <source>Ctrl++</source>
        <translation>Ctrl++</translation>
    </message>
    <message>
        <source>&amp;Oddálit</source>
        <translation>&amp;Oddálit</translation>
    </message>
    <message>
        <source>Ctrl+-</source>
        <translation>Ctrl+-</translation>
    </message>
    <message>
        <source>Kužel &amp;vstupů</source>
        <translation>Kužel &amp;vstupů</translation>
    </message>
    <message>
        <source>Kužel vý&amp;stupů</source>
        <translation>Kužel vý&amp;stupů</translation>
    </message>
    <message>
        <source>Kužel &amp;obou směrů</source>
        <translation>Kužel &amp;obou směrů</translation>
    </message>
    <message>
        <source>Otevřít s &amp;knihovnou…</source>
        <translation>Otevřít s &amp;knihovnou…</translation>
    </message>
    <message>
        <source>Otevřít netlist ve Verilogu s knihovnami jeho buněk (Liberty)</source>
        <translation>Otevřít netlist ve Verilogu s knihovnami jeho buněk (Liberty)</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>Budiče a čtenáři vybrané sítě: kliknutím přejdete na hradlo nebo port</source>
        <translation>Budiče a čtenáři vybrané sítě: kliknutím přejdete na hradlo nebo port</translation>
    </message>
    <message>
        <source>Budiče a čtenáři vybrané sítě</source>
        <translation>Budiče a čtenáři vybrané sítě</translation>
    </message>
</context>
<context>
    <name>quendral::view::Export</name>
    <message>
        <source>Celá kresba</source>
        <translation>Celá kresba</translation>
    </message>
    <message>
        <source>Viditelná část</source>
        <translation>Viditelná část</translation>
    </message>
    <message>
        <source>Kužel v této záložce</source>
        <translation>Kužel v této záložce</translation>
    </message>
    <message>
        <source>Exportovat</source>
        <translation>Exportovat</translation>
    </message>
    <message>
        <source>Co exportovat:</source>
        <translation>Co exportovat:</translation>
    </message>
    <message>
        <source>SVG (*.svg);;PNG (*.png)</source>
        <translation>SVG (*.svg);;PNG (*.png)</translation>
    </message>
    <message>
        <source>Obrázek nelze zapsat</source>
        <translation>Obrázek nelze zapsat</translation>
    </message>
    <message>
        <source>Exportuji %1…</source>
        <translation>Exportuji %1…</translation>
    </message>
    <message>
        <source>Zastavit</source>
        <translation>Zastavit</translation>
    </message>
</context>
<context>
    <name>quendral::view::Failures</name>
    <message>
        <source>Soubor neexistuje.</source>
        <translation>Soubor neexistuje.</translation>
    </message>
    <message>
        <source>Chybí oprávnění soubor číst.</source>
        <translation>Chybí oprávnění soubor číst.</translation>
    </message>
    <message>
        <source>Je to složka, ne soubor.</source>
        <translation>Je to složka, ne soubor.</translation>
    </message>
    <message>
        <source>Soubor nelze číst (%1).</source>
        <translation>Soubor nelze číst (%1).</translation>
    </message>
    <message>
        <source>Soubor neobsahuje žádné vstupy, hradla ani výstupy, není to popis hradlové sítě.</source>
        <translation>Soubor neobsahuje žádné vstupy, hradla ani výstupy, není to popis hradlové sítě.</translation>
    </message>
    <message>
        <source>%1:%2: Soubor není správné XML: %3</source>
        <translation>%1:%2: Soubor není správné XML: %3</translation>
    </message>
    <message>
        <source>y hradla „%1“ není celé číslo, hradla nelze seřadit.</source>
        <translation>y hradla „%1“ není celé číslo, hradla nelze seřadit.</translation>
    </message>
    <message>
        <source>Prvku chybí atribut, který mapa potřebuje (%1).</source>
        <translation>Prvku chybí atribut, který mapa potřebuje (%1).</translation>
    </message>
</context>
<context>
    <name>quendral::view::FindBox</name>
    <message>
        <source>Hradlo č. nebo síť…</source>
        <translation>Hradlo č. nebo síť…</translation>
    </message>
    <message>
        <source>Najít hradlo podle čísla v mapě nebo síť podle id (Ctrl+F)</source>
        <translation>Najít hradlo podle čísla v mapě nebo síť podle id (Ctrl+F)</translation>
    </message>
</context>
<context>
    <name>quendral::view::Help</name>
    <message>
        <source>tažení, šipky</source>
        <translation>tažení, šipky</translation>
    </message>
    <message>
        <source>posun kresby</source>
        <translation>posun kresby</translation>
    </message>
    <message>
        <source>kolečko, + / −</source>
        <translation>kolečko, + / −</translation>
    </message>
    <message>
        <source>zvětšení u kurzoru (+ a − v kterémkoli panelu)</source>
        <translation>zvětšení u kurzoru (+ a − v kterémkoli panelu)</translation>
    </message>
    <message>
        <source>Ctrl+0</source>
        <translation>Ctrl+0</translation>
    </message>
    <message>
        <source>klepnutí na hradlo</source>
        <translation>klepnutí na hradlo</translation>
    </message>
    <message>
        <source>vybere je a jeho sítě; mapa přejde na jeho blok</source>
        <translation>vybere je a jeho sítě; mapa přejde na jeho blok</translation>
    </message>
    <message>
        <source>klepnutí na pahýl</source>
        <translation>klepnutí na pahýl</translation>
    </message>
    <message>
        <source>vybere síť a nabídne přechod na druhý konec</source>
        <translation>vybere síť a nabídne přechod na druhý konec</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>najít hradlo podle čísla nebo síť podle id; v mapě její text</source>
        <translation>najít hradlo podle čísla nebo síť podle id; v mapě její text</translation>
    </message>
    <message>
        <source>F3, Shift+F3</source>
        <translation>F3, Shift+F3</translation>
    </message>
    <message>
        <source>další a předchozí výskyt v mapě</source>
        <translation>další a předchozí výskyt v mapě</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>export do SVG nebo PNG</source>
        <translation>export do SVG nebo PNG</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>znovu načíst soubor</source>
        <translation>znovu načíst soubor</translation>
    </message>
    <message>
        <source>Ctrl+O, Ctrl+Q</source>
        <translation>Ctrl+O, Ctrl+Q</translation>
    </message>
    <message>
        <source>otevřít, konec</source>
        <translation>otevřít, konec</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>tento přehled</source>
        <translation>tento přehled</translation>
    </message>
    <message>
        <source>Klávesy a myš</source>
        <translation>Klávesy a myš</translation>
    </message>
    <message>
        <source>O programu</source>
        <translation>O programu</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Quendral-view %1&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Schéma hradlové sítě s její mapou, problémy a sítěmi.&lt;/p&gt;&lt;p&gt;Licence: GNU GPL, verze 3 nebo pozdější (GPL-3.0-or-later). Program je bez jakékoli záruky.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Quendral-view %1&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Schéma hradlové sítě s její mapou, problémy a sítěmi.&lt;/p&gt;&lt;p&gt;Licence: GNU GPL, verze 3 nebo pozdější (GPL-3.0-or-later). Program je bez jakékoli záruky.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>celá kresba (příliš široká: její nejhustší část)</source>
        <translation>celá kresba (příliš široká: její nejhustší část)</translation>
    </message>
    <message>
        <source>F9</source>
        <translation>F9</translation>
    </message>
    <message>
        <source>simulace: hodnoty 0, 1 a X na kresbě</source>
        <translation>simulace: hodnoty 0, 1 a X na kresbě</translation>
    </message>
    <message>
        <source>klepnutí na vstup sítě</source>
        <translation>klepnutí na vstup sítě</translation>
    </message>
    <message>
        <source>při simulaci změní jeho hodnotu: 0 → 1 → X</source>
        <translation>při simulaci změní jeho hodnotu: 0 → 1 → X</translation>
    </message>
    <message>
        <source>Ctrl+R, F8, Ctrl+Shift+R</source>
        <translation>Ctrl+R, F8, Ctrl+Shift+R</translation>
    </message>
    <message>
        <source>náhodný vektor, krok hodin, reset klopných obvodů</source>
        <translation>náhodný vektor, krok hodin, reset klopných obvodů</translation>
    </message>
</context>
<context>
    <name>quendral::view::Loader</name>
    <message>
        <source>Mapu nelze sestavit: %1
Hradla jsou očíslována v pořadí dokumentu.
</source>
        <translation>Mapu nelze sestavit: %1
Hradla jsou očíslována v pořadí dokumentu.
</translation>
    </message>
    <message>
        <source>Nedostatek paměti</source>
        <translation>Nedostatek paměti</translation>
    </message>
    <message>
        <source>Načítám %1…</source>
        <translation>Načítám %1…</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>quendral::view::NetEndsModel</name>
    <message>
        <source>budí</source>
        <translation>budí</translation>
    </message>
    <message>
        <source>čte</source>
        <translation>čte</translation>
    </message>
    <message>
        <source>%1: vstup sítě %2</source>
        <translation>%1: vstup sítě %2</translation>
    </message>
    <message>
        <source>%1: výstup sítě %2</source>
        <translation>%1: výstup sítě %2</translation>
    </message>
    <message>
        <source>%1: hradlo %2 (%3)</source>
        <translation>%1: hradlo %2 (%3)</translation>
    </message>
</context>
<context>
    <name>quendral::view::OpenWithLibrary</name>
    <message>
        <source>Všechny soubory (*)</source>
        <translation>Všechny soubory (*)</translation>
    </message>
    <message>
        <source>Knihovny Liberty (*.lib *.lib.gz)</source>
        <translation>Knihovny Liberty (*.lib *.lib.gz)</translation>
    </message>
    <message>
        <source>Buňky ve Verilogu (*.v *.sv *.vg)</source>
        <translation>Buňky ve Verilogu (*.v *.sv *.vg)</translation>
    </message>
    <message>
        <source>Netlisty ve Verilogu (*.v *.sv *.vg)</source>
        <translation>Netlisty ve Verilogu (*.v *.sv *.vg)</translation>
    </message>
</context>
<context>
    <name>quendral::view::PortValuesModel</name>
    <message>
        <source>Hodnota</source>
        <translation>Hodnota</translation>
    </message>
    <message>
        <source>Vstup</source>
        <translation>Vstup</translation>
    </message>
    <message>
        <source>Výstup</source>
        <translation>Výstup</translation>
    </message>
</context>
<context>
    <name>quendral::view::ProblemModel</name>
    <message>
        <source>chyba</source>
        <translation>chyba</translation>
    </message>
    <message>
        <source>varování</source>
        <translation>varování</translation>
    </message>
    <message>
        <source>Závažnost</source>
        <translation>Závažnost</translation>
    </message>
    <message>
        <source>Místo</source>
        <translation>Místo</translation>
    </message>
    <message>
        <source>Popis</source>
        <translation>Popis</translation>
    </message>
</context>
<context>
    <name>quendral::view::RecentFiles</name>
    <message>
        <source>S knihovnami: %1</source>
        <translation>S knihovnami: %1</translation>
    </message>
</context>
<context>
    <name>quendral::view::SchematicView</name>
    <message>
        <source>Hradlo %1 (%2)</source>
        <translation>Hradlo %1 (%2)</translation>
    </message>
    <message>
        <source>Vstup sítě %1</source>
        <translation>Vstup sítě %1</translation>
    </message>
    <message>
        <source>Výstup sítě %1</source>
        <translation>Výstup sítě %1</translation>
    </message>
    <message>
        <source>
Vstupy: </source>
        <translation>
Vstupy: </translation>
    </message>
    <message>
        <source>
Výstupy: </source>
        <translation>
Výstupy: </translation>
    </message>
    <message>
        <source>Otevřete hradlovou síť nebo netlist: Soubor → Otevřít (Ctrl+O), Nedávné soubory, nebo sem přetáhněte soubor.</source>
        <translation>Otevřete hradlovou síť nebo netlist: Soubor → Otevřít (Ctrl+O), Nedávné soubory, nebo sem přetáhněte soubor.</translation>
    </message>
    <message>
        <source>Síť %1</source>
        <translation>Síť %1</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>X (neznámá)</source>
        <translation>X (neznámá)</translation>
    </message>
</context>
<context>
    <name>quendral::view::Simulation</name>
    <message>
        <source>Nedostatek paměti</source>
        <translation>Nedostatek paměti</translation>
    </message>
</context>
<context>
    <name>quendral::view::TruthTable</name>
    <message>
        <source>%1 vstupů, %2 výstupů, %3 řádků</source>
        <translation>%1 vstupů, %2 výstupů, %3 řádků</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zapsat: %2</source>
        <translation>Soubor %1 nelze zapsat: %2</translation>
    </message>
    <message>
        <source>Exportovat pravdivostní tabulku</source>
        <translation>Exportovat pravdivostní tabulku</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
</context>
<context>
    <name>quendral::view::ValuesPane</name>
    <message>
        <source>Kopírovat vše</source>
        <translation>Kopírovat vše</translation>
    </message>
    <message>
        <source>Simulace je vypnutá (F9).</source>
        <translation>Simulace je vypnutá (F9).</translation>
    </message>
    <message>
        <source>Připravuji simulaci…</source>
        <translation>Připravuji simulaci…</translation>
    </message>
    <message>
        <source>Neznámé typy hradel, jejich výstupy jsou X:
%1</source>
        <translation>Neznámé typy hradel, jejich výstupy jsou X:
%1</translation>
    </message>
    <message>
        <source>Vybraná síť: žádná</source>
        <translation>Vybraná síť: žádná</translation>
    </message>
    <message>
        <source>Vybraná síť: %1 = %2</source>
        <translation>Vybraná síť: %1 = %2</translation>
    </message>
</context>
<context>
    <name>quendral::view::ViewWindow</name>
    <message>
        <source>Nejprve vyberte hradlo nebo síť.</source>
        <translation>Nejprve vyberte hradlo nebo síť.</translation>
    </message>
    <message>
        <source>hradlo %1</source>
        <translation>hradlo %1</translation>
    </message>
    <message>
        <source>síť %1</source>
        <translation>síť %1</translation>
    </message>
    <message>
        <source>Kužel vstupů</source>
        <translation>Kužel vstupů</translation>
    </message>
    <message>
        <source>Kužel výstupů</source>
        <translation>Kužel výstupů</translation>
    </message>
    <message>
        <source>Kužel</source>
        <translation>Kužel</translation>
    </message>
    <message>
        <source>Síť %1</source>
        <translation>Síť %1</translation>
    </message>
    <message>
        <source>Přejít na %1</source>
        <translation>Přejít na %1</translation>
    </message>
    <message>
        <source>Hradla: %1  Sítě: %2  Vstupy: %3  Výstupy: %4</source>
        <translation>Hradla: %1  Sítě: %2  Vstupy: %3  Výstupy: %4</translation>
    </message>
    <message>
        <source>  Problémy: %1</source>
        <translation>  Problémy: %1</translation>
    </message>
    <message>
        <source>, celá je příliš široká: nejhustší část, sloupce %1–%2 z %3</source>
        <translation>, celá je příliš široká: nejhustší část, sloupce %1–%2 z %3</translation>
    </message>
    <message>
        <source>symboly</source>
        <translation>symboly</translation>
    </message>
    <message>
        <source>obrysy</source>
        <translation>obrysy</translation>
    </message>
    <message>
        <source>hustota</source>
        <translation>hustota</translation>
    </message>
    <message>
        <source>Zvětšení: %1 % (%2)</source>
        <translation>Zvětšení: %1 % (%2)</translation>
    </message>
    <message>
        <source>Hradlo %1 (%2)</source>
        <translation>Hradlo %1 (%2)</translation>
    </message>
    <message>
        <source>bez budiče</source>
        <translation>bez budiče</translation>
    </message>
    <message>
        <source>budí hradlo %1</source>
        <translation>budí hradlo %1</translation>
    </message>
    <message>
        <source>budí vstup sítě</source>
        <translation>budí vstup sítě</translation>
    </message>
    <message>
        <source>Síť %1, %2</source>
        <translation>Síť %1, %2</translation>
    </message>
    <message>
        <source>Síť</source>
        <translation>Síť</translation>
    </message>
    <message>
        <source>Hloubka kuželu</source>
        <translation>Hloubka kuželu</translation>
    </message>
    <message>
        <source> Hloubka: </source>
        <translation> Hloubka: </translation>
    </message>
    <message>
        <source>Nenalezeno: %1</source>
        <translation>Nenalezeno: %1</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zobrazit.
%2</source>
        <translation>Soubor %1 nelze zobrazit.
%2</translation>
    </message>
    <message>
        <source>Obnoveno</source>
        <translation>Obnoveno</translation>
    </message>
    <message>
        <source>Načteno</source>
        <translation>Načteno</translation>
    </message>
    <message>
        <source>Bez mapy, hradla v pořadí dokumentu: %1</source>
        <translation>Bez mapy, hradla v pořadí dokumentu: %1</translation>
    </message>
    <message>
        <source>Exportováno do %1</source>
        <translation>Exportováno do %1</translation>
    </message>
    <message>
        <source>Hodnoty</source>
        <translation>Hodnoty</translation>
    </message>
    <message>
        <source>Simulace</source>
        <translation>Simulace</translation>
    </message>
    <message>
        <source>Síť nelze simulovat.
%1</source>
        <translation>Síť nelze simulovat.
%1</translation>
    </message>
    <message>
        <source>Síť má klopné obvody; pravdivostní tabulka je jen pro kombinační sítě.</source>
        <translation>Síť má klopné obvody; pravdivostní tabulka je jen pro kombinační sítě.</translation>
    </message>
    <message>
        <source>Síť má %1 vstupů; pravdivostní tabulka je jen pro sítě s nejvýše %2 vstupy.</source>
        <translation>Síť má %1 vstupů; pravdivostní tabulka je jen pro sítě s nejvýše %2 vstupy.</translation>
    </message>
    <message>
        <source>Pravdivostní tabulka</source>
        <translation>Pravdivostní tabulka</translation>
    </message>
    <message>
        <source>Všechny podporované soubory (*.xml *.bench *.aag *.aig *.blif *.json *.v *.sv *.vg);;Popisy hradlových sítí (*.xml);;ISCAS bench (*.bench);;AIGER (*.aag *.aig);;BLIF (*.blif);;Yosys JSON (*.json);;Verilog (*.v *.sv *.vg);;Všechny soubory (*)</source>
        <translation>Všechny podporované soubory (*.xml *.bench *.aag *.aig *.blif *.json *.v *.sv *.vg);;Popisy hradlových sítí (*.xml);;ISCAS bench (*.bench);;AIGER (*.aag *.aig);;BLIF (*.blif);;Yosys JSON (*.json);;Verilog (*.v *.sv *.vg);;Všechny soubory (*)</translation>
    </message>
</context>
<context>
    <name>quendral::view::WhyModel</name>
    <message>
        <source>hradlo %1 %2</source>
        <translation>hradlo %1 %2</translation>
    </message>
    <message>
        <source>nic ji nebudí</source>
        <translation>nic ji nebudí</translation>
    </message>
    <message>
        <source>vstup sítě</source>
        <translation>vstup sítě</translation>
    </message>
    <message>
        <source>hradlo</source>
        <translation>hradlo</translation>
    </message>
    <message>
        <source>stav: %1</source>
        <translation>stav: %1</translation>
    </message>
    <message>
        <source>stav</source>
        <translation>stav</translation>
    </message>
    <message>
        <source>neznámý typ: %1</source>
        <translation>neznámý typ: %1</translation>
    </message>
    <message>
        <source>neznámý typ</source>
        <translation>neznámý typ</translation>
    </message>
    <message>
        <source>více budičů</source>
        <translation>více budičů</translation>
    </message>
</context>
</TS>

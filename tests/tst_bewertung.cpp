#include "bewertung.h"
#include "testhelpers.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QTest>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<Kategorie>)

// So that a failed comparison names both categories.
template <> char *QTest::toString(const std::optional<Kategorie> &kategorie)
{
    return qstrdup(kategorie ? QByteArray::number(*kategorie).constData() : "none");
}

namespace {

using Ergebnis = std::optional<Kategorie>;

constexpr float Unendlich = std::numeric_limits<float>::infinity();

// The smallest float a comparison with the double nearest to the written
// bound still puts on or above it; its predecessor is the largest one below.
float ErsterAufDerGrenze(double grenze)
{
    float f = float(grenze);
    if (double(f) < grenze)
        f = std::nextafter(f, Unendlich);
    return f;
}

float Darunter(float f)
{
    return std::nextafter(f, -Unendlich);
}

struct Erwachsenengrenzen {
    QChar geschlecht;
    std::array<double, 7> grenzen;
};

// Adults climb through the categories in this order from low to high BMI.
constexpr std::array<Kategorie, 8> FolgeErwachsene = {1, 6, 2, 3, 4, 7, 8, 9};

const Erwachsenengrenzen Erwachsene[] = {
    {u'm', {16.0, 17.0, 18.5, 25.0, 30.0, 35.0, 40.0}},
    {u'w', {16.0, 17.0, 17.5, 24.0, 29.0, 34.0, 39.0}},
    {u'f', {16.0, 17.0, 17.5, 24.0, 29.0, 34.0, 39.0}},
};

using Kinderzeile = std::array<double, 4>;

// Ages 7 to 18, written out again here so that a slip in either copy shows.
constexpr Kinderzeile Maedchen[] = {
    {12.2, 13.4, 18.0, 23.1}, {12.2, 13.2, 18.8, 22.3}, {13.0, 13.8, 19.8, 23.4},
    {13.4, 14.3, 20.7, 23.4}, {13.8, 14.8, 20.8, 22.9}, {14.8, 15.1, 21.5, 23.4},
    {15.2, 15.7, 22.0, 24.4}, {16.2, 17.1, 23.2, 26.0}, {16.9, 17.7, 23.2, 27.6},
    {16.9, 17.9, 22.8, 24.2}, {17.1, 17.9, 23.4, 25.7}, {17.6, 18.4, 23.5, 25.0},
};
constexpr Kinderzeile Jungen[] = {
    {13.0, 13.7, 19.2, 21.1}, {12.5, 14.3, 19.3, 22.6}, {12.8, 13.8, 19.4, 21.6},
    {13.9, 14.7, 21.4, 25.0}, {14.0, 14.4, 21.2, 23.0}, {14.6, 14.9, 22.0, 24.8},
    {15.6, 16.3, 21.7, 24.5}, {16.1, 16.8, 22.6, 25.7}, {17.0, 17.9, 23.1, 25.9},
    {17.8, 18.6, 23.7, 26.0}, {17.6, 18.7, 23.7, 25.8}, {17.6, 18.7, 24.0, 26.8},
};

Ergebnis Kind(bool maedchen, float bmi, qint32 alter)
{
    return maedchen ? KategorieMaedchen(bmi, alter) : KategorieJungen(bmi, alter);
}

} // namespace

class TestBewertung : public ProgramFixture {
    Q_OBJECT

protected:
    void prepare() override;

private slots:
    void erwachsene_data();
    void erwachsene();

    void kinder_data();
    void kinder();
    void kinderAusserhalbDerAlter_data();
    void kinderAusserhalbDerAlter();
    void einstufen_data();
    void einstufen();

    void farbeUndName_data();
    void farbeUndName();
    void keineKategorie_data();
    void keineKategorie();

    void berechnen_data();
    void berechnen();
    void berechnenZeigtEineStelle();
};

void TestBewertung::prepare()
{
    // No text chosen yet, so that a name read before choosing shows up empty.
    Texte = TTexte{};
}

void TestBewertung::erwachsene_data()
{
    QTest::addColumn<float>("bmi");
    QTest::addColumn<QChar>("geschlecht");
    QTest::addColumn<Ergebnis>("erwartet");

    for (const auto &[geschlecht, grenzen] : Erwachsene) {
        const QString name = geschlecht;
        for (std::size_t i = 0; i < grenzen.size(); ++i) {
            // Every adult bound is a float exactly, so the bound itself is tested.
            const float grenze = float(grenzen[i]);
            QVERIFY(double(grenze) == grenzen[i]);
            QTest::addRow("%s %g", qPrintable(name), grenzen[i])
                << grenze << geschlecht << Ergebnis(FolgeErwachsene[i + 1]);
            QTest::addRow("%s below %g", qPrintable(name), grenzen[i])
                << Darunter(grenze) << geschlecht << Ergebnis(FolgeErwachsene[i]);
        }
        QTest::addRow("%s zero", qPrintable(name)) << 0.0f << geschlecht << Ergebnis(1);
        QTest::addRow("%s 80", qPrintable(name)) << 80.0f << geschlecht << Ergebnis(9);
    }

    QTest::newRow("m 24.99") << 24.99f << QChar(u'm') << Ergebnis(3);
    QTest::newRow("m 17.5") << 17.5f << QChar(u'm') << Ergebnis(2);
    QTest::newRow("w 20.0") << 20.0f << QChar(u'w') << Ergebnis(3);
    QTest::newRow("f 20.0") << 20.0f << QChar(u'f') << Ergebnis(3);

    QTest::newRow("x") << 22.0f << QChar(u'x') << Ergebnis();
    QTest::newRow("empty") << 22.0f << QChar() << Ergebnis();
    QTest::newRow("capital M") << 22.0f << QChar(u'M') << Ergebnis();
    QTest::newRow("capital W") << 22.0f << QChar(u'W') << Ergebnis();
    QTest::newRow("space") << 22.0f << QChar(u' ') << Ergebnis();
}

void TestBewertung::erwachsene()
{
    QFETCH(float, bmi);
    QFETCH(QChar, geschlecht);
    QFETCH(Ergebnis, erwartet);

    QCOMPARE(KategorieErwachsene(bmi, geschlecht), erwartet);
}

void TestBewertung::kinder_data()
{
    QTest::addColumn<bool>("maedchen");
    QTest::addColumn<qint32>("alter");
    QTest::addColumn<float>("bmi");
    QTest::addColumn<Ergebnis>("erwartet");

    for (const bool maedchen : {true, false}) {
        const char *wer = maedchen ? "girl" : "boy";
        const auto &tabelle = maedchen ? Maedchen : Jungen;
        for (qint32 alter = 7; alter <= 18; ++alter) {
            const Kinderzeile &grenzen = tabelle[alter - 7];
            for (std::size_t i = 0; i < grenzen.size(); ++i) {
                const float grenze = ErsterAufDerGrenze(grenzen[i]);
                const Kategorie oben = Kategorie(i) + 2;
                QTest::addRow("%s %d at %g", wer, alter, grenzen[i])
                    << maedchen << alter << grenze << Ergebnis(oben);
                QTest::addRow("%s %d just below %g", wer, alter, grenzen[i])
                    << maedchen << alter << Darunter(grenze) << Ergebnis(oben - 1);
                QTest::addRow("%s %d clearly below %g", wer, alter, grenzen[i])
                    << maedchen << alter << float(grenzen[i]) - 0.01f << Ergebnis(oben - 1);
            }
            QTest::addRow("%s %d zero", wer, alter) << maedchen << alter << 0.0f << Ergebnis(1);
            QTest::addRow("%s %d 60", wer, alter) << maedchen << alter << 60.0f << Ergebnis(5);
        }
    }

    // The float nearest 12.2 and 22.3 lies just below the double, so it stays
    // in the lower band.
    QTest::newRow("girl 7 12.2f") << true << 7 << 12.2f << Ergebnis(1);
    QTest::newRow("girl 8 12.2f") << true << 8 << 12.2f << Ergebnis(1);
    QTest::newRow("girl 8 22.3f") << true << 8 << 22.3f << Ergebnis(4);
    QTest::newRow("girl 8 20.0") << true << 8 << 20.0f << Ergebnis(4);
    QTest::newRow("girl 8 22.4") << true << 8 << 22.4f << Ergebnis(5);
    // Bounds that are floats exactly belong to the upper band.
    QTest::newRow("girl 18 25.0f") << true << 18 << 25.0f << Ergebnis(5);
    QTest::newRow("boy 10 25.0f") << false << 10 << 25.0f << Ergebnis(5);
}

void TestBewertung::kinder()
{
    QFETCH(bool, maedchen);
    QFETCH(qint32, alter);
    QFETCH(float, bmi);
    QFETCH(Ergebnis, erwartet);

    QCOMPARE(Kind(maedchen, bmi, alter), erwartet);
}

void TestBewertung::kinderAusserhalbDerAlter_data()
{
    QTest::addColumn<qint32>("alter");

    QTest::newRow("6") << 6;
    QTest::newRow("19") << 19;
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    QTest::newRow("40") << 40;
}

void TestBewertung::kinderAusserhalbDerAlter()
{
    QFETCH(qint32, alter);

    for (const float bmi : {0.0f, 18.0f, 60.0f}) {
        QCOMPARE(KategorieMaedchen(bmi, alter), Ergebnis());
        QCOMPARE(KategorieJungen(bmi, alter), Ergebnis());
    }
}

void TestBewertung::einstufen_data()
{
    QTest::addColumn<qint32>("alter");
    QTest::addColumn<QChar>("geschlecht");
    QTest::addColumn<Tabelle>("tabelle");

    QTest::newRow("man 19") << 19 << QChar(u'm') << Tabelle::Erwachsene;
    QTest::newRow("woman 19") << 19 << QChar(u'w') << Tabelle::Erwachsene;
    QTest::newRow("woman f 99") << 99 << QChar(u'f') << Tabelle::Erwachsene;
    QTest::newRow("girl w 18") << 18 << QChar(u'w') << Tabelle::Maedchen;
    QTest::newRow("girl f 7") << 7 << QChar(u'f') << Tabelle::Maedchen;
    QTest::newRow("boy 18") << 18 << QChar(u'm') << Tabelle::Jungen;
    QTest::newRow("boy 6, no row") << 6 << QChar(u'm') << Tabelle::Jungen;
    QTest::newRow("capital M") << 30 << QChar(u'M') << Tabelle::Keine;
    QTest::newRow("x adult") << 30 << QChar(u'x') << Tabelle::Keine;
    QTest::newRow("x child") << 10 << QChar(u'x') << Tabelle::Keine;
    QTest::newRow("no letter") << 10 << QChar() << Tabelle::Keine;
}

// The table that applies, and the category it gives for a value on each side
// of a bound that differs between the tables.
void TestBewertung::einstufen()
{
    QFETCH(qint32, alter);
    QFETCH(QChar, geschlecht);
    QFETCH(Tabelle, tabelle);

    QCOMPARE(TabelleFuer(alter, geschlecht), tabelle);
    for (const float bmi : {17.2f, 18.0f, 24.5f, 31.0f}) {
        Ergebnis erwartet;
        switch (tabelle) {
        case Tabelle::Erwachsene:
            erwartet = KategorieErwachsene(bmi, geschlecht);
            break;
        case Tabelle::Maedchen:
            erwartet = KategorieMaedchen(bmi, alter);
            break;
        case Tabelle::Jungen:
            erwartet = KategorieJungen(bmi, alter);
            break;
        case Tabelle::Keine:
            break;
        }
        QCOMPARE(Einstufen(bmi, alter, geschlecht), erwartet);
    }
}

void TestBewertung::farbeUndName_data()
{
    QTest::addColumn<Kategorie>("kategorie");
    QTest::addColumn<platform::Farbe>("farbe");
    QTest::addColumn<QString>("deutsch");

    QTest::newRow("1") << 1 << platform::Farbe(0x0000FF) << u"starkes Untergewicht"_s;
    QTest::newRow("2") << 2 << platform::Farbe(0x6675FF) << u"Untergewicht"_s;
    QTest::newRow("3") << 3 << platform::Farbe(0xB4E0C6) << u"Normalgewicht"_s;
    QTest::newRow("4") << 4 << platform::Farbe(0x00FFFF) << u"Übergewicht"_s;
    QTest::newRow("5") << 5 << platform::Farbe(0x0000FF) << u"starkes Übergewicht"_s;
    QTest::newRow("6") << 6 << platform::Farbe(0x717175) << u"mäßiges Untergewicht"_s;
    QTest::newRow("7") << 7 << platform::Farbe(0x6675FF) << u"Adipositas Grad I"_s;
    QTest::newRow("8") << 8 << platform::Farbe(0x5050FF) << u"Adipositas Grad II"_s;
    QTest::newRow("9") << 9 << platform::Farbe(0x0000FF) << u"Adipositas Grad III"_s;
}

void TestBewertung::farbeUndName()
{
    QFETCH(Kategorie, kategorie);
    QFETCH(platform::Farbe, farbe);
    QFETCH(QString, deutsch);

    QVERIFY(IstKategorie(kategorie));
    QCOMPARE(KategorieFarbe(kategorie), farbe);

    QCOMPARE(KategorieText(kategorie), QString());

    Texte_Waehlen(u"DEU"_s);
    QCOMPARE(KategorieText(kategorie), deutsch);

    Texte_Waehlen(u"ENG"_s);
    const QString englisch = KategorieText(kategorie);
    QVERIFY(!englisch.isEmpty());
    QVERIFY(englisch != deutsch);
    if (kategorie == 8)
        QCOMPARE(englisch, u"Obesity Grad II"_s);
    // No two categories share an English name either.
    for (Kategorie andere = 1; andere <= 9; ++andere) {
        if (andere != kategorie)
            QVERIFY2(KategorieText(andere) != englisch, qPrintable(englisch));
    }
}

void TestBewertung::keineKategorie_data()
{
    QTest::addColumn<Kategorie>("kategorie");

    QTest::newRow("0") << 0;
    QTest::newRow("10") << 10;
    QTest::newRow("-1") << -1;
}

void TestBewertung::keineKategorie()
{
    QFETCH(Kategorie, kategorie);

    Texte_Waehlen(u"DEU"_s);
    QVERIFY(!IstKategorie(kategorie));
    QCOMPARE(KategorieText(kategorie), QString());
    QCOMPARE(KategorieFarbe(kategorie), platform::KeineFarbe);
}

void TestBewertung::berechnen_data()
{
    QTest::addColumn<double>("gewicht");
    QTest::addColumn<float>("groesse");
    QTest::addColumn<float>("erwartet");

    QTest::newRow("97 / 2.00") << 97.0 << 2.00f << 24.25f;
    QTest::newRow("80 / 1.80") << 80.0 << 1.80f << 0x1.8b0fdp+4f;
    // Squaring in double or dividing in float would give the neighbouring
    // float in each of these rows.
    QTest::newRow("64 / 1.60 stays below 25") << 64.0 << 1.60f << 0x1.8ffffep+4f;
    QTest::newRow("44.8 / 1.60 stays below 17.5") << 44.8 << 1.60f << 0x1.17fffep+4f;
    QTest::newRow("36.3 / 1.10 reaches 30") << 36.3 << 1.10f << 30.0f;
    QTest::newRow("115.6 / 1.70 reaches 40") << 115.6 << 1.70f << 40.0f;
    QTest::newRow("60.1 / 1.65") << 60.1 << 1.65f << 0x1.61346ep+4f;
}

void TestBewertung::berechnen()
{
    QFETCH(double, gewicht);
    QFETCH(float, groesse);
    QFETCH(float, erwartet);

    const float bmi = BMI_Berechnen(gewicht, groesse);
    // Bitwise equality: QCOMPARE on floats would forgive the last digit.
    QVERIFY2(bmi == erwartet, qPrintable(QString::number(double(bmi), 'g', 9)));
}

void TestBewertung::berechnenZeigtEineStelle()
{
    QCOMPARE(QString::number(double(BMI_Berechnen(80.0, 1.80f)), 'f', 1), u"24.7"_s);
}

BMI_TEST_MAIN(TestBewertung)

#include "tst_bewertung.moc"

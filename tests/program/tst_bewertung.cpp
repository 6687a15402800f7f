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

// Which float a row takes for its written value: the float nearest to it, as the user's
// entries produce it; the smallest float that a comparison with the double nearest to the
// written bound puts on or above it; or the largest one below that.
enum class Lage { Genau, Auf, Unter };

float AlsFloat(double wert, Lage lage)
{
    float f = float(wert);
    if (lage == Lage::Genau)
        return f;
    if (double(f) < wert)
        f = std::nextafter(f, Unendlich);
    return lage == Lage::Auf ? f : std::nextafter(f, -Unendlich);
}

} // namespace

Q_DECLARE_METATYPE(Lage)

class TestBewertung : public ProgramFixture {
    Q_OBJECT

protected:
    // No text chosen yet, so that a name read before choosing shows up empty.
    Textwahl texte() const override { return Textwahl::OhneTexte; }

private slots:
    void einstufen_data();
    void einstufen();

    void farbeUndName_data();
    void farbeUndName();
    void keineKategorie_data();
    void keineKategorie();

    void berechnen_data();
    void berechnen();
};

void TestBewertung::einstufen_data()
{
    QTest::addColumn<qint32>("alter");
    QTest::addColumn<QChar>("geschlecht");
    QTest::addColumn<double>("wert");
    QTest::addColumn<Lage>("lage");
    QTest::addColumn<Ergebnis>("erwartet");

    // Both sides of a bound as written: the category below it and the one from it on.
    const auto zeile = [](qint32 alter, char16_t geschlecht, double wert, Lage lage,
                          Ergebnis erwartet) {
        static const char *const Lagen[] = {"", "on ", "below "};
        QTest::addRow("%d %s %s%.2f", alter, qPrintable(QString(QChar(geschlecht))),
                      Lagen[int(lage)], wert)
            << alter << QChar(geschlecht) << wert << lage << erwartet;
    };
    const auto genau = [&](qint32 alter, char16_t geschlecht, double wert, Ergebnis erwartet) {
        zeile(alter, geschlecht, wert, Lage::Genau, erwartet);
    };

    // The bounds as the classification table writes them, one row per age and sex: adults from
    // 19 ("f" as "w"), girls and boys from 7 to 18. On each side of each bound a row.
    struct Grenzen {
        qint32 alter;
        char16_t geschlecht;
        QList<double> werte;
    };
    const Grenzen Tafel[] = {
        {19, u'm', {16.0, 17.0, 18.5, 25.0, 30.0, 35.0, 40.0}},
        {19, u'w', {16.0, 17.0, 17.5, 24.0, 29.0, 34.0, 39.0}},
        {19, u'f', {16.0, 17.0, 17.5, 24.0, 29.0, 34.0, 39.0}},
        {7, u'w', {12.2, 13.4, 18.0, 23.1}},
        {8, u'w', {12.2, 13.2, 18.8, 22.3}},
        {9, u'w', {13.0, 13.8, 19.8, 23.4}},
        {10, u'w', {13.4, 14.3, 20.7, 23.4}},
        {11, u'w', {13.8, 14.8, 20.8, 22.9}},
        {12, u'w', {14.8, 15.1, 21.5, 23.4}},
        {13, u'w', {15.2, 15.7, 22.0, 24.4}},
        {14, u'w', {16.2, 17.1, 23.2, 26.0}},
        {15, u'w', {16.9, 17.7, 23.2, 27.6}},
        {16, u'w', {16.9, 17.9, 22.8, 24.2}},
        {17, u'w', {17.1, 17.9, 23.4, 25.7}},
        {18, u'w', {17.6, 18.4, 23.5, 25.0}},
        {7, u'm', {13.0, 13.7, 19.2, 21.1}},
        {8, u'm', {12.5, 14.3, 19.3, 22.6}},
        {9, u'm', {12.8, 13.8, 19.4, 21.6}},
        {10, u'm', {13.9, 14.7, 21.4, 25.0}},
        {11, u'm', {14.0, 14.4, 21.2, 23.0}},
        {12, u'm', {14.6, 14.9, 22.0, 24.8}},
        {13, u'm', {15.6, 16.3, 21.7, 24.5}},
        {14, u'm', {16.1, 16.8, 22.6, 25.7}},
        {15, u'm', {17.0, 17.9, 23.1, 25.9}},
        {16, u'm', {17.8, 18.6, 23.7, 26.0}},
        {17, u'm', {17.6, 18.7, 23.7, 25.8}},
        {18, u'm', {17.6, 18.7, 24.0, 26.8}},
    };
    // The categories between the bounds, from low to high.
    const QList<Kategorie> Erwachsene{1, 6, 2, 3, 4, 7, 8, 9};
    const QList<Kategorie> Kinder{1, 2, 3, 4, 5};
    for (const Grenzen &g : Tafel) {
        const QList<Kategorie> &kategorien = g.alter >= 19 ? Erwachsene : Kinder;
        QCOMPARE(kategorien.size(), g.werte.size() + 1);
        for (qsizetype i = 0; i < g.werte.size(); ++i) {
            zeile(g.alter, g.geschlecht, g.werte[i], Lage::Unter, kategorien[i]);
            zeile(g.alter, g.geschlecht, g.werte[i], Lage::Auf, kategorien[i + 1]);
        }
    }

    // As the user's entries meet them.
    genau(19, u'm', 24.99, 3);
    genau(19, u'm', 25.0, 4);
    genau(19, u'm', 17.5, 2);
    genau(19, u'w', 24.0, 4);
    genau(99, u'f', 20.0, 3);
    genau(8, u'w', 20.0, 4);
    genau(8, u'w', 22.4, 5);
    genau(8, u'f', 22.4, 5);
    // The float nearest 22.3 and 12.2 lies just below the double bound.
    genau(8, u'w', 22.3, 4);
    genau(7, u'w', 12.2, 1);
    genau(8, u'f', 12.2, 1);
    genau(7, u'f', 13.35, 2);
    genau(18, u'w', 25.0, 5);
    genau(10, u'm', 25.0, 5);
    // Up to 18 the children's tables, from 19 the adults' bands.
    genau(18, u'm', 24.5, 4);
    genau(19, u'm', 24.5, 3);
    genau(18, u'w', 16.5, 1);
    genau(19, u'w', 16.5, 6);
    genau(7, u'm', 0.0, 1);
    genau(7, u'm', 60.0, 5);
    genau(19, u'w', 0.0, 1);
    genau(19, u'w', 80.0, 9);
    // No band applies.
    genau(6, u'm', 18.0, std::nullopt);
    genau(6, u'w', 18.0, std::nullopt);
    genau(0, u'f', 18.0, std::nullopt);
    genau(-1, u'm', 18.0, std::nullopt);
    genau(30, u'x', 22.0, std::nullopt);
    genau(10, u'x', 18.0, std::nullopt);
    genau(30, u'M', 22.0, std::nullopt);
    genau(30, u'W', 22.0, std::nullopt);
    genau(10, u'F', 18.0, std::nullopt);
    genau(30, u' ', 22.0, std::nullopt);
    genau(10, u'\0', 18.0, std::nullopt);
}

void TestBewertung::einstufen()
{
    QFETCH(qint32, alter);
    QFETCH(QChar, geschlecht);
    QFETCH(double, wert);
    QFETCH(Lage, lage);
    QFETCH(Ergebnis, erwartet);

    QCOMPARE(Einstufen(AlsFloat(wert, lage), alter, geschlecht), erwartet);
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

BMI_TEST_MAIN(TestBewertung)

#include "tst_bewertung.moc"

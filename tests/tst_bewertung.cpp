/*
 * Checks the step from weight and height to a body mass index, from that index with age and sex
 * letter to a category, and from the category to its colour and name. Each check is table-driven:
 * a slot ending in _data fills rows, and Qt Test runs the slot of the same name once per row.
 * Index values stay floats while the bounds are written as doubles, so many rows aim at the last
 * float on either side of a bound. The expected categories are optional, an empty one standing for
 * input that no band covers. The name checks depend on which language is chosen at that moment, so
 * their order matters.
 */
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

// Lets a test table hold such a cell. The alias Ergebnis further down names the same type, so this
// one declaration serves the column "erwartet" too.
Q_DECLARE_METATYPE(std::optional<Kategorie>)

// So that a failed comparison names both categories.
template <> char *QTest::toString(const std::optional<Kategorie> &kategorie)
{
    // Qt Test frees the returned text with delete[], so it must come from qstrdup and not be a
    // literal. The temporary byte array lives until the end of the full expression, long enough to
    // be copied.
    return qstrdup(kategorie ? QByteArray::number(*kategorie).constData() : "none");
}

namespace {

using Ergebnis = std::optional<Kategorie>;

// Serves only as a direction for std::nextafter. It must be a float: with a double the call would
// step by one double, and converting back to float would lose the step.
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
    // Widening a float to double is exact, so this compares the true value of the float with the
    // written bound. Compared as floats the two would be equal and the step up would never happen.
    if (double(f) < wert)
        f = std::nextafter(f, Unendlich);
    return lage == Lage::Auf ? f : std::nextafter(f, -Unendlich);
}

} // namespace

// Has to stand at global scope, hence after the unnamed namespace is closed, and before the first
// use of Lage as a column type.
Q_DECLARE_METATYPE(Lage)

class TestBewertung : public ProgramFixture {
    Q_OBJECT

protected:
    // No text chosen yet, so that a name read before choosing shows up empty.
    Textwahl texte() const override { return Textwahl::OhneTexte; }

private slots:
    // Qt Test pairs a table with its test by name alone, so renaming a slot means renaming its
    // _data partner as well.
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
    // Each row must stream its cells in this order and with these types; the value comes third
    // here although Einstufen takes it first.
    QTest::addColumn<qint32>("alter");
    QTest::addColumn<QChar>("geschlecht");
    QTest::addColumn<double>("wert");
    QTest::addColumn<Lage>("lage");
    QTest::addColumn<Ergebnis>("erwartet");

    // Both sides of a bound as written: the category below it and the one from it on.
    const auto zeile = [](qint32 alter, char16_t geschlecht, double wert, Lage lage,
                          Ergebnis erwartet) {
        // Indexed by the value of Lage, so the order must follow the enumerators Genau, Auf,
        // Unter.
        static const char *const Lagen[] = {"", "on ", "below "};
        // The name carries the side, which keeps the rows of one bound apart: "19 m below 16.00"
        // and "19 m on 16.00". Two decimals are needed, as with one 24.99 and 25.0 would share a
        // name.
        QTest::addRow("%d %s %s%.2f", alter, qPrintable(QString(QChar(geschlecht))),
                      Lagen[int(lage)], wert)
            << alter << QChar(geschlecht) << wert << lage << erwartet;
    };
    const auto genau = [&](qint32 alter, char16_t geschlecht, double wert, Ergebnis erwartet) {
        zeile(alter, geschlecht, wert, Lage::Genau, erwartet);
    };
    constexpr Lage Auf = Lage::Auf;
    constexpr Lage Unter = Lage::Unter;

    // Adults, from 19: men's and women's bands; "f" as "w".
    zeile(19, u'm', 16.0, Unter, 1);
    // Category numbers do not follow the index for adults: from the lowest band up they run 1, 6,
    // 2, 3, 4, 7, 8, 9. Number 5 occurs only in the children's tables.
    zeile(19, u'm', 16.0, Auf, 6);
    zeile(19, u'm', 17.0, Unter, 6);
    zeile(19, u'm', 17.0, Auf, 2);
    zeile(19, u'm', 18.5, Unter, 2);
    zeile(19, u'm', 18.5, Auf, 3);
    zeile(19, u'm', 25.0, Unter, 3);
    zeile(19, u'm', 25.0, Auf, 4);
    zeile(19, u'm', 30.0, Unter, 4);
    zeile(19, u'm', 30.0, Auf, 7);
    zeile(19, u'm', 35.0, Unter, 7);
    zeile(19, u'm', 35.0, Auf, 8);
    zeile(19, u'm', 40.0, Unter, 8);
    zeile(19, u'm', 40.0, Auf, 9);
    // Women share the bounds 16 and 17 with men; each bound above these lies one lower, 17.5
    // against 18.5 up to 39 against 40.
    zeile(19, u'w', 16.0, Unter, 1);
    zeile(19, u'w', 16.0, Auf, 6);
    zeile(19, u'w', 17.0, Unter, 6);
    zeile(19, u'w', 17.0, Auf, 2);
    zeile(19, u'w', 17.5, Unter, 2);
    zeile(19, u'w', 17.5, Auf, 3);
    zeile(19, u'w', 24.0, Unter, 3);
    zeile(19, u'w', 24.0, Auf, 4);
    zeile(19, u'w', 29.0, Unter, 4);
    zeile(19, u'w', 29.0, Auf, 7);
    zeile(19, u'w', 34.0, Unter, 7);
    zeile(19, u'w', 34.0, Auf, 8);
    zeile(19, u'w', 39.0, Unter, 8);
    zeile(19, u'w', 39.0, Auf, 9);
    zeile(19, u'f', 16.0, Unter, 1);
    zeile(19, u'f', 16.0, Auf, 6);
    zeile(19, u'f', 17.0, Unter, 6);
    zeile(19, u'f', 17.0, Auf, 2);
    zeile(19, u'f', 17.5, Unter, 2);
    zeile(19, u'f', 17.5, Auf, 3);
    zeile(19, u'f', 24.0, Unter, 3);
    zeile(19, u'f', 24.0, Auf, 4);
    zeile(19, u'f', 29.0, Unter, 4);
    zeile(19, u'f', 29.0, Auf, 7);
    zeile(19, u'f', 34.0, Unter, 7);
    zeile(19, u'f', 34.0, Auf, 8);
    zeile(19, u'f', 39.0, Unter, 8);
    zeile(19, u'f', 39.0, Auf, 9);
    // Girls, 7 to 18.
    zeile(7, u'w', 12.2, Unter, 1);
    // Children have four bounds and the categories 1 to 5 in rising order, so each age takes eight
    // rows, two for each bound.
    zeile(7, u'w', 12.2, Auf, 2);
    zeile(7, u'w', 13.4, Unter, 2);
    zeile(7, u'w', 13.4, Auf, 3);
    zeile(7, u'w', 18.0, Unter, 3);
    zeile(7, u'w', 18.0, Auf, 4);
    zeile(7, u'w', 23.1, Unter, 4);
    zeile(7, u'w', 23.1, Auf, 5);
    zeile(8, u'w', 12.2, Unter, 1);
    zeile(8, u'w', 12.2, Auf, 2);
    zeile(8, u'w', 13.2, Unter, 2);
    zeile(8, u'w', 13.2, Auf, 3);
    zeile(8, u'w', 18.8, Unter, 3);
    zeile(8, u'w', 18.8, Auf, 4);
    zeile(8, u'w', 22.3, Unter, 4);
    zeile(8, u'w', 22.3, Auf, 5);
    zeile(9, u'w', 13.0, Unter, 1);
    zeile(9, u'w', 13.0, Auf, 2);
    zeile(9, u'w', 13.8, Unter, 2);
    zeile(9, u'w', 13.8, Auf, 3);
    zeile(9, u'w', 19.8, Unter, 3);
    zeile(9, u'w', 19.8, Auf, 4);
    zeile(9, u'w', 23.4, Unter, 4);
    zeile(9, u'w', 23.4, Auf, 5);
    zeile(10, u'w', 13.4, Unter, 1);
    zeile(10, u'w', 13.4, Auf, 2);
    zeile(10, u'w', 14.3, Unter, 2);
    zeile(10, u'w', 14.3, Auf, 3);
    zeile(10, u'w', 20.7, Unter, 3);
    zeile(10, u'w', 20.7, Auf, 4);
    zeile(10, u'w', 23.4, Unter, 4);
    zeile(10, u'w', 23.4, Auf, 5);
    zeile(11, u'w', 13.8, Unter, 1);
    zeile(11, u'w', 13.8, Auf, 2);
    zeile(11, u'w', 14.8, Unter, 2);
    zeile(11, u'w', 14.8, Auf, 3);
    zeile(11, u'w', 20.8, Unter, 3);
    zeile(11, u'w', 20.8, Auf, 4);
    zeile(11, u'w', 22.9, Unter, 4);
    zeile(11, u'w', 22.9, Auf, 5);
    zeile(12, u'w', 14.8, Unter, 1);
    zeile(12, u'w', 14.8, Auf, 2);
    zeile(12, u'w', 15.1, Unter, 2);
    zeile(12, u'w', 15.1, Auf, 3);
    zeile(12, u'w', 21.5, Unter, 3);
    zeile(12, u'w', 21.5, Auf, 4);
    zeile(12, u'w', 23.4, Unter, 4);
    zeile(12, u'w', 23.4, Auf, 5);
    zeile(13, u'w', 15.2, Unter, 1);
    zeile(13, u'w', 15.2, Auf, 2);
    zeile(13, u'w', 15.7, Unter, 2);
    zeile(13, u'w', 15.7, Auf, 3);
    zeile(13, u'w', 22.0, Unter, 3);
    zeile(13, u'w', 22.0, Auf, 4);
    zeile(13, u'w', 24.4, Unter, 4);
    zeile(13, u'w', 24.4, Auf, 5);
    zeile(14, u'w', 16.2, Unter, 1);
    zeile(14, u'w', 16.2, Auf, 2);
    zeile(14, u'w', 17.1, Unter, 2);
    zeile(14, u'w', 17.1, Auf, 3);
    zeile(14, u'w', 23.2, Unter, 3);
    zeile(14, u'w', 23.2, Auf, 4);
    zeile(14, u'w', 26.0, Unter, 4);
    zeile(14, u'w', 26.0, Auf, 5);
    zeile(15, u'w', 16.9, Unter, 1);
    zeile(15, u'w', 16.9, Auf, 2);
    zeile(15, u'w', 17.7, Unter, 2);
    zeile(15, u'w', 17.7, Auf, 3);
    zeile(15, u'w', 23.2, Unter, 3);
    zeile(15, u'w', 23.2, Auf, 4);
    zeile(15, u'w', 27.6, Unter, 4);
    zeile(15, u'w', 27.6, Auf, 5);
    // Bounds do not rise steadily with age: the top one falls from 27.6 at 15 to 24.2 here. A
    // neighbouring age cannot stand in for a missing one.
    zeile(16, u'w', 16.9, Unter, 1);
    zeile(16, u'w', 16.9, Auf, 2);
    zeile(16, u'w', 17.9, Unter, 2);
    zeile(16, u'w', 17.9, Auf, 3);
    zeile(16, u'w', 22.8, Unter, 3);
    zeile(16, u'w', 22.8, Auf, 4);
    zeile(16, u'w', 24.2, Unter, 4);
    zeile(16, u'w', 24.2, Auf, 5);
    zeile(17, u'w', 17.1, Unter, 1);
    zeile(17, u'w', 17.1, Auf, 2);
    zeile(17, u'w', 17.9, Unter, 2);
    zeile(17, u'w', 17.9, Auf, 3);
    zeile(17, u'w', 23.4, Unter, 3);
    zeile(17, u'w', 23.4, Auf, 4);
    zeile(17, u'w', 25.7, Unter, 4);
    zeile(17, u'w', 25.7, Auf, 5);
    zeile(18, u'w', 17.6, Unter, 1);
    zeile(18, u'w', 17.6, Auf, 2);
    zeile(18, u'w', 18.4, Unter, 2);
    zeile(18, u'w', 18.4, Auf, 3);
    zeile(18, u'w', 23.5, Unter, 3);
    zeile(18, u'w', 23.5, Auf, 4);
    zeile(18, u'w', 25.0, Unter, 4);
    zeile(18, u'w', 25.0, Auf, 5);
    // Boys, 7 to 18.
    zeile(7, u'm', 13.0, Unter, 1);
    zeile(7, u'm', 13.0, Auf, 2);
    zeile(7, u'm', 13.7, Unter, 2);
    zeile(7, u'm', 13.7, Auf, 3);
    zeile(7, u'm', 19.2, Unter, 3);
    zeile(7, u'm', 19.2, Auf, 4);
    zeile(7, u'm', 21.1, Unter, 4);
    zeile(7, u'm', 21.1, Auf, 5);
    zeile(8, u'm', 12.5, Unter, 1);
    zeile(8, u'm', 12.5, Auf, 2);
    zeile(8, u'm', 14.3, Unter, 2);
    zeile(8, u'm', 14.3, Auf, 3);
    zeile(8, u'm', 19.3, Unter, 3);
    zeile(8, u'm', 19.3, Auf, 4);
    zeile(8, u'm', 22.6, Unter, 4);
    zeile(8, u'm', 22.6, Auf, 5);
    zeile(9, u'm', 12.8, Unter, 1);
    zeile(9, u'm', 12.8, Auf, 2);
    zeile(9, u'm', 13.8, Unter, 2);
    zeile(9, u'm', 13.8, Auf, 3);
    zeile(9, u'm', 19.4, Unter, 3);
    zeile(9, u'm', 19.4, Auf, 4);
    zeile(9, u'm', 21.6, Unter, 4);
    zeile(9, u'm', 21.6, Auf, 5);
    zeile(10, u'm', 13.9, Unter, 1);
    zeile(10, u'm', 13.9, Auf, 2);
    zeile(10, u'm', 14.7, Unter, 2);
    zeile(10, u'm', 14.7, Auf, 3);
    zeile(10, u'm', 21.4, Unter, 3);
    zeile(10, u'm', 21.4, Auf, 4);
    zeile(10, u'm', 25.0, Unter, 4);
    zeile(10, u'm', 25.0, Auf, 5);
    zeile(11, u'm', 14.0, Unter, 1);
    zeile(11, u'm', 14.0, Auf, 2);
    zeile(11, u'm', 14.4, Unter, 2);
    zeile(11, u'm', 14.4, Auf, 3);
    zeile(11, u'm', 21.2, Unter, 3);
    zeile(11, u'm', 21.2, Auf, 4);
    zeile(11, u'm', 23.0, Unter, 4);
    zeile(11, u'm', 23.0, Auf, 5);
    zeile(12, u'm', 14.6, Unter, 1);
    zeile(12, u'm', 14.6, Auf, 2);
    zeile(12, u'm', 14.9, Unter, 2);
    zeile(12, u'm', 14.9, Auf, 3);
    zeile(12, u'm', 22.0, Unter, 3);
    zeile(12, u'm', 22.0, Auf, 4);
    zeile(12, u'm', 24.8, Unter, 4);
    zeile(12, u'm', 24.8, Auf, 5);
    zeile(13, u'm', 15.6, Unter, 1);
    zeile(13, u'm', 15.6, Auf, 2);
    zeile(13, u'm', 16.3, Unter, 2);
    zeile(13, u'm', 16.3, Auf, 3);
    zeile(13, u'm', 21.7, Unter, 3);
    zeile(13, u'm', 21.7, Auf, 4);
    zeile(13, u'm', 24.5, Unter, 4);
    zeile(13, u'm', 24.5, Auf, 5);
    zeile(14, u'm', 16.1, Unter, 1);
    zeile(14, u'm', 16.1, Auf, 2);
    zeile(14, u'm', 16.8, Unter, 2);
    zeile(14, u'm', 16.8, Auf, 3);
    zeile(14, u'm', 22.6, Unter, 3);
    zeile(14, u'm', 22.6, Auf, 4);
    zeile(14, u'm', 25.7, Unter, 4);
    zeile(14, u'm', 25.7, Auf, 5);
    zeile(15, u'm', 17.0, Unter, 1);
    zeile(15, u'm', 17.0, Auf, 2);
    zeile(15, u'm', 17.9, Unter, 2);
    zeile(15, u'm', 17.9, Auf, 3);
    zeile(15, u'm', 23.1, Unter, 3);
    zeile(15, u'm', 23.1, Auf, 4);
    zeile(15, u'm', 25.9, Unter, 4);
    zeile(15, u'm', 25.9, Auf, 5);
    zeile(16, u'm', 17.8, Unter, 1);
    zeile(16, u'm', 17.8, Auf, 2);
    zeile(16, u'm', 18.6, Unter, 2);
    zeile(16, u'm', 18.6, Auf, 3);
    zeile(16, u'm', 23.7, Unter, 3);
    zeile(16, u'm', 23.7, Auf, 4);
    zeile(16, u'm', 26.0, Unter, 4);
    zeile(16, u'm', 26.0, Auf, 5);
    zeile(17, u'm', 17.6, Unter, 1);
    zeile(17, u'm', 17.6, Auf, 2);
    zeile(17, u'm', 18.7, Unter, 2);
    zeile(17, u'm', 18.7, Auf, 3);
    zeile(17, u'm', 23.7, Unter, 3);
    zeile(17, u'm', 23.7, Auf, 4);
    zeile(17, u'm', 25.8, Unter, 4);
    zeile(17, u'm', 25.8, Auf, 5);
    // The two lower bounds equal those of age 17; only 24.0 and 26.8, against 23.7 and 25.8, tell
    // the two ages apart.
    zeile(18, u'm', 17.6, Unter, 1);
    zeile(18, u'm', 17.6, Auf, 2);
    zeile(18, u'm', 18.7, Unter, 2);
    zeile(18, u'm', 18.7, Auf, 3);
    zeile(18, u'm', 24.0, Unter, 3);
    zeile(18, u'm', 24.0, Auf, 4);
    zeile(18, u'm', 26.8, Unter, 4);
    zeile(18, u'm', 26.8, Auf, 5);

    // As the user's entries meet them.
    genau(19, u'm', 24.99, 3);
    genau(19, u'm', 25.0, 4);
    // 17.5 is still category 2 for a man, whose next bound is 18.5, while for a woman category 3
    // starts there.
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
    // Unlike 22.3 and 12.2, 25.0 has an exact float, so the entered value meets the bound and
    // takes the upper category.
    genau(18, u'w', 25.0, 5);
    genau(10, u'm', 25.0, 5);
    // Up to 18 the children's tables, from 19 the adults' bands.
    genau(18, u'm', 24.5, 4);
    // The same index one year apart: 24.5 lies above the boy's bound of 24.0 but below the man's
    // 25.0. Likewise 16.5 is under the girl's lowest bound, 17.6, but in the woman's band from 16
    // to 17.
    genau(19, u'm', 24.5, 3);
    genau(18, u'w', 16.5, 1);
    genau(19, u'w', 16.5, 6);
    // The outer bands are open: zero falls into the lowest category and a very large index into
    // the highest, instead of giving no result.
    genau(7, u'm', 0.0, 1);
    genau(7, u'm', 60.0, 5);
    genau(19, u'w', 0.0, 1);
    genau(19, u'w', 80.0, 9);
    // No band applies.
    genau(6, u'm', 18.0, std::nullopt);
    // 18.0 has a category at 7 for both sexes, so the age alone leads to none here.
    genau(6, u'w', 18.0, std::nullopt);
    genau(0, u'f', 18.0, std::nullopt);
    genau(-1, u'm', 18.0, std::nullopt);
    // Age and value would fit a band with m, w or f, so the letter alone decides. Capitals count
    // as little as x, a space or the null character.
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

    // An empty optional equals only another empty one, so a row without a band also fails if a
    // number such as 0 comes back.
    QCOMPARE(Einstufen(AlsFloat(wert, lage), alter, geschlecht), erwartet);
}

// Colours do not identify a category: 1, 5 and 9 share one, and so do 2 and 7. The names are all
// different.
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

    // Must come before the first Texte_Waehlen, while names are still empty. The previous row
    // ended with English chosen, so this holds only if the state is reset between rows.
    QCOMPARE(KategorieText(kategorie), QString());

    Texte_Waehlen(u"DEU"_s);
    QCOMPARE(KategorieText(kategorie), deutsch);

    // The same call must now give another name, so a name may not be kept from the first lookup.
    Texte_Waehlen(u"ENG"_s);
    const QString englisch = KategorieText(kategorie);
    QVERIFY(!englisch.isEmpty());
    QVERIFY(englisch != deutsch);
    // Only this English name is checked word for word; for the others it is enough to be present,
    // to differ from the German one and to be unique.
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

    // 0 and 10 are the direct neighbours of the valid range 1 to 9.
    QTest::newRow("0") << 0;
    QTest::newRow("10") << 10;
    QTest::newRow("-1") << -1;
}

void TestBewertung::keineKategorie()
{
    QFETCH(Kategorie, kategorie);

    // With texts chosen, an empty name can only come from the category, not from a missing
    // language as in farbeUndName.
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

    // 2.00 squared and 24.25 are exact in float, so this row checks the formula without rounding.
    QTest::newRow("97 / 2.00") << 97.0 << 2.00f << 24.25f;
    // A hexadecimal literal states the expected float bit for bit; this one is about 24.69136.
    QTest::newRow("80 / 1.80") << 80.0 << 1.80f << 0x1.8b0fdp+4f;
    // Squaring in double or dividing in float would give the neighbouring
    // float in each of these rows.
    QTest::newRow("64 / 1.60 stays below 25") << 64.0 << 1.60f << 0x1.8ffffep+4f;
    // 1.60f squared in float is about 2.5600002; 44.8 divided by it is about 17.4999988 and rounds
    // to the float just below 17.5. With the square kept in double, about 2.5600001, the result
    // would round to 17.5 and lift a woman of 19 from category 2 to 3.
    QTest::newRow("44.8 / 1.60 stays below 17.5") << 44.8 << 1.60f << 0x1.17fffep+4f;
    // The quotient, about 29.9999991, is just under half a float step from 30 and so rounds up to
    // it. With 36.3 first rounded to float it would be about 29.9999984 and end below 30, which
    // for a man of 19 means category 4 instead of 7.
    QTest::newRow("36.3 / 1.10 reaches 30") << 36.3 << 1.10f << 30.0f;
    QTest::newRow("115.6 / 1.70 reaches 40") << 115.6 << 1.70f << 40.0f;
    // About 22.0753, close to no bound in the tables, so a wrong last digit shows here and not in
    // a category.
    QTest::newRow("60.1 / 1.65") << 60.1 << 1.65f << 0x1.61346ep+4f;
}

void TestBewertung::berechnen()
{
    QFETCH(double, gewicht);
    QFETCH(float, groesse);
    QFETCH(float, erwartet);

    // A failure prints nine significant digits, enough to tell two neighbouring floats apart.
    const float bmi = BMI_Berechnen(gewicht, groesse);
    // Bitwise equality: QCOMPARE on floats would forgive the last digit.
    QVERIFY2(bmi == erwartet, qPrintable(QString::number(double(bmi), 'g', 9)));
}

// The class with Q_OBJECT sits in a source file, so the moc output has to be included after it;
// without that its meta object would be undefined at link time.
BMI_TEST_MAIN(TestBewertung)

#include "tst_bewertung.moc"

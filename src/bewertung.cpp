#include "bewertung.h"

#include <array>
#include <span>

namespace {

struct KategorieDaten {
    platform::Farbe farbe;
    Kategoriename name;
};

const std::array<KategorieDaten, 9> Kategorien = {{
    {0x0000FF, Kategoriename::Txt_Kat1},
    {0x6675FF, Kategoriename::Txt_Kat2},
    {0xB4E0C6, Kategoriename::Txt_Kat3},
    {0x00FFFF, Kategoriename::Txt_Kat4},
    {0x0000FF, Kategoriename::Txt_Kat5},
    {0x717175, Kategoriename::Txt_Kat6},
    {0x6675FF, Kategoriename::Txt_Kat7},
    {0x5050FF, Kategoriename::Txt_Kat8},
    {0x0000FF, Kategoriename::Txt_Kat9},
}};

// Each band holds the values from its lower bound up to, not including, the
// next bound; below the first bound lies the first category.
struct Baender {
    std::span<const double> grenzen;
    std::span<const Kategorie> kategorien; // one more than grenzen
};

constexpr double GrenzenMaenner[] = {16.0, 17.0, 18.5, 25.0, 30.0, 35.0, 40.0};
constexpr double GrenzenFrauen[] = {16.0, 17.0, 17.5, 24.0, 29.0, 34.0, 39.0};
constexpr Kategorie KategorienErwachsene[] = {1, 6, 2, 3, 4, 7, 8, 9};

constexpr Kategorie KategorienKinder[] = {1, 2, 3, 4, 5};

using Kindergrenzen = std::array<double, 4>;

// One row per age from 7 to 18.
constexpr Kindergrenzen GrenzenMaedchen[] = {
    {12.2, 13.4, 18.0, 23.1}, {12.2, 13.2, 18.8, 22.3}, {13.0, 13.8, 19.8, 23.4},
    {13.4, 14.3, 20.7, 23.4}, {13.8, 14.8, 20.8, 22.9}, {14.8, 15.1, 21.5, 23.4},
    {15.2, 15.7, 22.0, 24.4}, {16.2, 17.1, 23.2, 26.0}, {16.9, 17.7, 23.2, 27.6},
    {16.9, 17.9, 22.8, 24.2}, {17.1, 17.9, 23.4, 25.7}, {17.6, 18.4, 23.5, 25.0},
};
constexpr Kindergrenzen GrenzenJungen[] = {
    {13.0, 13.7, 19.2, 21.1}, {12.5, 14.3, 19.3, 22.6}, {12.8, 13.8, 19.4, 21.6},
    {13.9, 14.7, 21.4, 25.0}, {14.0, 14.4, 21.2, 23.0}, {14.6, 14.9, 22.0, 24.8},
    {15.6, 16.3, 21.7, 24.5}, {16.1, 16.8, 22.6, 25.7}, {17.0, 17.9, 23.1, 25.9},
    {17.8, 18.6, 23.7, 26.0}, {17.6, 18.7, 23.7, 25.8}, {17.6, 18.7, 24.0, 26.8},
};

static_assert(std::size(GrenzenMaedchen) == AeltestesKind - JuengstesKind + 1);
static_assert(std::size(GrenzenJungen) == AeltestesKind - JuengstesKind + 1);

Kategorie Einordnen(float BMI, const Baender &baender)
{
    // The single-precision value is widened and compared with the double
    // nearest to each written bound, so a BMI of 12.2f lies below 12.2.
    const double wert = BMI;
    std::size_t band = 0;
    while (band < baender.grenzen.size() && wert >= baender.grenzen[band])
        ++band;
    return baender.kategorien[band];
}

std::optional<Kategorie> Kind(float BMI, qint32 Alter, std::span<const Kindergrenzen> tabelle)
{
    if (Alter < JuengstesKind || Alter > AeltestesKind)
        return std::nullopt;
    return Einordnen(BMI, {tabelle[std::size_t(Alter - JuengstesKind)], KategorienKinder});
}

enum class Tabelle { Erwachsene, Maedchen, Jungen, Keine };

bool Weiblich(QChar Geschlecht)
{
    return Geschlecht == u'w' || Geschlecht == u'f';
}

Tabelle TabelleFuer(qint32 Alter, QChar Geschlecht)
{
    const bool weiblich = Weiblich(Geschlecht);
    if (!weiblich && Geschlecht != u'm')
        return Tabelle::Keine;
    if (Alter > AeltestesKind)
        return Tabelle::Erwachsene;
    return weiblich ? Tabelle::Maedchen : Tabelle::Jungen;
}

std::optional<Kategorie> KategorieErwachsene(float BMI, QChar Geschlecht)
{
    if (Geschlecht == u'm')
        return Einordnen(BMI, {GrenzenMaenner, KategorienErwachsene});
    if (Weiblich(Geschlecht))
        return Einordnen(BMI, {GrenzenFrauen, KategorienErwachsene});
    return std::nullopt;
}

std::optional<Kategorie> KategorieMaedchen(float BMI, qint32 Alter)
{
    return Kind(BMI, Alter, GrenzenMaedchen);
}

std::optional<Kategorie> KategorieJungen(float BMI, qint32 Alter)
{
    return Kind(BMI, Alter, GrenzenJungen);
}

} // namespace

std::optional<Kategorie> Einstufen(float BMI, qint32 Alter, QChar Geschlecht)
{
    switch (TabelleFuer(Alter, Geschlecht)) {
    case Tabelle::Erwachsene:
        return KategorieErwachsene(BMI, Geschlecht);
    case Tabelle::Maedchen:
        return KategorieMaedchen(BMI, Alter);
    case Tabelle::Jungen:
        return KategorieJungen(BMI, Alter);
    case Tabelle::Keine:
        break;
    }
    return std::nullopt;
}

bool IstKategorie(Kategorie kategorie)
{
    return kategorie >= 1 && kategorie <= 9;
}

platform::Farbe KategorieFarbe(Kategorie kategorie)
{
    return IstKategorie(kategorie) ? Kategorien[std::size_t(kategorie - 1)].farbe
                                   : platform::KeineFarbe;
}

std::optional<Kategoriename> KategorieName(Kategorie kategorie)
{
    if (!IstKategorie(kategorie))
        return std::nullopt;
    return Kategorien[std::size_t(kategorie - 1)].name;
}

float BMI_Berechnen(double Gewicht, float Groesse)
{
    const float quadrat = Groesse * Groesse;
    return float(Gewicht / double(quadrat));
}

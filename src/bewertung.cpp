#include "bewertung.h"

#include "u_start.h"

#include <array>
#include <span>

namespace {

// Up to this age the children's tables apply, from 7 on.
constexpr qint32 JuengstesKind = 7;
constexpr qint32 AeltestesKind = 18;

// Colour and the text table's entry that names it, for categories 1 to 9.
struct KategorieDaten {
    platform::Farbe farbe;
    QString TTexte::*name;
};

const std::array<KategorieDaten, 9> Kategorien = {{
    {0x0000FF, &TTexte::Txt_Kat1},
    {0x6675FF, &TTexte::Txt_Kat2},
    {0xB4E0C6, &TTexte::Txt_Kat3},
    {0x00FFFF, &TTexte::Txt_Kat4},
    {0x0000FF, &TTexte::Txt_Kat5},
    {0x717175, &TTexte::Txt_Kat6},
    {0x6675FF, &TTexte::Txt_Kat7},
    {0x5050FF, &TTexte::Txt_Kat8},
    {0x0000FF, &TTexte::Txt_Kat9},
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

std::optional<Kategorie> KategorieAusKindertabelle(float BMI, qint32 Alter,
                                                   std::span<const Kindergrenzen> tabelle)
{
    if (Alter < JuengstesKind || Alter > AeltestesKind)
        return std::nullopt;
    return Einordnen(BMI, {tabelle[std::size_t(Alter - JuengstesKind)], KategorienKinder});
}

// The tables Einstufen chooses from: the women's or men's bands, and the girls' and boys' rows
// for an age from 7 to 18 (nothing for any other age).
Kategorie Erwachsene(float BMI, bool weiblich)
{
    return Einordnen(BMI, {weiblich ? GrenzenFrauen : GrenzenMaenner, KategorienErwachsene});
}

std::optional<Kategorie> Maedchen(float BMI, qint32 Alter)
{
    return KategorieAusKindertabelle(BMI, Alter, GrenzenMaedchen);
}

std::optional<Kategorie> Jungen(float BMI, qint32 Alter)
{
    return KategorieAusKindertabelle(BMI, Alter, GrenzenJungen);
}

} // namespace

std::optional<Kategorie> Einstufen(float BMI, qint32 Alter, QChar Geschlecht)
{
    const bool weiblich = Geschlecht == u'w' || Geschlecht == u'f';
    if (!weiblich && Geschlecht != u'm')
        return std::nullopt;
    if (Alter > AeltestesKind)
        return Erwachsene(BMI, weiblich);
    return weiblich ? Maedchen(BMI, Alter) : Jungen(BMI, Alter);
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

QString KategorieText(Kategorie kategorie)
{
    return IstKategorie(kategorie) ? Texte.*Kategorien[std::size_t(kategorie - 1)].name : QString();
}

float BMI_Berechnen(double Gewicht, float Groesse)
{
    const float quadrat = Groesse * Groesse;
    return float(Gewicht / double(quadrat));
}

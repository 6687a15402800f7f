#pragma once

#include "platform/farbe.h"

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <optional>

// Weight categories 1 to 9: 1 to 5 serve the children's tables, adults use
// 1, 6, 2, 3, 4, 7, 8, 9 from low to high BMI.
using Kategorie = int;

// Up to this age the children's tables apply, from 7 on.
inline constexpr qint32 JuengstesKind = 7;
inline constexpr qint32 AeltestesKind = 18;

// The table a person is judged by: adults' by sex from the age of 19, the
// children's by girls and boys up to 18; nothing for an unknown sex letter.
enum class Tabelle { Erwachsene, Maedchen, Jungen, Keine };
Tabelle TabelleFuer(qint32 Alter, QChar Geschlecht);
bool Weiblich(QChar Geschlecht);

// The category the bands give, or nothing where no band applies (an age
// outside 7 to 18 for the children's tables, an unknown sex letter).
std::optional<Kategorie> KategorieErwachsene(float BMI, QChar Geschlecht);
std::optional<Kategorie> KategorieMaedchen(float BMI, qint32 Alter);
std::optional<Kategorie> KategorieJungen(float BMI, qint32 Alter);
// The category of the table that applies.
std::optional<Kategorie> Einstufen(float BMI, qint32 Alter, QChar Geschlecht);

// The text table's entry that names a category; the window reads it in the
// chosen language.
enum class Kategoriename {
    Txt_Kat1,
    Txt_Kat2,
    Txt_Kat3,
    Txt_Kat4,
    Txt_Kat5,
    Txt_Kat6,
    Txt_Kat7,
    Txt_Kat8,
    Txt_Kat9,
};

// Colour and name of a category 1 to 9; none for any other number.
platform::Farbe KategorieFarbe(Kategorie kategorie);
std::optional<Kategoriename> KategorieName(Kategorie kategorie);
bool IstKategorie(Kategorie kategorie);

// Height squared in single precision, the quotient in double, the result
// narrowed to single: the precisions the displayed value depends on.
float BMI_Berechnen(double Gewicht, float Groesse);

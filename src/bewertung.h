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

// The category the bands give, or nothing where no band applies (an age
// outside 7 to 18 for the children's tables, an unknown sex letter).
std::optional<Kategorie> KategorieErwachsene(float BMI, QChar Geschlecht);
std::optional<Kategorie> KategorieMaedchen(float BMI, qint32 Alter);
std::optional<Kategorie> KategorieJungen(float BMI, qint32 Alter);

// Colour and name of a category 1 to 9; the name as the text table holds it now.
platform::Farbe KategorieFarbe(Kategorie kategorie);
QString KategorieText(Kategorie kategorie);
bool IstKategorie(Kategorie kategorie);

// Height squared in single precision, the quotient in double, the result
// narrowed to single: the precisions the displayed value depends on.
float BMI_Berechnen(double Gewicht, float Groesse);

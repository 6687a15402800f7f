#pragma once

#include "platform/farbe.h"

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <optional>

// Weight categories 1 to 9: 1 to 5 serve the children's tables, adults use
// 1, 6, 2, 3, 4, 7, 8, 9 from low to high BMI.
using Kategorie = int;

// The one classification: the adults' bands by sex from the age of 19, the
// girls' and boys' tables from 7 to 18 ("w" and "f" female, "m" male). Nothing
// where no band applies: an age below 7, any other sex letter.
std::optional<Kategorie> Einstufen(float BMI, qint32 Alter, QChar Geschlecht);

// Colour and name of a category 1 to 9, the name in the chosen language from the text table;
// none and empty for any other number.
platform::Farbe KategorieFarbe(Kategorie kategorie);
QString KategorieText(Kategorie kategorie);
bool IstKategorie(Kategorie kategorie);

// Height squared in single precision, the quotient in double, the result
// narrowed to single: the precisions the displayed value depends on.
float BMI_Berechnen(double Gewicht, float Groesse);

// Texts the whole program shares, written once.
#pragma once

#include <QString>

// The caption of the program's message boxes.
inline const QString kMessageCaption = QStringLiteral("Tamrivest");
// The time format of the program's long times: "9:05 PM".
inline const QString kTimeFormat = QStringLiteral("h:mm AP");

// Shown when another counter holds or has just changed the rows a change
// needed: the change was refused whole.
inline constexpr char kConflictText[] = "This record is being changed at another counter. Try again.";

// The film-database site's address when the machine settings name none
// (general/FilmSite): its title search and its box-office rentals page.
inline const QString kDefaultFilmSite = QStringLiteral("https://films.example.org");

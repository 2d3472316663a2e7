#pragma once
// The names of a route's stops in the languages of the LCD's name pane: the fare file's
// name, its reading from the route names file or else from the ruby readings of the route's
// announcement file, the English of the names file or else the reading romanised, and the
// Chinese and Korean of the names file. QtCore only.

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

#include "LcdModel.h"
#include "fare/RouteNames.h"
#include "sound/mdlM_Tape.h"

namespace lcd {

// The reading of name where an announcement text says it with ruby readings: the name is
// found in what the text shows, and its spoken counterpart is taken when it is kana only
// (returned in hiragana). Empty when the text does not read the name.
QString ReadingInText(const QString &text, const QString &name);

// For each name, the first reading the announcement file's entries give it; empty where they
// give none.
std::vector<QString> ReadingsFromAnnouncements(const std::vector<AnnouncementEntry> &entries,
                                               const std::vector<QString> &names);

// The texts of the name pane for stop index i of a route: names holds the route names file's
// entries (in the fare file's order, possibly fewer), readings those of the announcement
// file. A names-file entry counts only where its name is the stop's name. The hiragana is
// left out for a name without kanji.
std::array<QString, kLanguages> PaneTexts(const QString &name, size_t i,
                                          const std::vector<fare::routenames::Entry> &names,
                                          const std::vector<QString> &readings);

} // namespace lcd

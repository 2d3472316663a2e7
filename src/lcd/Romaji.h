#pragma once
// Kana readings written in Latin letters the way Japanese transport signs write them: modified
// Hepburn without macrons (long vowels written once: とうきょう "Tokyo", おおさか "Osaka"),
// ん written "m" before b, m and p (しんばし "Shimbashi", as rail and bus signs print it) and
// "n'" before a vowel or y, and the stop-name endings 丁目 and 前 joined by a hyphen
// ("Honcho 2-chome", "Shiyakusho-mae").

#include <QString>

namespace lcd::romaji {

// The reading (hiragana or katakana, digits and Latin letters kept) in Latin letters, first
// letter capitalised. Empty when the reading holds anything else (a kanji, for instance),
// since a half-romanised name is worse than none.
QString FromKana(const QString &reading);

// The English form of a stop name from its kanji name and its reading: FromKana, with a
// closing 丁目 written "N-chome" (its number in digits, set apart by a space) and a closing
// 前 written "-mae", when the reading ends the way the name does.
// A name holding Latin letters or digits keeps them as written, the kana and kanji around
// them romanised ("JXTG Enerugi-mae" for JXTGエネルギー前, "NHK-mae").
QString StopName(const QString &name, const QString &reading);

// The name romanised around its Latin letters and digits; empty when it has none or the
// reading cannot be lined up with it.
QString KeepLatin(const QString &name, const QString &reading);

} // namespace lcd::romaji

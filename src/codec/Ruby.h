#pragma once
// Readings given in a text itself, in the ruby notation of Japanese e-texts:
// "｜基底《よみ》". The ｜ marks where the base starts; without it the base is the run of
// kanji right before 《. The speech engine speaks the reading in place of the base; a display
// shows the base only; the importer writes stop names with their readings this way.
//
// A 《 that has no base (no ｜ and no kanji right before it) or no closing 》, and a ｜ that
// no reading follows, are no ruby: they stay in the text as written.

#include <QList>
#include <QString>

namespace codec::ruby {

// One run of the text: plain text (reading empty, annotated false) or a base with its
// reading.
struct Span
{
    QString base;
    QString reading;
    bool annotated = false;

    bool operator==(const Span &) const = default;
};

// The text cut into plain runs and annotated bases, in order; the marks are gone.
QList<Span> Parse(const QString &text);

// The text with every annotated base replaced by its reading (an empty reading keeps the
// base).
QString Spoken(const QString &text);

// The text with the marks and readings removed, the bases kept.
QString Shown(const QString &text);

// "｜base《reading》"; the base alone when the reading is empty or the same as the base.
// Marks inside the reading would end it early, so they are left out of it.
QString Annotate(const QString &base, const QString &reading);

} // namespace codec::ruby

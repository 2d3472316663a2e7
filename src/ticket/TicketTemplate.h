#pragma once
// A field's template: its text with placeholders such as {hh} or {000} that take the
// ticket's values. `{{` and `}}` stand for literal braces.

#include <QString>
#include <QStringList>

#include <optional>

#include "TicketPlugin.h"

namespace ticket {

// Returns the expanded text, or nullopt when the template is malformed. With values null
// only the template is checked. A date or time that cannot be read prints as given, so a
// placeholder never shows a wrong number. The text stops at maxChars characters when that
// is not negative, so a long value repeated does not build a long string.
std::optional<QString> expandTemplate(TicketElementKind kind, const QString &tmpl,
                                      const TicketValues *values, const QStringList *companies,
                                      qsizetype maxChars = -1);

// The most characters the template can give whatever the values; -1 when a value of
// unbounded length (the stop name) is in it. The template must be well formed.
qsizetype templateMaxChars(TicketElementKind kind, const QString &tmpl);

} // namespace ticket

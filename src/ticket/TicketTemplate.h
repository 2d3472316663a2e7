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
// placeholder never shows a wrong number.
std::optional<QString> expandTemplate(TicketElementKind kind, const QString &tmpl,
                                      const TicketValues *values, const QStringList *companies);

} // namespace ticket

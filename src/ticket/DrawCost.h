#pragma once
// What drawing a ticket costs. The ticket is drawn on the user-interface thread at every
// stop, so the reader refuses a plug-in whose elements would cost more than MaxDrawCost,
// and the drawing never shows more characters than the reader counted.

#include <QtGlobal>

#include "TicketPlugin.h"

namespace ticket {

// A text is condensed down to this fraction of its width; beyond that it is cut.
inline constexpr int MinCondenseDivisor = 3;

// Characters a text element shows at most: what its template can give, and no more
// full-width characters than fit its box condensed to a third (one per size ÷ 3 pixels).
int glyphAllowance(const TicketElement &e);

// Estimated cost of one element, in units of about a microsecond on a desktop core.
// Glyphs of more than 64 pixels are drawn as outlines, which costs far more.
qint64 elementCost(const TicketElement &e);

} // namespace ticket

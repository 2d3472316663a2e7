#pragma once
// Where a route's fares start on the panel: the ticket taken at the stop where the section
// boards. A route with a ticket per stop numbers its tickets as its stops, so that is the
// section's own number. A long route whose stops share a ticket per fare stage numbers fewer
// tickets than stops; its rows tell which ticket the section's stop issues.

#include <QtGlobal>

#include <span>

#include "DataIo.h"

namespace fare {

// True when the rows read as shared tickets: ticket numbers from 1 on, each the one before or
// the next, at least one shared by two stops, and every row's fares only under the tickets
// taken before it (0 and -1 count as none).
bool SharedTickets(std::span<const StopRecord> stops);

// The first fare cell shown for a section (1..300): the ticket number of the section's stop
// when the route shares tickets, else the section itself.
int FirstFareCell(std::span<const StopRecord> stops, qint16 sectionNo);

} // namespace fare

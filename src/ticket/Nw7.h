#pragma once
// The NW-7 bar code a ticket carries: start character A, the route (and the direction
// digit), the ticket number, stop character A.

#include <QString>

#include <vector>

#include "TicketPlugin.h"

namespace ticket {

// The characters a bar code carries, start and stop characters included; empty when the
// route or the ticket number lies outside what the plug-in accepts.
QString ticketBarcodeData(const TicketPlugin &plugin, qint32 route, qint16 ticketNumber);
// NW-7 element widths, bar first, with the narrow gap between characters included.
std::vector<int> nw7Elements(const QString &data, int narrow, int wide);
// Digits between the start and stop characters, the same for every ticket of a plug-in.
int barcodeDigits(const TicketPlugin &plugin);
// Pixels a bar code of this plug-in takes: each digit 5 narrow + 2 wide, each of the two
// A characters 4 narrow + 3 wide, and a narrow gap between characters.
int barcodeWidth(const TicketPlugin &plugin, int narrow, int wide);

} // namespace ticket

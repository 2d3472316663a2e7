#pragma once
// Drawing a ticket from a plug-in that was read without fault.

#include "TicketPlugin.h"

class QImage;

namespace ticket {

// Draws onto the image from its top left corner; the image keeps what lies outside.
void drawTicket(const TicketPlugin &plugin, QImage &image, const TicketValues &values);

} // namespace ticket

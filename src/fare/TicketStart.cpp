#include "TicketStart.h"

#include <algorithm>

namespace fare {

bool SharedTickets(std::span<const StopRecord> stops)
{
    constexpr int kCells = 72;
    int before = 0;
    bool shared = false;
    for (const StopRecord &s : stops) {
        const int ticket = s.ticketNumber;
        if (ticket < 1 || ticket > kCells || (ticket != before && ticket != before + 1))
            return false;
        // The stop that first issues a ticket has no fare under it yet; a later stop of the
        // same stage has the fare from where that ticket was first taken.
        const bool issues = ticket != before;
        shared = shared || !issues;
        for (int cell = issues ? ticket : ticket + 1; cell <= kCells; ++cell) {
            const qint16 v = s.values[size_t(cell - 1)];
            if (v != 0 && v != -1)
                return false;
        }
        before = ticket;
    }
    return shared;
}

int FirstFareCell(std::span<const StopRecord> stops, qint16 sectionNo)
{
    const int section = std::max<int>(sectionNo, 1);
    if (section <= int(stops.size()) && SharedTickets(stops))
        return stops[size_t(section - 1)].ticketNumber;
    return section;
}

} // namespace fare

#include "DataIo.h"

#include <algorithm>

namespace fare {

void RouteState::SetFareCell(int row, int column, const QString &text)
{
    if (row < 1 || row > DataIo::kTableRows)
        return;
    if (column == 1)
        FareTable[row].name = text;
}

void RouteState::SetFareCell(int row, int column, qint16 value)
{
    if (row < 1 || row > DataIo::kTableRows)
        return;
    StopRecord &r = FareTable[row];
    if (column == 2)
        r.ticketNumber = value;
    else if (column >= 3 && column <= 152)
        r.values[column - 3] = value;
}

void RouteState::ClearFareTable()
{
    for (StopRecord &r : FareTable)
        r = StopRecord{};
}

void RouteState::FillFareTable(const std::vector<StopRecord> &records)
{
    ClearFareTable();
    // Whole rows at once: the same as storing every column through SetFareCell, without
    // 45,000 calls for a full route.
    const size_t n = std::min<size_t>(records.size(), size_t(DataIo::kTableRows));
    std::copy_n(records.begin(), n, FareTable.begin() + 1);
}

} // namespace fare

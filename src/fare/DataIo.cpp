#include "DataIo.h"

namespace DataIo {

std::array<StopRecord, kTableRows + 1> FareTable;
qint16 StopCount = 0;
qint16 CurrentStop = 0;
qint16 SectionNo = 0;
QString RouteText;

void SetFareCell(int row, int column, const QString &text)
{
    if (row < 1 || row > kTableRows)
        return;
    if (column == 1)
        FareTable[row].name = text;
}

void SetFareCell(int row, int column, qint16 value)
{
    if (row < 1 || row > kTableRows)
        return;
    StopRecord &r = FareTable[row];
    if (column == 2)
        r.ticketNumber = value;
    else if (column >= 3 && column <= 152)
        r.values[column - 3] = value;
}

void ClearFareTable()
{
    for (StopRecord &r : FareTable)
        r = StopRecord{};
}

} // namespace DataIo

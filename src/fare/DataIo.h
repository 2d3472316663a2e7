#pragma once
// Fare data and route operation: the fare data file, the 301-row fare table of the current
// route and the shared route state, plus route setting, stepping and the display update
// that the control panel's handlers call.

#include <QString>
#include <QtGlobal>

#include <array>

struct StopRecord
{
    QString name;
    qint16 ticketNumber = 0;
    std::array<qint16, 150> values{}; // data values 1..150 at index 0..149

    bool operator==(const StopRecord &) const = default;
};

namespace DataIo {

constexpr int kTableRows = 301;

// Rows 1..301; index 0 is unused.
extern std::array<StopRecord, kTableRows + 1> FareTable;
extern qint16 StopCount;
extern qint16 CurrentStop; // 0-based
extern qint16 SectionNo;   // 1..300 after the first route setting
extern QString RouteText;  // as entered, leading zeros kept

// Column 1 the name, 2 the ticket number, 3..152 data values 1..150.
void SetFareCell(int row, int column, const QString &text);
void SetFareCell(int row, int column, qint16 value);
void ClearFareTable();

} // namespace DataIo

#pragma once
// Fare data and route operation: the fare data file, the 301-row fare table of the current
// route and the route state, plus route setting, stepping and the display update that the
// control panel's handlers call. The route state is one object, owned by the session
// (core::Session) and reached through ConsoleHost::Route(); its members keep the system's own
// names.

#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

struct StopRecord
{
    QString name;
    qint16 ticketNumber = 0;
    std::array<qint16, 150> values{}; // data values 1..150 at index 0..149

    bool operator==(const StopRecord &) const = default;
};

namespace DataIo {

constexpr int kTableRows = 301;

} // namespace DataIo

namespace fare {

// Where the keypad's digits go.
enum class KeypadTarget { Route, Section };

struct RouteState
{
    // Rows 1..301; index 0 is unused.
    std::array<StopRecord, DataIo::kTableRows + 1> FareTable{};
    qint16 StopCount = 0;
    qint16 CurrentStop = 0; // 0-based
    qint16 SectionNo = 0;   // 1..300 after the first route setting
    QString RouteText;      // as entered, leading zeros kept

    // The route setting's: the keypad's target (not kept between runs), the entry frame in
    // front (0 the keypad, 1 the digit lists), the date text taken at the route setting for
    // the ticket, the announcement folder of the route last set whole, and how long the lamp
    // test holds every cell at 8.
    KeypadTarget KeypadField = KeypadTarget::Section;
    qint16 EntryFrame = 0;
    QString RouteSetDate;
    QString RouteAnnouncementFolder;
    int LampTestMs = 3000;

    // "表示消去": held from the clear until the restore.
    bool DisplayCleared = false;

    // Column 1 the name, 2 the ticket number, 3..152 data values 1..150.
    void SetFareCell(int row, int column, const QString &text);
    void SetFareCell(int row, int column, qint16 value);
    void ClearFareTable();
    // Clears the table and stores the records in rows 1..n (at most the table's rows).
    void FillFareTable(const std::vector<StopRecord> &records);
};

} // namespace fare

#pragma once
// Route operation: the fare data file and table, route setting, stepping, DispData and the
// display clear. It needs QtCore alone. It shows stops on a FareDisplay and reaches the rest
// of the system through ConsoleHost, which the control panel implements: the options, the
// late-night switch, the ticket preview, the console's groups of controls, its sounds and the
// announcement tape. What goes wrong comes back as a value; the console shows the message.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "DataIo.h"
#include "FareDisplay.h"
#include "settings/OptionState.h"

namespace fare {

enum class ConsoleControl {
    EntryFrames, // both entry frames with their keypad, lists and reset buttons
    Stepping,    // "データ戻し" and "データ送り"
    DisplayClear,
    ScrollFrame, // scroll bars, their read-outs and "深夜料金"
};

// What the ticket preview prints for one stop; the console draws it with the plug-in that
// the options name.
struct TicketPrint
{
    QString stopName;
    QString dateText;
    QString timeText;
    qint32 routeNumber = 0;
    qint16 ticketNumber = 0;
    qint16 stopIndex = 0; // the fare-table row, 1-based
};

class ConsoleHost
{
public:
    virtual ~ConsoleHost() = default;

    // The route set and where it stands.
    virtual RouteState &Route() = 0;
    // What the route operation shows its stops on: the panel, or every display at once.
    virtual FareDisplay &Display() = 0;
    // Read at the moment of use, never kept.
    virtual const settings::OptionState &Options() const = 0;
    virtual bool LateNight() const = 0;
    virtual void ClearTicketPreview() = 0;
    virtual void DrawTicketPreview(const TicketPrint &ticket) = 0;
    virtual void SetControlEnabled(ConsoleControl control, bool on) = 0;
    // The console's key, route-set and stepping sounds, played in one of the sound slots.
    virtual void PlaySound(const QString &file, const QString &slot, qint16 wait, qint16 pause) = 0;
    // The route's announcement file, read into the tape; folder as the options give it.
    virtual void LoadAnnouncements(const QString &folder, const QString &routeFileName) = 0;
    // The tape frame: usable when speech works and the route has announcements.
    virtual bool TapeUsable() const = 0;
    virtual void SetTapeFrameEnabled(bool on) = 0;
    // What the ticket and the route setting's date read.
    virtual QDateTime Now() const { return QDateTime::currentDateTime(); }
};

} // namespace fare

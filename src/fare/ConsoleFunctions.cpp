/*
 * Clears and restores the fare display, passes scroll values on and builds the version text. A
 * clear blanks the display and disables the entry, stepping, tape and scroll controls. A restore
 * needs no saved picture: the route state still holds table and position, so DispData sends the
 * current stop again.
 */
#include "ConsoleFunctions.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "ConsoleHost.h"
#include "DataIo.h"
#include "DispData.h"
#include "codec/FileNames.h"

namespace fare {

QString CurrentStopName(const RouteState &r)
{
    // CurrentStop counts from 0 and table row 0 is unused, so position 0 reads row 1.
    return r.FareTable[size_t(r.CurrentStop + 1)].name;
}

void DisplayClear(ConsoleHost &view, bool checked)
{
    FareDisplay &display = view.Display();
    RouteState &r = view.Route();
    // Stored before anything else because DispData returns early while this is set; the restore's
    // closing DispData call would otherwise show nothing.
    r.DisplayCleared = checked;
    if (checked) {
        display.ClearAll();
        display.RouteCleared();
        view.SetControlEnabled(ConsoleControl::EntryFrames, false);
        view.SetControlEnabled(ConsoleControl::Stepping, false);
        view.SetTapeFrameEnabled(false);
        view.SetControlEnabled(ConsoleControl::ScrollFrame, false);
        return;
    }
    view.SetControlEnabled(ConsoleControl::EntryFrames, true);
    view.SetControlEnabled(ConsoleControl::Stepping, true);
    view.SetControlEnabled(ConsoleControl::ScrollFrame, true);
    display.ResumeAfterClear();
    // The tape buttons inside keep their own states; a route without announcements keeps
    // the tape out of reach.
    view.SetTapeFrameEnabled(view.TapeUsable());
    DispData(view, qint16(r.CurrentStop + 1));
}

void ApplyScrollSettings(ConsoleHost &view, qint16 speed, qint32 startWait)
{
    view.Display().SetStopNameScroll(speed, startWait);
}

QString VersionText(int year)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString exe = codec::ExeBaseName();
    return QStringLiteral("型番：") + exe + crlf +
           QStringLiteral("バージョン：%1.%2.%3")
               .arg(PERUMO_VERSION_MAJOR)
               .arg(PERUMO_VERSION_MINOR)
               .arg(PERUMO_VERSION_PATCH) +
           crlf + crlf + QStringLiteral("路線バス運賃表示器シミュレーター ペルモ") + crlf +
           QStringLiteral("Copyright (C) ペルモ開発チーム ") + QString::number(year) + crlf;
}

} // namespace fare

#pragma once
// The console's other functions: display clear and restore, the stop-name scroll settings and
// the version text.

#include <QString>
#include <QtGlobal>

namespace fare {

class ConsoleHost;
struct RouteState;

// "表示消去" checked (clear) or unchecked (restore).
void DisplayClear(ConsoleHost &view, bool checked);
// The two scroll bars' values, given to the stop-name display on every change of either.
void ApplyScrollSettings(ConsoleHost &view, qint16 speed, qint32 startWait);
// The name of the stop shown, which the options dialog's close sends again.
QString CurrentStopName(const RouteState &route);
// "ﾊﾞｰｼﾞｮﾝ"
QString VersionText(int year);

} // namespace fare

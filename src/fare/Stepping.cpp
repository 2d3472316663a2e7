#include "Stepping.h"

#include "ConsoleHost.h"
#include "DataIo.h"
#include "DispData.h"

namespace {

// The stepping sound of stop n; empty when the chosen data value names none.
QString StepSound(const RouteState &r, const OptionState &o, qint16 n)
{
    if (!o.StepSoundByColumn)
        return o.StepSoundFile;
    if (o.StepSoundColumn < 1 || o.StepSoundColumn > 150)
        return {};
    const qint16 v = r.FareTable[n].values[size_t(o.StepSoundColumn - 1)];
    if (v >= 1 && v <= 3)
        return o.StepSoundFiles[size_t(v - 1)];
    return {};
}

} // namespace

void StepData(ConsoleHost &view, int k)
{
    RouteState &r = view.Route();
    if (k == 0) {
        if (r.CurrentStop == 0)
            return;
        --r.CurrentStop;
    } else {
        // Also the case before any route is loaded (reachable from the tape buttons).
        if (r.CurrentStop + 1 >= r.StopCount)
            return;
        ++r.CurrentStop;
    }
    const qint16 n = qint16(r.CurrentStop + 1);
    const OptionState &o = view.Options();
    const QString sound = StepSound(r, o, n);
    if (!sound.isEmpty())
        view.PlaySound(sound, QStringLiteral("S2"), o.StepSoundSync ? -1 : 0, 0);
    DispData(view, n);
}

#include "Stepping.h"

#include "ConsoleHost.h"
#include "DataIo.h"
#include "DispData.h"

namespace fare {

namespace {

// The stepping sound of stop n; empty when the chosen data value names none.
QString StepSound(const RouteState &r, const settings::OptionState &o, qint16 n)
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

std::optional<StepPlan> BeginStep(ConsoleHost &view, int k)
{
    RouteState &r = view.Route();
    if (k == 0) {
        if (r.CurrentStop == 0)
            return std::nullopt;
        --r.CurrentStop;
    } else {
        // Also the case before any route is loaded (reachable from the tape buttons).
        if (r.CurrentStop + 1 >= r.StopCount)
            return std::nullopt;
        ++r.CurrentStop;
    }
    StepPlan plan;
    plan.row = qint16(r.CurrentStop + 1);
    const settings::OptionState &o = view.Options();
    plan.sound = StepSound(r, o, plan.row);
    plan.sync = o.StepSoundSync;
    return plan;
}

void StepData(ConsoleHost &view, int k)
{
    const std::optional<StepPlan> plan = BeginStep(view, k);
    if (!plan)
        return;
    if (!plan->sound.isEmpty())
        view.PlaySound(plan->sound, QStringLiteral("S2"), plan->sync ? -1 : 0, 0);
    DispData(view, plan->row);
}

} // namespace fare

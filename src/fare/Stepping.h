#pragma once
// One step back (k 0, "データ戻し") or forward (k 1, "データ送り") along the route, with the
// stepping sound, then the new stop shown. Nothing happens at either end.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace fare {

class ConsoleHost;

void StepData(ConsoleHost &view, int k);

// A step's first half, for a caller that keeps the sound's time itself: the position moved
// and the sound chosen. Empty when nothing happens (at either end). The caller plays the
// sound and then shows row (DispData).
struct StepPlan
{
    qint16 row = 0;
    QString sound;     // empty: none
    bool sync = false; // the fares change only after the sound has ended
};
std::optional<StepPlan> BeginStep(ConsoleHost &view, int k);

} // namespace fare

#pragma once
// One step back (k 0, "データ戻し") or forward (k 1, "データ送り") along the route, with the
// stepping sound, then the new stop shown. Nothing happens at either end.

class ConsoleHost;

void StepData(ConsoleHost &view, int k);

#pragma once
// The console's other functions: display clear and restore, the stop-name scroll settings,
// the options dialog, the version box and the four tape buttons.

#include <QString>
#include <QtGlobal>

class ConsoleView;

// "表示消去" checked (clear) or unchecked (restore).
void DisplayClear(ConsoleView &view, bool checked);
// The two scroll bars' values, given to the stop-name display on every change of either.
void ApplyScrollSettings(ConsoleView &view, qint16 speed, qint32 startWait);
// "設定...": the options dialog, modal over both windows, then the stop name sent again.
void ShowOptionsDialog(ConsoleView &view);
// "ﾊﾞｰｼﾞｮﾝ"
QString VersionText(int year);
void ShowVersionBox(ConsoleView &view);

// "送り", "戻し", "■", "調整"
void TapeNext(ConsoleView &view);
void TapeBack(ConsoleView &view);
void TapeStop(ConsoleView &view);
void TapeSet(ConsoleView &view);

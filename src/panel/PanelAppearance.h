#pragma once
// How the panel looks, as one value: the ticket-number labels, the colours of the fare cells,
// the clock and the stop-name display, and the stop name's font. The options dialog's "OK"
// and the start-up apply the whole of it; the settings load applies the colours first, before
// the options are given to the dialog.

#include <QtGlobal>

#include "codec/Colorref.h"

class Form1;

namespace panel {

struct PanelAppearance
{
    bool ticketNumbersShown = false;
    qint16 ticketNumberStyle = 0; // numbering style 0..11, -1 none
    bool padSingleDigit = false;
    Colorref ticketNumberColor = 0; // of the backlight mode selected
    Colorref digitBackColor = 0x808080;
    Colorref digitUnlitColor = 0x969696;
    Colorref digitLitColor = 0x72D2F8;
    Colorref stopNameBackColor = 0x808080;
    Colorref stopNameForeColor = 0x00FFFF;
    qint16 stopNameFontMode = -1;
    bool stopNameBold = false;
    bool stopNameBitmapFace = false;
};

enum class AppearanceParts {
    All,
    Colors, // the cells', the clock's and the stop name's colours alone
};

void ApplyAppearance(Form1 &panel, const PanelAppearance &appearance,
                     AppearanceParts parts = AppearanceParts::All);

} // namespace panel

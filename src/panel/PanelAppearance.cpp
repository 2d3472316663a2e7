#include "PanelAppearance.h"

#include <QLabel>

#include "Form1.h"

PanelAppearance AppearanceOf(const OptionState &o, int backlightMode)
{
    PanelAppearance a;
    a.ticketNumbersShown = o.AutoTicketNumbers;
    a.ticketNumberStyle = o.TicketNumberStyle;
    a.padSingleDigit = o.PadSingleDigit;
    a.ticketNumberColor =
        backlightMode >= 0 && backlightMode <= 2 ? o.TicketNumberColors[size_t(backlightMode)] : 0;
    a.digitBackColor = o.DigitBackColor;
    a.digitUnlitColor = o.DigitUnlitColor;
    a.digitLitColor = o.DigitLitColor;
    a.stopNameBackColor = o.StopNameBackColor;
    a.stopNameForeColor = o.StopNameForeColor;
    a.stopNameFontMode = o.StopNameFontMode;
    a.stopNameBold = o.StopNameBold;
    a.stopNameBitmapFace = o.StopNameBitmapFace;
    return a;
}

void ApplyAppearance(Form1 &panel, const PanelAppearance &a, AppearanceParts parts)
{
    const bool all = parts == AppearanceParts::All;
    if (all) {
        for (int n = 1; n <= 72; ++n)
            panel.lblSeiriNum[n]->setVisible(a.ticketNumbersShown);
        panel.SeirikenNumSet(a.ticketNumberStyle, a.padSingleDigit ? 1 : 0);
        panel.setTicketNumberColor(ToQColor(a.ticketNumberColor));
    }

    const auto paint = [&a](M_Degit *cell) {
        cell->setBackColor(a.digitBackColor);
        cell->setBaseForeColor(a.digitUnlitColor);
        cell->setDegitForeColor(a.digitLitColor);
    };
    for (int n = 1; n <= 72; ++n)
        paint(panel.Degit[n]);
    for (M_Degit *clock : panel.TimeDegit)
        paint(clock);

    ChimeiCtl_A *name = panel.ChimeiCtl;
    name->setBackColor(a.stopNameBackColor);
    name->setForeColor(a.stopNameForeColor);
    if (all) {
        name->setFontMode(a.stopNameFontMode);
        name->setFontBold(a.stopNameBold);
        name->setBitmapFace(a.stopNameBitmapFace);
    }
}

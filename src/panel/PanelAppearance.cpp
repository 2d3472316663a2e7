/*
 * Pushes one appearance value into the panel's ticket-number labels, fare cells, clock cells and
 * stop-name display. Colours are applied in either mode, while the labels and the stop-name font
 * change only when all parts are asked for.
 */
#include "PanelAppearance.h"

#include <QLabel>

#include "Form1.h"

namespace panel {

void ApplyAppearance(Form1 &panel, const PanelAppearance &a, AppearanceParts parts)
{
    const bool all = parts == AppearanceParts::All;
    if (all) {
        for (int n = 1; n <= 72; ++n)
            panel.lblSeiriNum[n]->setVisible(a.ticketNumbersShown);
        panel.SeirikenNumSet(a.ticketNumberStyle, a.padSingleDigit ? 1 : 0);
        panel.setTicketNumberColor(ToQColor(a.ticketNumberColor));
    }

    // Three writes per cell still cost one drawing, because a cell puts off rendering until its
    // picture is needed.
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

} // namespace panel

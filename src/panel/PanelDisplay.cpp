/*
 * Forwards what the route operation wants shown to the panel's widgets and keeps no state beyond
 * the panel reference. A clear stops the clock, and the resume call is what starts it again.
 */
#include "PanelDisplay.h"

#include <QTimer>

#include "Form1.h"

namespace panel {

namespace {

// Cells count from 1, so 0 and kCells + 1 are both refused.
bool IsCell(int cell)
{
    return cell >= 1 && cell <= fare::FareDisplay::kCells;
}

} // namespace

void PanelDisplay::SetFareCell(int cell, qint16 fare)
{
    if (IsCell(cell))
        m_panel.Degit[cell]->setValue(QVariant::fromValue<qint16>(fare));
}

void PanelDisplay::SetInfoCell(int cell, const QVariant &value)
{
    // Cells outside the panel are choices not made.
    if (IsCell(cell))
        m_panel.Degit[cell]->setValue(value);
}

void PanelDisplay::LampTest()
{
    for (int i = 1; i <= kCells; ++i)
        m_panel.Degit[i]->ResetDegit(true);
}

void PanelDisplay::SetStopName(const QString &name)
{
    m_panel.ChimeiCtl->SetChimei(name);
}

void PanelDisplay::SetStopNameScroll(qint16 speed, qint32 startWait)
{
    m_panel.ChimeiCtl->setSpeed(speed);
    m_panel.ChimeiCtl->setScrollStartWait(startWait);
}

void PanelDisplay::ClearAll()
{
    m_panel.ChimeiCtl->SetChimei(QString());
    for (int i = 1; i <= kCells; ++i)
        m_panel.Degit[i]->ResetDegit(false);
    // Stopped before the blanking, so that a running clock cannot write over the blanks.
    m_panel.stopClock();
    for (M_Degit *clock : m_panel.TimeDegit)
        clock->setValue(QVariant(QStringLiteral("")));
}

void PanelDisplay::ResumeAfterClear()
{
    // isHidden() is true only for a cell hidden itself, not for one whose window is merely not
    // showing.
    if (!m_panel.TimeDegit[0]->isHidden())
        m_panel.startClock();
}

} // namespace panel

#pragma once
// The LED panel as the route operation's display: fare and information cells go to the
// panel's digit elements, the stop name to its dot-matrix display, the display clear also
// stops and blanks the two-cell clock.

#include "fare/FareDisplay.h"

class Form1;

namespace panel {

class PanelDisplay final : public fare::FareDisplay
{
public:
    explicit PanelDisplay(Form1 &panel)
        : m_panel(panel)
    {}

    void SetFareCell(int cell, qint16 fare) override;
    void SetInfoCell(int cell, const QVariant &value) override;
    void LampTest() override;
    void SetStopName(const QString &name) override;
    void SetStopNameScroll(qint16 speed, qint32 startWait) override;
    void ClearAll() override;
    void ResumeAfterClear() override;

private:
    Form1 &m_panel;
};

} // namespace panel

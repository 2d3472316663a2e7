// The console's backlight buttons: each mode's options are looked up here and handed to the
// panel's switch.

#include <QRadioButton>

#include "frmCtl.h"
#include "panel/Backlight.h"
#include "panel/Form1.h"

void frmCtl::setupBacklight()
{
    for (int mode = 0; mode < 3; ++mode) {
        connect(Option4[mode], &QRadioButton::toggled, this, [this, mode](bool checked) {
            if (checked)
                Option4_Click(mode);
        });
    }
    // The panel holds the console disabled while a cell's settings dialog is open.
    m_panel->setConsoleWindow(this);
}

void frmCtl::Option4_Click(int mode)
{
    // The buttons and the options dialog only ever pass 0..2.
    if (mode < 0 || mode > 2)
        return;
    const OptionState &o = m_options->Options();
    BacklightSetting setting;
    setting.mode = mode;
    setting.labelColor = o.TicketNumberColors[mode];
    setting.userPanel = o.PanelImagesIndividual && o.UserPanelSelected[mode];
    setting.userPanelFile = o.UserPanelFiles[mode];
    SwitchBacklight(*m_panel, setting, this);
}

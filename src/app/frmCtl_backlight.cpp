// The console's backlight buttons: each hands its mode to the session, which looks up the
// mode's options; the panel follows the session.

#include <QRadioButton>

#include "frmCtl.h"

void frmCtl::setupBacklight()
{
    for (int mode = 0; mode < 3; ++mode) {
        connect(Option4[mode], &QRadioButton::toggled, this, [this, mode](bool checked) {
            if (checked)
                Option4_Click(mode);
        });
    }
}

void frmCtl::Option4_Click(int mode)
{
    m_session.setBacklight(mode);
}

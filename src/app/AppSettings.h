#pragma once
// Copies between the settings record and the program: the options store, the session's
// state (entry frame, scroll, late-night switch), the console's position and preview area,
// the panel's position and its 72 cells.

#include <QPoint>
#include <QSize>

#include "settings/mdlIniIo.h"

class Form1;
class frmCtl;

namespace settings {
class OptionsStore;
}

namespace core {
class Session;
}

class AppSettings : public settings::SettingsHost
{
public:
    AppSettings(Form1 *panel, frmCtl *ctl, settings::OptionsStore &store, core::Session &session);

    void GetOptionInfo(settings::SettingsRecord &r) override;
    void SetOptionInfo(const settings::SettingsRecord &r) override;
    void GetCtrlDataInfo(settings::SettingsRecord &r) override;
    QString SetCtrlDataInfo(const settings::SettingsRecord &r) override;
    void GetFormInfo(settings::SettingsRecord &r) override;
    void SetFormInfo(const settings::SettingsRecord &r) override;
    void GetCellSettings(settings::SettingsRecord &r) override;
    void ApplyLoadedDisplay(const settings::SettingsRecord &r) override;
    void SetProp() override;
    QWidget *MessageOwner() override;

private:
    Form1 *m_panel;
    frmCtl *m_ctl;
    settings::OptionsStore &m_store;
    core::Session &m_session;
};

// A stored top-left position (pixels) for a window of the given size, moved onto the nearest
// screen when the window would lie entirely off every screen.
QPoint KeepOnScreen(QPoint topLeft, QSize size);

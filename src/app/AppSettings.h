#pragma once
// Copies between the settings record and the three windows: the console's state and
// position, the panel's position and its 72 cells, and the options dialog's controls.

#include <QPoint>
#include <QSize>

#include "settings/mdlIniIo.h"

class Form1;
class frmCtl;
class frmOption;

class AppSettings : public SettingsHost
{
public:
    AppSettings(Form1 *panel, frmCtl *ctl, frmOption *options);

    void GetOptionInfo(SettingsRecord &r) override;
    void SetOptionInfo(const SettingsRecord &r) override;
    void GetCtrlDataInfo(SettingsRecord &r) override;
    QString SetCtrlDataInfo(const SettingsRecord &r) override;
    void GetFormInfo(SettingsRecord &r) override;
    void SetFormInfo(const SettingsRecord &r) override;
    void GetCellSettings(SettingsRecord &r) override;
    void ApplyLoadedDisplay(const SettingsRecord &r) override;
    void SetProp() override;
    QWidget *MessageOwner() override;

private:
    Form1 *m_panel;
    frmCtl *m_ctl;
    frmOption *m_options;
};

// A stored top-left position (pixels) for a window of the given size, moved onto the nearest
// screen when the window would lie entirely off every screen.
QPoint KeepOnScreen(QPoint topLeft, QSize size);

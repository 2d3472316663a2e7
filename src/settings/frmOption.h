#pragma once
// The options dialog "オプション": six pages whose controls edit the one OptionState in place.

#include <QDialog>

#include "OptionState.h"

class Form1;

// What SetProp needs of the control panel: the backlight mode selected there and its switch.
class BacklightHost
{
public:
    virtual ~BacklightHost() = default;
    // 0 OFF, 1 ON1, 2 ON2, -1 none selected.
    virtual int SelectedBacklightMode() const = 0;
    virtual void Option4_Click(int mode) = 0;
};

class frmOption : public QDialog
{
    Q_OBJECT
public:
    explicit frmOption(Form1 *panel, QWidget *parent = nullptr);

    const OptionState &Options() const { return m_options; }
    void setBacklightHost(BacklightHost *host) { m_backlightHost = host; }

    void SetProp();

private:
    Form1 *m_panel;
    BacklightHost *m_backlightHost = nullptr;
    OptionState m_options;
};

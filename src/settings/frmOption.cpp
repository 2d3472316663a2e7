#include "frmOption.h"

#include "panel/Form1.h"

// Placeholder dialog: holds the option state. The pages are built with the options dialog.

frmOption::frmOption(Form1 *panel, QWidget *parent) : QDialog(parent), m_panel(panel)
{
    setWindowTitle(QStringLiteral("オプション"));
}

void frmOption::SetProp() {}

#include "frmOption.h"

// Placeholders until the ticket plug-ins are built: no plug-in loads and the buttons do
// nothing.

int frmOption::SetPlgin(const QString &)
{
    return 0;
}

void frmOption::onChoosePlugin() {}

void frmOption::onClearPlugin() {}

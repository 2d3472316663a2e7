#include "reslib.h"

namespace reslib {

// Placeholders until the dialogs are built: every dialog reports a cancel.
int Call_dlg110(QWidget *, int, const QByteArray &)
{
    return 0;
}

int Call_dlg111(QWidget *, SystemTime *)
{
    return 0;
}

QByteArray Kz3FileDlg(QWidget *, int, const QByteArray &, const QByteArray &, const QByteArray &)
{
    return {};
}

QByteArray Kz3FolderDlg(QWidget *, const QByteArray &)
{
    return {};
}

int Kz3ChooseColor(QWidget *, quint32 *, CustomColorTable *)
{
    return 0;
}

} // namespace reslib

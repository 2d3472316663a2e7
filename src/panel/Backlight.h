#pragma once
// The backlight switch of the panel: the picture that forms the panel's face and the colour
// of the ticket-number labels for one mode. The console resolves the options of the mode
// and hands them over, so the panel needs nothing of the settings.

#include <QImage>
#include <QString>

#include "M_Degit.h"

class Form1;
class QWidget;

namespace panel {

// True when path names an existing file with normal attributes: no folder, no hidden entry.
bool FileExists(const QString &path);

// A picture file read for the panel, or the error code the backlight switch reports for it:
// 53 file not found, 75 access denied, 76 path not found, 481 content not a picture that can
// be loaded, 57 a read error of the device, 7 out of memory.
struct PanelPictureLoad
{
    QImage picture;
    int errorCode = 0;
};
PanelPictureLoad LoadPanelPicture(const QString &path);

// The text of the backlight switch's error box for an error code.
QString BacklightErrorText(int code);

// What one backlight mode asks of the panel.
struct BacklightSetting
{
    int mode = 0;            // 0 OFF, 1 ON1, 2 ON2: the built-in picture slot
    Colorref labelColor = 0; // text colour of the ticket-number labels
    bool userPanel = false;  // show the mode's own picture file instead of the slot
    QString userPanelFile;
};

// Switches the panel to a backlight mode. A missing or empty user panel file leaves the
// picture as it is; a file that cannot be loaded shows the error box (owned by
// messageOwner) and leaves the picture too. Labels 1..72 take the colour in every case.
// Returns the error code shown, 0 when none.
int SwitchBacklight(Form1 &panel, const BacklightSetting &setting, QWidget *messageOwner);

} // namespace panel

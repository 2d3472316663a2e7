#pragma once
// Settings: the option state, the options dialog that edits it and the settings file that
// keeps it between runs. The options dialog owns the one OptionState; every edit on a page
// lands in it at once, and the rest of the system reads it at the moment of use through a
// const reference, never keeping a copy. Writes from outside the dialog (start-up defaults,
// the settings file) go through the dialog so its controls stay in step.

#include <QString>
#include <QtGlobal>

#include <array>

#include "codec/Colorref.h"

namespace settings {

struct OptionState
{
    // Page 1: data folders
    QString FareDataFolder;
    QString AnnouncementFolder;

    // Page 2: panel and ticket-number labels
    bool AutoTicketNumbers = false;
    // By backlight mode OFF, ON1, ON2; the start-up defaults make these 0x8000/0xC000/0xC000.
    std::array<Colorref, 3> TicketNumberColors{0x008000, 0x00C000, 0xC0FFC0};
    qint16 TicketNumberStyle = 0; // list index 0..11, -1 none
    bool PadSingleDigit = false;
    bool PanelImagesIndividual = false;
    std::array<bool, 3> UserPanelSelected{false, false, false};
    std::array<QString, 3> UserPanelFiles;

    // Page 3: digit cells and information digits
    Colorref DigitBackColor = 0x808080;
    Colorref DigitUnlitColor = 0x969696;
    Colorref DigitLitColor = 0x72D2F8;
    // Cells are 1..72 and columns 1..150; 0 means the list has no selection.
    bool InfoStopOrderOn = false;
    qint16 InfoStopOrderCell = 1;
    bool InfoCountFromZero = false;
    bool InfoTicketNumberOn = false;
    qint16 InfoTicketNumberCell = 1;
    bool InfoRouteNumberOn = false;
    qint16 InfoRouteNumberCell = 1;
    bool InfoColumnOn = false;
    qint16 InfoColumnCell = 1;
    qint16 InfoColumnIndex = 1;

    // Page 4: stop-name display
    Colorref StopNameBackColor = 0x808080;
    Colorref StopNameForeColor = 0x00FFFF;
    qint16 StopNameFontMode = -1; // -1 nothing chosen, else 0..4
    bool StopNameBold = false;
    // The 16-dot bitmap faces for the stop name. The settings file has no field for it: the
    // display styles' INI file keeps it.
    bool StopNameBitmapFace = false;

    // Page 5: sounds (an empty name means no sound)
    QString RouteSetSound;
    QString ResetSound;
    bool StepSoundSync = false;
    bool StepSoundByColumn = false;
    QString StepSoundFile;
    qint16 StepSoundColumn = 1;
    std::array<QString, 3> StepSoundFiles;
    bool PreAnnounceSoundSync = true;
    bool PreAnnounceByFlag = false;
    QString PreAnnounceSoundFile;
    std::array<QString, 3> PreAnnounceSoundFiles;

    // Page 6: ticket preview
    bool UseTicketPreview = false;
    QString TicketPluginFile;
    qint16 TicketDateMode = 0; // 0 system date at each drawing, 1 held from route setting, 2 fixed
    QString TicketFixedDate;   // yyyy/mm/dd, the day the dialog was created

    // Kept beside the options: the colour dialog's custom colours.
    std::array<Colorref, 17> CustomColors{};

    bool operator==(const OptionState &) const = default;
};

} // namespace settings

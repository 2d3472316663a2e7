#pragma once
// What the route operation needs of the control panel: the panel window, the options, the
// late-night switch, the company choice and the ticket preview of the console, and the
// enabling of its groups of controls. The console implements it and stays a thin layer of
// wiring; route setting, stepping, DispData and the other console functions work on it.

#include <QString>

#include "FareDisplay.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"

class Form1;
class QImage;
class QWidget;

enum class ConsoleControl {
    EntryFrames, // both entry frames with their keypad, lists and reset buttons
    Stepping,    // "データ戻し" and "データ送り"
    DisplayClear,
    ScrollFrame, // scroll bars, their read-outs and "深夜料金"
};

class ConsoleView : public TapeView
{
public:
    virtual Form1 *Panel() = 0;
    // What the route operation shows its stops on: the panel, or every display at once.
    virtual FareDisplay &Display() = 0;
    virtual frmOption *OptionsDialog() = 0;
    // Owner of the console's messages and dialogs.
    virtual QWidget *ConsoleWindow() = 0;
    virtual bool LateNight() const = 0;
    // Selected company of the ticket preview, -1 when none.
    virtual int CompanyIndex() const = 0;
    // The ticket preview's persistent picture, which the ticket plug-in draws on.
    virtual QImage *TicketPreviewImage() = 0;
    virtual void ClearTicketPreview() = 0;
    virtual void RepaintTicketPreview() = 0;
    virtual void SetControlEnabled(ConsoleControl control, bool on) = 0;

    // Read at the moment of use, never kept.
    const OptionState &Options() { return OptionsDialog()->Options(); }
};

namespace Console {

// The player of the console's key, route-set and stepping sounds: mdlSndAPI::PlaySlotSound.
extern mdlM_Tape::SoundPlayer PlaySound;

} // namespace Console

#pragma once
// Every option field, declared once: the state member, the dialog's control and the settings
// record's field. The copies between them (state to record, record to state, state to the
// controls, controls to state, and the wiring of each control's change) are visitors over
// this one table. Each binding is an accessor `[](auto &x) -> auto & { return x.member; }`,
// called with an OptionState, a SettingsRecord or the dialog; an accessor a visitor does not
// call is never compiled for it, so the record's visitors need no widget.
//
// Kinds, and what each visitor member receives besides the three accessors:
//   text    QLineEdit, kept to a line edit's length when read from the record
//   label   a label's text (NotifyLabel), taken from the record as it stands
//   check   QCheckBox, 0/1 in the record
//   color   ColorButton, the colour as a 32-bit number
//   list    QComboBox position 0-based, -1 for none; count: the list's entries
//   cell    QComboBox position for a 1-based cell or column; count: the list's entries
//   choice  a bool on two option buttons: (state, first button, its field, firstMeans, second
//           button, its field), the first being the earlier in the file; firstMeans: what
//           the first button stands for
//   mode    one of `count` option buttons of a number 0..count-1; index: this button's

#include "OptionState.h"
#include "SettingsFile.h"

namespace settings {

#define PERUMO_FIELD(member)                                                                       \
    [](auto &x) -> auto &                                                                          \
    {                                                                                              \
        return x.member;                                                                           \
    }

template<class Visitor> void VisitOptionFields(Visitor &v)
{
#define F PERUMO_FIELD
    // Page 1: data folders
    v.text(F(FareDataFolder), F(Text2[0]), F(Text2_0));
    v.text(F(AnnouncementFolder), F(Text2[1]), F(Text2_1));

    // Page 2: panel and ticket-number labels
    v.check(F(AutoTicketNumbers), F(Check1), F(Check1));
    v.color(F(TicketNumberColors[0]), F(Command5[0]), F(Command5[0]));
    v.color(F(TicketNumberColors[1]), F(Command5[1]), F(Command5[1]));
    v.color(F(TicketNumberColors[2]), F(Command5[2]), F(Command5[2]));
    v.list(F(TicketNumberStyle), F(Combo2), F(Combo2), 12);
    v.check(F(PadSingleDigit), F(Check2), F(Check2));
    v.choice(F(PanelImagesIndividual), F(Option3[0]), F(Option3_0), false, F(Option3[1]),
             F(Option3_1));
    v.choice(F(UserPanelSelected[0]), F(Option3[7]), F(Option3_7), false, F(Option3[6]),
             F(Option3_6));
    v.choice(F(UserPanelSelected[1]), F(Option3[3]), F(Option3_3), false, F(Option3[2]),
             F(Option3_2));
    v.choice(F(UserPanelSelected[2]), F(Option3[4]), F(Option3_4), false, F(Option3[5]),
             F(Option3_5));
    v.text(F(UserPanelFiles[0]), F(txtSelectPanel[0]), F(txtSelectPanel[0]));
    v.text(F(UserPanelFiles[1]), F(txtSelectPanel[1]), F(txtSelectPanel[1]));
    v.text(F(UserPanelFiles[2]), F(txtSelectPanel[2]), F(txtSelectPanel[2]));

    // Page 3: digit cells and information digits
    v.color(F(DigitBackColor), F(Command8[0]), F(Command8[0]));
    v.color(F(DigitUnlitColor), F(Command8[1]), F(Command8[1]));
    v.color(F(DigitLitColor), F(Command8[2]), F(Command8[2]));
    v.check(F(InfoStopOrderOn), F(Check3[0]), F(Check3_0));
    v.cell(F(InfoStopOrderCell), F(Combo4[0]), F(Combo4_0), 72);
    v.check(F(InfoCountFromZero), F(Check3[4]), F(Check3_4));
    v.check(F(InfoTicketNumberOn), F(Check3[1]), F(Check3_1));
    v.cell(F(InfoTicketNumberCell), F(Combo4[1]), F(Combo4_1), 72);
    v.check(F(InfoRouteNumberOn), F(Check3[2]), F(Check3_2));
    v.cell(F(InfoRouteNumberCell), F(Combo4[2]), F(Combo4_2), 72);
    v.check(F(InfoColumnOn), F(Check3[3]), F(Check3_3));
    v.cell(F(InfoColumnIndex), F(Combo4[4]), F(Combo4_4), 150);
    v.cell(F(InfoColumnCell), F(Combo4[3]), F(Combo4_3), 72);

    // Page 4: stop-name display
    v.color(F(StopNameBackColor), F(Command9[0]), F(Command9[0]));
    v.color(F(StopNameForeColor), F(Command9[1]), F(Command9[1]));
    v.list(F(StopNameFontMode), F(Combo3), F(Combo3), 5);
    v.check(F(StopNameBold), F(Check4), F(Check4));

    // Page 5: sounds
    v.text(F(RouteSetSound), F(txtSelectSound[0]), F(txtSelectSound0));
    v.text(F(ResetSound), F(txtSelectSound[1]), F(txtSelectSound1));
    v.choice(F(StepSoundByColumn), F(Option2[0]), F(Option2_0), false, F(Option2[1]), F(Option2_1));
    v.choice(F(StepSoundSync), F(Option6[0]), F(Option6_0), true, F(Option6[1]), F(Option6_1));
    v.text(F(StepSoundFile), F(txtSelectSound[7]), F(txtSelectSound7));
    v.cell(F(StepSoundColumn), F(Combo1), F(Combo1), 150);
    v.text(F(StepSoundFiles[0]), F(txtSelectSound[8]), F(txtSelectSound8));
    v.text(F(StepSoundFiles[1]), F(txtSelectSound[9]), F(txtSelectSound9));
    v.text(F(StepSoundFiles[2]), F(txtSelectSound[10]), F(txtSelectSound10));
    v.choice(F(PreAnnounceByFlag), F(Option2[2]), F(Option2_2), false, F(Option2[3]), F(Option2_3));
    v.choice(F(PreAnnounceSoundSync), F(Option7[0]), F(Option7_0), true, F(Option7[1]),
             F(Option7_1));
    v.text(F(PreAnnounceSoundFile), F(txtSelectSound[3]), F(txtSelectSound3));
    v.text(F(PreAnnounceSoundFiles[0]), F(txtSelectSound[4]), F(txtSelectSound4));
    v.text(F(PreAnnounceSoundFiles[1]), F(txtSelectSound[5]), F(txtSelectSound5));
    v.text(F(PreAnnounceSoundFiles[2]), F(txtSelectSound[6]), F(txtSelectSound6));

    // Page 6: ticket preview
    v.check(F(UseTicketPreview), F(chkUseSeiriPrev), F(chkUseSeiriPrev));
    v.text(F(TicketPluginFile), F(txtSeiriPlgDir), F(txtSeiriPlgDir));
    v.mode(F(TicketDateMode), F(Option4[0]), F(Option4_0), 0, 3);
    v.mode(F(TicketDateMode), F(Option4[1]), F(Option4_1), 1, 3);
    v.mode(F(TicketDateMode), F(Option4[2]), F(Option4_2), 2, 3);
    v.label(F(TicketFixedDate), F(Label10), F(Label10));
#undef F
}

#undef PERUMO_FIELD

} // namespace settings

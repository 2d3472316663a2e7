#include "OptionRecord.h"

namespace {

// What a line edit holds at most.
constexpr qsizetype kBoxLength = 32767;

qint16 Selected(bool on)
{
    return on ? -1 : 0;
}

qint16 Checked(bool on)
{
    return on ? 1 : 0;
}

// A list's position for a 1-based cell or column, -1 for none.
qint16 Position(qint16 n)
{
    return qint16(n - 1);
}

// The index a list of `count` entries takes for a stored position, -1 for none.
qint16 ListIndex(qint16 v, int count)
{
    return v >= 0 && v < count ? v : -1;
}

QString Box(const QString &text)
{
    return text.left(kBoxLength);
}

// A pair of option buttons stored in file order: each selected one in turn takes the choice.
void Choose(bool &choice, qint16 first, bool firstMeans, qint16 second)
{
    if (first != 0)
        choice = firstMeans;
    if (second != 0)
        choice = !firstMeans;
}

} // namespace

void OptionsToRecord(const OptionState &o, SettingsRecord &r)
{
    r.Text2_0 = o.FareDataFolder;
    r.Text2_1 = o.AnnouncementFolder;

    r.Check1 = Checked(o.AutoTicketNumbers);
    for (int i = 0; i < 3; ++i)
        r.Command5[i] = qint32(o.TicketNumberColors[i]);
    r.Combo2 = o.TicketNumberStyle;
    r.Check2 = Checked(o.PadSingleDigit);
    r.Option3_0 = Selected(!o.PanelImagesIndividual);
    r.Option3_1 = Selected(o.PanelImagesIndividual);
    r.Option3_7 = Selected(!o.UserPanelSelected[0]);
    r.Option3_6 = Selected(o.UserPanelSelected[0]);
    r.Option3_3 = Selected(!o.UserPanelSelected[1]);
    r.Option3_2 = Selected(o.UserPanelSelected[1]);
    r.Option3_4 = Selected(!o.UserPanelSelected[2]);
    r.Option3_5 = Selected(o.UserPanelSelected[2]);
    r.txtSelectPanel = o.UserPanelFiles;

    r.Command8 = {qint32(o.DigitBackColor), qint32(o.DigitUnlitColor), qint32(o.DigitLitColor)};
    r.Check3_0 = Checked(o.InfoStopOrderOn);
    r.Combo4_0 = Position(o.InfoStopOrderCell);
    r.Check3_4 = Checked(o.InfoCountFromZero);
    r.Check3_1 = Checked(o.InfoTicketNumberOn);
    r.Combo4_1 = Position(o.InfoTicketNumberCell);
    r.Check3_2 = Checked(o.InfoRouteNumberOn);
    r.Combo4_2 = Position(o.InfoRouteNumberCell);
    r.Check3_3 = Checked(o.InfoColumnOn);
    r.Combo4_4 = Position(o.InfoColumnIndex);
    r.Combo4_3 = Position(o.InfoColumnCell);

    r.Command9 = {qint32(o.StopNameBackColor), qint32(o.StopNameForeColor)};
    r.Combo3 = o.StopNameFontMode;
    r.Check4 = Checked(o.StopNameBold);

    r.txtSelectSound0 = o.RouteSetSound;
    r.txtSelectSound1 = o.ResetSound;
    r.Option2_0 = Selected(!o.StepSoundByColumn);
    r.Option2_1 = Selected(o.StepSoundByColumn);
    r.Option6_0 = Selected(o.StepSoundSync);
    r.Option6_1 = Selected(!o.StepSoundSync);
    r.txtSelectSound7 = o.StepSoundFile;
    r.Combo1 = Position(o.StepSoundColumn);
    r.txtSelectSound8 = o.StepSoundFiles[0];
    r.txtSelectSound9 = o.StepSoundFiles[1];
    r.txtSelectSound10 = o.StepSoundFiles[2];
    r.Option2_2 = Selected(!o.PreAnnounceByFlag);
    r.Option2_3 = Selected(o.PreAnnounceByFlag);
    r.Option7_0 = Selected(o.PreAnnounceSoundSync);
    r.Option7_1 = Selected(!o.PreAnnounceSoundSync);
    r.txtSelectSound3 = o.PreAnnounceSoundFile;
    r.txtSelectSound4 = o.PreAnnounceSoundFiles[0];
    r.txtSelectSound5 = o.PreAnnounceSoundFiles[1];
    r.txtSelectSound6 = o.PreAnnounceSoundFiles[2];

    r.chkUseSeiriPrev = Checked(o.UseTicketPreview);
    r.txtSeiriPlgDir = o.TicketPluginFile;
    r.Option4_0 = Selected(o.TicketDateMode == 0);
    r.Option4_1 = Selected(o.TicketDateMode == 1);
    r.Option4_2 = Selected(o.TicketDateMode == 2);
    r.Label10 = o.TicketFixedDate;

    for (size_t i = 0; i < o.CustomColors.size(); ++i)
        r.CustomColors[i] = qint32(o.CustomColors[i]);
}

OptionState OptionsFromRecord(const SettingsRecord &r, OptionState o)
{
    // Cells and columns count from 1; a list without selection gives 0.
    const auto cell = [](qint16 v, int count) { return qint16(ListIndex(v, count) + 1); };

    o.FareDataFolder = Box(r.Text2_0);
    o.AnnouncementFolder = Box(r.Text2_1);

    o.AutoTicketNumbers = r.Check1 != 0;
    for (int i = 0; i < 3; ++i)
        o.TicketNumberColors[i] = Colorref(r.Command5[i]);
    o.TicketNumberStyle = ListIndex(r.Combo2, 12);
    o.PadSingleDigit = r.Check2 != 0;
    Choose(o.PanelImagesIndividual, r.Option3_0, false, r.Option3_1);
    Choose(o.UserPanelSelected[0], r.Option3_7, false, r.Option3_6);
    Choose(o.UserPanelSelected[1], r.Option3_3, false, r.Option3_2);
    Choose(o.UserPanelSelected[2], r.Option3_4, false, r.Option3_5);
    for (int i = 0; i < 3; ++i)
        o.UserPanelFiles[i] = Box(r.txtSelectPanel[i]);

    o.DigitBackColor = Colorref(r.Command8[0]);
    o.DigitUnlitColor = Colorref(r.Command8[1]);
    o.DigitLitColor = Colorref(r.Command8[2]);
    o.InfoStopOrderOn = r.Check3_0 != 0;
    o.InfoStopOrderCell = cell(r.Combo4_0, 72);
    o.InfoCountFromZero = r.Check3_4 != 0;
    o.InfoTicketNumberOn = r.Check3_1 != 0;
    o.InfoTicketNumberCell = cell(r.Combo4_1, 72);
    o.InfoRouteNumberOn = r.Check3_2 != 0;
    o.InfoRouteNumberCell = cell(r.Combo4_2, 72);
    o.InfoColumnOn = r.Check3_3 != 0;
    o.InfoColumnIndex = cell(r.Combo4_4, 150);
    o.InfoColumnCell = cell(r.Combo4_3, 72);

    o.StopNameBackColor = Colorref(r.Command9[0]);
    o.StopNameForeColor = Colorref(r.Command9[1]);
    o.StopNameFontMode = ListIndex(r.Combo3, 5);
    o.StopNameBold = r.Check4 != 0;

    o.RouteSetSound = Box(r.txtSelectSound0);
    o.ResetSound = Box(r.txtSelectSound1);
    Choose(o.StepSoundByColumn, r.Option2_0, false, r.Option2_1);
    Choose(o.StepSoundSync, r.Option6_0, true, r.Option6_1);
    o.StepSoundFile = Box(r.txtSelectSound7);
    o.StepSoundColumn = cell(r.Combo1, 150);
    o.StepSoundFiles = {Box(r.txtSelectSound8), Box(r.txtSelectSound9), Box(r.txtSelectSound10)};
    Choose(o.PreAnnounceByFlag, r.Option2_2, false, r.Option2_3);
    Choose(o.PreAnnounceSoundSync, r.Option7_0, true, r.Option7_1);
    o.PreAnnounceSoundFile = Box(r.txtSelectSound3);
    o.PreAnnounceSoundFiles = {Box(r.txtSelectSound4), Box(r.txtSelectSound5),
                               Box(r.txtSelectSound6)};

    o.UseTicketPreview = r.chkUseSeiriPrev != 0;
    o.TicketPluginFile = Box(r.txtSeiriPlgDir);
    const qint16 dates[3] = {r.Option4_0, r.Option4_1, r.Option4_2};
    for (qint16 mode = 0; mode < 3; ++mode) {
        if (dates[mode] != 0)
            o.TicketDateMode = mode;
    }
    o.TicketFixedDate = r.Label10;

    for (size_t i = 0; i < o.CustomColors.size(); ++i)
        o.CustomColors[i] = Colorref(r.CustomColors[i]);
    return o;
}

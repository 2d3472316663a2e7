#pragma once
// The settings file (".in4"): eight fixed records, the colour dialog's custom colours and the
// 72 fare cells' digit settings, written whole in one fixed order with no header. Numbers are
// little-endian; option buttons are -1/0, check boxes 0/1, list positions -1 for none; texts
// are a 16-bit byte length and code page 932 bytes. With every text empty the file is 670
// bytes. This file knows only the layout; mdlIniIo copies between it and the windows.

#include <QByteArray>
#include <QString>

#include <array>

namespace settings {

struct DigitCellSetting
{
    qint16 Shift = 0;
    qint16 ZeroMode = 0;
    qint16 FillZero = 0;
};

struct SettingsRecord
{
    // FolderSettings
    QString Text2_0; // fare data folder
    QString Text2_1; // announcement folder

    // PanelSettings
    qint16 Check1 = 0;                   // ticket numbers shown automatically
    std::array<qint32, 3> Command5{};    // ticket-number colours OFF, ON1, ON2
    qint16 Combo2 = 0;                   // numbering style
    qint16 Check2 = 0;                   // pad single digits
    qint16 Option3_0 = 0, Option3_1 = 0; // built-in panels / individual
    qint16 Option3_7 = 0, Option3_6 = 0; // OFF: built-in / user panel
    qint16 Option3_3 = 0, Option3_2 = 0; // ON1
    qint16 Option3_4 = 0, Option3_5 = 0; // ON2
    std::array<QString, 3> txtSelectPanel;

    // DigitSettings
    std::array<qint32, 3> Command8{}; // back, unlit, lit
    qint16 Check3_0 = 0, Combo4_0 = 0, Check3_4 = 0;
    qint16 Check3_1 = 0, Combo4_1 = 0;
    qint16 Check3_2 = 0, Combo4_2 = 0;
    qint16 Check3_3 = 0, Combo4_4 = 0, Combo4_3 = 0;

    // StopNameSettings
    std::array<qint32, 2> Command9{}; // back, fore
    qint16 Combo3 = 0;
    qint16 Check4 = 0;

    // SoundSettings
    QString txtSelectSound0, txtSelectSound1;
    qint16 Option2_0 = 0, Option2_1 = 0;
    qint16 Option6_0 = 0, Option6_1 = 0;
    QString txtSelectSound7;
    qint16 Combo1 = 0;
    QString txtSelectSound8, txtSelectSound9, txtSelectSound10;
    qint16 Option2_2 = 0, Option2_3 = 0;
    qint16 Option7_0 = 0, Option7_1 = 0;
    QString txtSelectSound3, txtSelectSound4, txtSelectSound5, txtSelectSound6;

    // TicketSettings
    qint16 chkUseSeiriPrev = 0;
    QString txtSeiriPlgDir;
    qint16 Option4_0 = 0, Option4_1 = 0, Option4_2 = 0;
    QString Label10;

    // ControlPanelState
    qint16 EntryFrame = 0;
    qint32 HScroll1_0 = 0, HScroll1_1 = 0;
    qint16 CtlCheck2 = 0; // late-night fare
    qint16 CtlCheck4 = 0; // ticket preview open
    qint32 CtlLeft = 0, CtlTop = 0;

    // PanelWindowPosition
    qint32 FormLeft = 0, FormTop = 0;

    std::array<qint32, 17> CustomColors{};
    qint16 CellCount = 72;
    std::array<DigitCellSetting, 72> Cells{};
};

// Calls v.text(field, QString&), v.i16(field, qint16&) or v.i32(field, qint32&) for fields 1 to
// 73 in file order; field is the field's number (71 and 73 repeat their number for each value).
// The one place that fixes the order, for writing and reading alike.
template<class Rec, class Visitor> void VisitSettingsFields(Rec &r, Visitor &v)
{
    int n = 1;
    v.text(n++, r.Text2_0);
    v.text(n++, r.Text2_1);
    v.i16(n++, r.Check1);
    for (auto &c : r.Command5)
        v.i32(n++, c);
    v.i16(n++, r.Combo2);
    v.i16(n++, r.Check2);
    v.i16(n++, r.Option3_0);
    v.i16(n++, r.Option3_1);
    v.i16(n++, r.Option3_7);
    v.i16(n++, r.Option3_6);
    v.i16(n++, r.Option3_3);
    v.i16(n++, r.Option3_2);
    v.i16(n++, r.Option3_4);
    v.i16(n++, r.Option3_5);
    for (auto &t : r.txtSelectPanel)
        v.text(n++, t);
    for (auto &c : r.Command8)
        v.i32(n++, c);
    v.i16(n++, r.Check3_0);
    v.i16(n++, r.Combo4_0);
    v.i16(n++, r.Check3_4);
    v.i16(n++, r.Check3_1);
    v.i16(n++, r.Combo4_1);
    v.i16(n++, r.Check3_2);
    v.i16(n++, r.Combo4_2);
    v.i16(n++, r.Check3_3);
    v.i16(n++, r.Combo4_4);
    v.i16(n++, r.Combo4_3);
    for (auto &c : r.Command9)
        v.i32(n++, c);
    v.i16(n++, r.Combo3);
    v.i16(n++, r.Check4);
    v.text(n++, r.txtSelectSound0);
    v.text(n++, r.txtSelectSound1);
    v.i16(n++, r.Option2_0);
    v.i16(n++, r.Option2_1);
    v.i16(n++, r.Option6_0);
    v.i16(n++, r.Option6_1);
    v.text(n++, r.txtSelectSound7);
    v.i16(n++, r.Combo1);
    v.text(n++, r.txtSelectSound8);
    v.text(n++, r.txtSelectSound9);
    v.text(n++, r.txtSelectSound10);
    v.i16(n++, r.Option2_2);
    v.i16(n++, r.Option2_3);
    v.i16(n++, r.Option7_0);
    v.i16(n++, r.Option7_1);
    v.text(n++, r.txtSelectSound3);
    v.text(n++, r.txtSelectSound4);
    v.text(n++, r.txtSelectSound5);
    v.text(n++, r.txtSelectSound6);
    v.i16(n++, r.chkUseSeiriPrev);
    v.text(n++, r.txtSeiriPlgDir);
    v.i16(n++, r.Option4_0);
    v.i16(n++, r.Option4_1);
    v.i16(n++, r.Option4_2);
    v.text(n++, r.Label10);
    v.i16(n++, r.EntryFrame);
    v.i32(n++, r.HScroll1_0);
    v.i32(n++, r.HScroll1_1);
    v.i16(n++, r.CtlCheck2);
    v.i16(n++, r.CtlCheck4);
    v.i32(n++, r.CtlLeft);
    v.i32(n++, r.CtlTop);
    v.i32(n++, r.FormLeft);
    v.i32(n++, r.FormTop);
    for (auto &c : r.CustomColors)
        v.i32(n, c);
    ++n;
    v.i16(n++, r.CellCount);
    for (auto &cell : r.Cells) {
        v.i16(n, cell.Shift);
        v.i16(n, cell.ZeroMode);
        v.i16(n, cell.FillZero);
    }
}

constexpr int kSettingsFieldCount = 73;

struct SettingsWriteResult
{
    QByteArray bytes;
    int failedField = 0; // 0 when every field was written; else a text too long to store
};

SettingsWriteResult WriteSettingsRecord(const SettingsRecord &record);

struct SettingsReadResult
{
    // The fields read so far are in record; the others keep the values it was given.
    int fieldsRead = 0; // complete fields, counted in file order
    bool complete = false;
    qsizetype offset = 0; // where reading stopped
};

// Reads into record from the start of bytes; stops at the first field that runs out of bytes
// and leaves that and every later field untouched.
SettingsReadResult ReadSettingsRecord(const QByteArray &bytes, SettingsRecord &record);

} // namespace settings

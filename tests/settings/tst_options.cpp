/*
 * Drives the options dialog together with the panel and checks the path of the options: from a
 * settings record into an OptionState, from there onto the dialog's controls and back, and from
 * the dialog to the panel through SetProp or OK. A new panel, dialog and Wiring are built for each
 * test, and the Wiring records what the panel looked like when the backlight was switched. Whole
 * states are compared through Describe, so a field changed by accident shows up too. A click that
 * opens a modal dialog does not return until that dialog closes, so the handler that answers it is
 * registered with OnModal before the click.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "../common/ModalHelpers.h"
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "app/Startup.h"
#include "core/Clock.h"
#include "core/Session.h"
#include "panel/Form1.h"
#include "panel/M_Degit.h"
#include "panel/PanelDisplay.h"
#include "settings/OptionRecord.h"
#include "settings/OptionWidgets.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"

namespace {

// The program's wiring of the panel to the options and to the session's backlight switch,
// with each switch recorded as the panel stood at it.
class Wiring
{
public:
    // The session is built on the display, tape and clock of this object and reads the options
    // through a port that refers to the dialog. Panel and dialog are held by reference, not owned.
    Wiring(Form1 &panel, frmOption &options)
        : display(panel)
        , session(display, tape, clock, ports(options))
    {
        ConnectPanel(panel, session, options.store(), nullptr);
        // The session is both sender and context, so the connection ends with it. The lambda uses
        // the panel by reference, so the panel has to outlive the session.
        QObject::connect(&session, &core::Session::backlightSwitched, &session,
                         [this, &panel](const core::Backlight &b) {
                             calls << b.mode;
                             // Cell 72 is the last cell. If it already has its new colour here,
                             // the cells were coloured before the switch.
                             cellBackAtSwitch = panel.Degit[72]->BackColor();
                             fontModeAtSwitch = panel.ChimeiCtl->FontMode();
                         });
    }

    // Members are constructed in the order of declaration, and the session takes the three above
    // it, so it has to stay below them.
    panel::PanelDisplay display;
    mdlM_Tape tape{nullptr};
    core::ManualClock clock;
    core::Session session;
    // One entry for each switch, so the list shows both how often it ran and with which mode.
    QList<int> calls;
    Colorref cellBackAtSwitch = 0;
    // No test expects 99, so a switch that did not run cannot pass for a recorded font mode.
    qint16 fontModeAtSwitch = 99;

private:
    static core::Session::Ports ports(frmOption &options)
    {
        core::Session::Ports p;
        // The written return type matters: without it the lambda would return a copy, and the
        // reference handed to the session would point to an object already gone. As it stands, the
        // session reads the dialog's live state at each call.
        p.options = [&options]() -> const settings::OptionState & { return options.Options(); };
        return p;
    }
};

// Takes the place of the desktop's file manager while a test clicks the shell buttons.
// QDesktopServices calls its handler by slot name, so open has to remain a slot of a QObject.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Each field on a line of its own, so that a comparison names the field that differs.
QStringList Describe(const settings::OptionState &o)
{
    QStringList d;
    // A text is taken as it is; flags, colours and numbers go through qint64 into decimal. True
    // becomes "1" and the colour 0x010203 becomes "66051".
    auto add = [&d](const char *name, const auto &v) {
        QString text;
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
            text = v;
        else
            text = QString::number(qint64(v));
        d << QString::fromLatin1(name) + u'=' + text;
    };
    add("FareDataFolder", o.FareDataFolder);
    add("AnnouncementFolder", o.AnnouncementFolder);
    add("AutoTicketNumbers", o.AutoTicketNumbers);
    // The elements of an array share one name, so the position in the list tells which of them
    // differs.
    for (Colorref c : o.TicketNumberColors)
        add("TicketNumberColors", c);
    add("TicketNumberStyle", o.TicketNumberStyle);
    add("PadSingleDigit", o.PadSingleDigit);
    add("PanelImagesIndividual", o.PanelImagesIndividual);
    for (bool b : o.UserPanelSelected)
        add("UserPanelSelected", b);
    for (const QString &s : o.UserPanelFiles)
        add("UserPanelFiles", s);
    add("DigitBackColor", o.DigitBackColor);
    add("DigitUnlitColor", o.DigitUnlitColor);
    add("DigitLitColor", o.DigitLitColor);
    add("InfoStopOrderOn", o.InfoStopOrderOn);
    add("InfoStopOrderCell", o.InfoStopOrderCell);
    add("InfoCountFromZero", o.InfoCountFromZero);
    add("InfoTicketNumberOn", o.InfoTicketNumberOn);
    add("InfoTicketNumberCell", o.InfoTicketNumberCell);
    add("InfoRouteNumberOn", o.InfoRouteNumberOn);
    add("InfoRouteNumberCell", o.InfoRouteNumberCell);
    add("InfoColumnOn", o.InfoColumnOn);
    add("InfoColumnCell", o.InfoColumnCell);
    add("InfoColumnIndex", o.InfoColumnIndex);
    add("StopNameBackColor", o.StopNameBackColor);
    add("StopNameForeColor", o.StopNameForeColor);
    add("StopNameFontMode", o.StopNameFontMode);
    add("StopNameBold", o.StopNameBold);
    add("RouteSetSound", o.RouteSetSound);
    add("ResetSound", o.ResetSound);
    add("StepSoundSync", o.StepSoundSync);
    add("StepSoundByColumn", o.StepSoundByColumn);
    add("StepSoundFile", o.StepSoundFile);
    add("StepSoundColumn", o.StepSoundColumn);
    for (const QString &s : o.StepSoundFiles)
        add("StepSoundFiles", s);
    add("PreAnnounceSoundSync", o.PreAnnounceSoundSync);
    add("PreAnnounceByFlag", o.PreAnnounceByFlag);
    add("PreAnnounceSoundFile", o.PreAnnounceSoundFile);
    for (const QString &s : o.PreAnnounceSoundFiles)
        add("PreAnnounceSoundFiles", s);
    add("UseTicketPreview", o.UseTicketPreview);
    add("TicketPluginFile", o.TicketPluginFile);
    add("TicketDateMode", o.TicketDateMode);
    add("TicketFixedDate", o.TicketFixedDate);
    for (Colorref c : o.CustomColors)
        add("CustomColors", c);
    // A new option field needs a line above, or the comparisons through this list will not notice
    // it.
    return d;
}

// A check or option button takes a click on its indicator, wherever its caption ends.
void Tick(QAbstractButton *button)
{
    // Without a position the click would land in the middle of the widget, which can be past the
    // end of a short caption where the button does not react. Six pixels from the left, at half
    // height, is on the indicator.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Renders the button and reads its middle pixel, so the check covers what is painted and not just
// the stored property. Grabbing works for a button that is not on the screen, too.
QColor FaceColor(QWidget *button)
{
    const QImage face = button->grab().toImage();
    return face.pixelColor(face.width() / 2, face.height() / 2);
}

// Reads the palette and not the pixels, since the middle of a label may or may not lie on a stroke
// of its text.
QColor TextColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// The rule under test, its switch and what the switch governs.
enum class Rule {
    TicketGroup,
    StopOrder,
    TicketNumber,
    RouteNumber,
    DataColumn,
    PanelFrames,
    Preview
};

} // namespace

// QFETCH and addColumn carry their values through the meta-type system, which has to know these
// types. The macro belongs at global scope, so it stands after the unnamed namespace.
Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(std::function<void(settings::SettingsRecord &)>)
Q_DECLARE_METATYPE(std::function<bool(const settings::OptionState &)>)

class tst_Options : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these two around each test function, and around each row of a function that has
    // data.
    void init();
    void cleanup();

    void firstStart();
    void recordOntoOptions_data();
    void recordOntoOptions();
    void everyFieldSurvivesTheControls();
    void startupDefaults();
    void controlsEditTheStateInPlace();
    void userEditsLandToo();
    void storeAndControlsFollowEachOther();
    void enablingRules_data();
    void enablingRules();
    void disabledListsKeepTheirChoice();
    void pages();
    void noCancel();
    void setProp_data();
    void setProp();
    void setPropWithLabelsShown();
    void okAppliesAndHides_data();
    void okAppliesAndHides();
    void cancelledColourKeepsColourAndRefreshesPreview();
    void previewFollowsColoursSetElsewhere();
    void chosenColourBecomesTheFace();
    void folderButtonAndShell();
    void fileButtons_data();
    void fileButtons();
    void fixedDate();

private:
    void turn(Rule rule, bool on, bool byMouse);
    QList<QWidget *> governed(Rule rule) const;
    int pageOf(Rule rule) const;

    // Rebuilt by init, so edits in one test cannot reach the next.
    std::unique_ptr<Form1> m_panel;
    std::unique_ptr<frmOption> m_dlg;
    std::unique_ptr<Wiring> m_console;
};

// Panel and dialog come first because the Wiring connects them. The pages are built at once
// because the tests reach for controls directly, without showing the dialog first.
void tst_Options::init()
{
    m_panel = std::make_unique<Form1>();
    m_dlg = std::make_unique<frmOption>();
    m_console = std::make_unique<Wiring>(*m_panel, *m_dlg);
    m_dlg->ensurePages();
}

// The panel goes last, since the display and the recorder in the Wiring refer to it. The dialog is
// gone before the Wiring, so nothing may ask the session's options port while the Wiring is being
// destroyed.
void tst_Options::cleanup()
{
    m_dlg.reset();
    m_console.reset();
    m_panel.reset();
}

// Each row holds two functions: one changes a record made from first-start options, the other
// states what must be true of the options read from it.
void tst_Options::recordOntoOptions_data()
{
    QTest::addColumn<std::function<void(settings::SettingsRecord &)>>("edit");
    QTest::addColumn<std::function<bool(const settings::OptionState &)>>("holds");
    using Edit = std::function<void(settings::SettingsRecord &)>;
    using Holds = std::function<bool(const settings::OptionState &)>;
    // An option button is stored as -1 when selected and as 0 when not. With both set, Option3_1
    // decides, which means individual images.
    QTest::newRow("both of a pair selected: the later one")
        << Edit([](settings::SettingsRecord &r) { r.Option3_0 = r.Option3_1 = -1; })
        << Holds([](const settings::OptionState &o) { return o.PanelImagesIndividual; });
    // With no button selected the record decides nothing, so the field keeps the value it had,
    // which is true on first start.
    QTest::newRow("neither of a pair selected: as it was")
        << Edit([](settings::SettingsRecord &r) { r.Option7_0 = r.Option7_1 = 0; })
        << Holds([](const settings::OptionState &o) { return o.PreAnnounceSoundSync; });
    QTest::newRow("no date mode selected: as it was")
        << Edit([](settings::SettingsRecord &r) { r.Option4_0 = r.Option4_1 = r.Option4_2 = 0; })
        << Holds([](const settings::OptionState &o) { return o.TicketDateMode == 0; });
    // Option4_0 stays as the fresh record has it; the highest selected button wins, so the mode is
    // 2.
    QTest::newRow("two date modes selected: the later one")
        << Edit([](settings::SettingsRecord &r) { r.Option4_1 = r.Option4_2 = -1; })
        << Holds([](const settings::OptionState &o) { return o.TicketDateMode == 2; });
    // The lists have 12, 5, 72 and 150 entries, so 12, 5, 72 and 150 are the first positions past
    // the end, and -2 lies before the start. Each of them becomes position -1. Style and font mode
    // store the position itself and show -1; the cell and column fields store position plus one
    // and show 0.
    QTest::newRow("positions past the lists: no selection")
        << Edit([](settings::SettingsRecord &r) {
               r.Combo2 = 12;
               r.Combo3 = 5;
               r.Combo4_0 = 72;
               r.Combo4_4 = 150;
               r.Combo1 = -2;
           })
        << Holds([](const settings::OptionState &o) {
               return o.TicketNumberStyle == -1 && o.StopNameFontMode == -1 &&
                      o.InfoStopOrderCell == 0 && o.InfoColumnIndex == 0 && o.StepSoundColumn == 0;
           });
    // The other side of the same limits: 11 and 4 are kept as they are, while 71 becomes cell 72
    // and 149 becomes column 150.
    QTest::newRow("the last positions") << Edit([](settings::SettingsRecord &r) {
        r.Combo2 = 11;
        r.Combo3 = 4;
        r.Combo4_3 = 71;
        r.Combo1 = 149;
    }) << Holds([](const settings::OptionState &o) {
        return o.TicketNumberStyle == 11 && o.StopNameFontMode == 4 && o.InfoColumnCell == 72 &&
               o.StepSoundColumn == 150;
    });
    // 40000 characters are cut to 32767, also when the text goes into the state without passing
    // through a text box.
    QTest::newRow("a text longer than a box holds")
        << Edit([](settings::SettingsRecord &r) { r.Text2_0 = QString(40000, u'あ'); })
        << Holds([](const settings::OptionState &o) { return o.FareDataFolder.size() == 32767; });
}

void tst_Options::recordOntoOptions()
{
    QFETCH(std::function<void(settings::SettingsRecord &)>, edit);
    QFETCH(std::function<bool(const settings::OptionState &)>, holds);
    // A fresh dialog's record with the case's change.
    frmOption unbuilt;
    settings::SettingsRecord r;
    // The record starts out valid, so the only odd values in it are those the row puts there.
    settings::OptionsToRecord(unbuilt.Options(), r);
    edit(r);

    // The record through the state alone, and through the controls: the same options.
    unbuilt.setOptions(settings::OptionsFromRecord(r, unbuilt.Options()));
    QVERIFY(holds(unbuilt.Options()));
    // The current options are passed along as the fallback for groups in which the record selects
    // nothing. The row's condition is checked on the first dialog; the comparison below extends it
    // to this one.
    m_dlg->setOptions(settings::OptionsFromRecord(r, m_dlg->Options()));
    QCOMPARE(Describe(m_dlg->Options()), Describe(unbuilt.Options()));
    // Building the pages after the state was set must give the same result. Filling the controls
    // may not write a changed value back, not even for a list with no selection.
    unbuilt.ensurePages();
    QCOMPARE(Describe(unbuilt.Options()), Describe(m_dlg->Options()));
}

void tst_Options::everyFieldSurvivesTheControls()
{
    // Every option field away from its first-start value.
    settings::OptionState o;
    // The values within each array differ from one another wherever the type allows it, so two
    // swapped controls would be noticed.
    o.FareDataFolder = QStringLiteral("運賃");
    o.AnnouncementFolder = QStringLiteral("放送");
    o.AutoTicketNumbers = true;
    o.TicketNumberColors = {0x010203, 0x040506, 0x070809};
    o.TicketNumberStyle = 7;
    o.PadSingleDigit = true;
    o.PanelImagesIndividual = true;
    o.UserPanelSelected = {true, false, true};
    o.UserPanelFiles = {QStringLiteral("a.bmp"), QStringLiteral("b.gif"), QStringLiteral("c.jpg")};
    o.DigitBackColor = 0x111111;
    o.DigitUnlitColor = 0x222222;
    o.DigitLitColor = 0x333333;
    o.InfoStopOrderOn = true;
    o.InfoStopOrderCell = 2;
    o.InfoCountFromZero = true;
    o.InfoTicketNumberOn = true;
    o.InfoTicketNumberCell = 3;
    o.InfoRouteNumberOn = true;
    o.InfoRouteNumberCell = 4;
    o.InfoColumnOn = true;
    o.InfoColumnCell = 5;
    // Close to the end of the 150 entries, so a list that is too short would lose it.
    o.InfoColumnIndex = 140;
    o.StopNameBackColor = 0x444444;
    o.StopNameForeColor = 0x555555;
    o.StopNameFontMode = 3;
    o.StopNameBold = true;
    o.RouteSetSound = QStringLiteral("set.wav");
    o.ResetSound = QStringLiteral("reset.wav");
    o.StepSoundSync = true;
    o.StepSoundByColumn = true;
    o.StepSoundFile = QStringLiteral("step.wav");
    o.StepSoundColumn = 9;
    o.StepSoundFiles = {QStringLiteral("s1.mp3"), QStringLiteral("s2.mp3"),
                        QStringLiteral("s3.mid")};
    o.PreAnnounceSoundSync = false;
    o.PreAnnounceByFlag = true;
    o.PreAnnounceSoundFile = QStringLiteral("pre.wav");
    o.PreAnnounceSoundFiles = {QStringLiteral("p1.wav"), QStringLiteral("p2.wav"),
                               QStringLiteral("p3.wav")};
    o.UseTicketPreview = true;
    o.TicketPluginFile = QStringLiteral("ticket.4SP");
    o.TicketDateMode = 1;
    o.TicketFixedDate = QStringLiteral("2030/01/02");
    o.CustomColors[16] = 0x666666;

    settings::SettingsRecord r;
    settings::OptionsToRecord(o, r);
    // Taken before the controls have seen the values, as the reference for the bytes written
    // afterwards.
    const QByteArray bytes = settings::WriteSettingsRecord(r).bytes;

    // Onto the controls and back: nothing lost or moved, in the state or in the file.
    m_dlg->setOptions(settings::OptionsFromRecord(r, m_dlg->Options()));
    QCOMPARE(Describe(m_dlg->Options()), Describe(o));
    QCOMPARE(m_dlg->Options().CustomColors, o.CustomColors);
    settings::SettingsRecord back;
    settings::OptionsToRecord(m_dlg->Options(), back);
    // Compares the written form as well, which covers the record's own encoding of the option
    // buttons and list positions.
    QCOMPARE(settings::WriteSettingsRecord(back).bytes, bytes);
    // The panel choices are held in the order OFF, ON1, ON2. The state {true, false, true}
    // therefore selects the user panel for OFF (6), the built-in one for ON1 (3) and the user
    // panel for ON2 (5).
    QVERIFY(m_dlg->Option3[6]->isChecked() && m_dlg->Option3[3]->isChecked() &&
            m_dlg->Option3[5]->isChecked());
    // The entries count from 1, so column 140 is at position 139 and its text is the number
    // itself.
    QCOMPARE(m_dlg->Combo4[4]->currentText(), QStringLiteral("140"));
    QVERIFY(m_dlg->Option4[1]->isChecked());
}

void tst_Options::firstStart()
{
    // The date is taken before and after the dialog is constructed, so that a run across midnight
    // still matches one of the two.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    frmOption fresh;
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    const settings::OptionState &o = fresh.Options();
    QVERIFY(o.TicketFixedDate == today || o.TicketFixedDate == after);

    // Everything else is the record's first-start value, before the pages exist and after
    // they are built from it.
    settings::OptionState expected;
    // The date is the one field without a fixed first value, so it is copied over before the
    // comparison.
    expected.TicketFixedDate = o.TicketFixedDate;
    QCOMPARE(Describe(o), Describe(expected));
    // Constructing the dialog leaves the pages unbuilt, yet its options can already be read.
    QVERIFY(!fresh.pagesBuilt());
    fresh.ensurePages();
    QVERIFY(fresh.pagesBuilt());
    QCOMPARE(Describe(fresh.Options()), Describe(expected));
    QCOMPARE(fresh.Label10->text(), o.TicketFixedDate);
    QCOMPARE(o.StopNameFontMode, qint16(-1));
    // The list is filled but nothing in it is selected, matching the font mode of -1.
    QCOMPARE(fresh.Combo3->currentIndex(), -1);
    QCOMPARE(fresh.Combo3->count(), 5);
    QCOMPARE(fresh.Combo3->itemText(4), QStringLiteral("英数字はゴシック、それ以外は明朝"));
    // The colour is painted on the button although this dialog has never been shown.
    QCOMPARE(FaceColor(fresh.Command5[2]), QColor(0xC0, 0xFF, 0xC0));

    for (int i = 0; i < 4; ++i) {
        // These four lists choose a cell, 1 to 72, so position 71 is cell 72.
        QCOMPARE(fresh.Combo4[i]->count(), 72);
        QCOMPARE(fresh.Combo4[i]->itemText(71), QStringLiteral("72"));
        QCOMPARE(fresh.Combo4[i]->currentIndex(), 0);
    }
    // These two lists choose a data column, 1 to 150.
    for (QComboBox *list : {fresh.Combo4[4], fresh.Combo1}) {
        QCOMPARE(list->count(), 150);
        QCOMPARE(list->itemText(0), QStringLiteral("1"));
        QCOMPARE(list->itemText(149), QStringLiteral("150"));
        QCOMPARE(list->currentIndex(), 0);
    }
    QCOMPARE(fresh.Combo2->count(), 12);
    QCOMPARE(fresh.Combo2->currentIndex(), 0);
    QCOMPARE(fresh.Combo2->itemText(0), QStringLiteral("1,2,3... 72 （既定の表示）"));
    QCOMPARE(fresh.Combo2->itemText(1), QStringLiteral("0,1,2... 71"));
    QCOMPARE(fresh.Combo2->itemText(6), QStringLiteral("「券なし」、1,2... 71"));
    QCOMPARE(fresh.Combo2->itemText(11), QStringLiteral("(無地)、2,3... 72"));

    // The preview cell has a sample value of its own, so the colours can be judged without any
    // data.
    QCOMPARE(fresh.M_Degit1->DegitSize(), qint16(0));
    QCOMPARE(fresh.M_Degit1->UserSet(), false);
    QCOMPARE(fresh.M_Degit1->Value().toString(), QStringLiteral("123"));
}

// The setters are called from outside the dialog, and each has to change the state and the
// controls together. Switching the automatic numbers on also enables the group that depends on it.
void tst_Options::startupDefaults()
{
    m_dlg->setAutoTicketNumbers(true);
    m_dlg->setTicketNumberColors({0x8000, 0xC000, 0xC000});
    const settings::OptionState &o = m_dlg->Options();
    QVERIFY(o.AutoTicketNumbers);
    QVERIFY(m_dlg->Check1->isChecked());
    QVERIFY(m_dlg->fraTicketNumbers->isEnabled());
    QCOMPARE(o.TicketNumberColors, (std::array<Colorref, 3>{0x8000, 0xC000, 0xC000}));
    // A Colorref keeps red in its lowest byte, then green, then blue. 0xC000 is therefore red 0,
    // green 0xC0 and blue 0.
    QCOMPARE(FaceColor(m_dlg->Command5[2]), QColor(0, 0xC0, 0));
}

// The dialog commits each edit to the options store at once, and a state set on the store by
// another client (the settings file) shows on the controls; nothing echoes back and forth.
void tst_Options::storeAndControlsFollowEachOther()
{
    // Declared before the dialog that uses it, so it is destroyed after it. This dialog works on a
    // store handed in from outside.
    settings::OptionsStore store;
    frmOption d(&store);
    d.ensurePages();
    QSignalSpy changed(&store, &settings::OptionsStore::changed);
    d.Text2[0]->setText(QStringLiteral("/data/運賃"));
    QCOMPARE(store.options().FareDataFolder, QStringLiteral("/data/運賃"));
    QCOMPARE(changed.size(), 1);

    settings::OptionState o = store.options();
    o.AnnouncementFolder = QStringLiteral("/data/放送");
    o.TicketNumberStyle = 3;
    // Sets two changed fields in one call, which has to count as one change.
    store.set(o);
    QCOMPARE(d.Text2[1]->text(), QStringLiteral("/data/放送"));
    QCOMPARE(d.Combo2->currentIndex(), 3);
    QCOMPARE(d.Options(), o);
    // Two signals in all: one for the typed folder and one for the state set here. If the controls
    // wrote back while being refreshed, there would be more.
    QCOMPARE(changed.size(), 2);
    store.set(o); // the same state again: no change
    QCOMPARE(changed.size(), 2);
}

void tst_Options::controlsEditTheStateInPlace()
{
    frmOption &d = *m_dlg;
    // The expected state is a copy that is changed by hand beside each edit of a control.
    // Comparing the two at the end also catches an edit that lands in a second field.
    settings::OptionState e = d.Options();
    d.Text2[0]->setText(QStringLiteral("/data/運賃"));
    e.FareDataFolder = QStringLiteral("/data/運賃");
    d.Text2[1]->setText(QStringLiteral("/data/放送"));
    e.AnnouncementFolder = QStringLiteral("/data/放送");
    d.Check1->setChecked(true);
    e.AutoTicketNumbers = true;
    d.Command5[0]->setBackColor(0x000001);
    d.Command5[1]->setBackColor(0x000002);
    d.Command5[2]->setBackColor(0x000003);
    e.TicketNumberColors = {0x000001, 0x000002, 0x000003};
    d.Combo2->setCurrentIndex(7);
    e.TicketNumberStyle = 7;
    d.Check2->setChecked(true);
    e.PadSingleDigit = true;
    d.Option3[1]->setChecked(true);
    e.PanelImagesIndividual = true;
    d.Option3[2]->setChecked(true); // ON1 user panel
    // The order is OFF, ON1, ON2, so the user panel for ON1 is the middle flag.
    e.UserPanelSelected = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        d.txtSelectPanel[i]->setText(QStringLiteral("panel%1.bmp").arg(i));
        e.UserPanelFiles[i] = QStringLiteral("panel%1.bmp").arg(i);
    }
    d.Command8[0]->setBackColor(0x000004);
    d.Command8[1]->setBackColor(0x000005);
    d.Command8[2]->setBackColor(0x000006);
    e.DigitBackColor = 0x000004;
    e.DigitUnlitColor = 0x000005;
    e.DigitLitColor = 0x000006;
    d.Check3[0]->setChecked(true);
    // The lists count from 0 and the fields from 1: position 9 is cell 10, and position 149
    // further down is column 150.
    d.Combo4[0]->setCurrentIndex(9);
    // The count-from-zero flag that goes with the stop order. It has no cell list of its own.
    d.Check3[4]->setChecked(true);
    d.Check3[1]->setChecked(true);
    d.Combo4[1]->setCurrentIndex(19);
    d.Check3[2]->setChecked(true);
    d.Combo4[2]->setCurrentIndex(29);
    d.Check3[3]->setChecked(true);
    d.Combo4[3]->setCurrentIndex(39);
    d.Combo4[4]->setCurrentIndex(149);
    e.InfoStopOrderOn = e.InfoCountFromZero = e.InfoTicketNumberOn = true;
    e.InfoRouteNumberOn = e.InfoColumnOn = true;
    e.InfoStopOrderCell = 10;
    e.InfoTicketNumberCell = 20;
    e.InfoRouteNumberCell = 30;
    e.InfoColumnCell = 40;
    e.InfoColumnIndex = 150;
    d.Command9[0]->setBackColor(0x000007);
    d.Command9[1]->setBackColor(0x000008);
    e.StopNameBackColor = 0x000007;
    e.StopNameForeColor = 0x000008;
    // The font mode is the list position itself, with no 1 added, unlike the cells above.
    d.Combo3->setCurrentIndex(3);
    e.StopNameFontMode = 3;
    d.Check4->setChecked(true);
    e.StopNameBold = true;
    // Index 2 is skipped, and no field below is expected from it. Boxes 0 and 1 hold the route-set
    // and reset sounds, 3 to 6 those of the pre-announcement and 7 to 10 those of the step.
    const int boxes[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int i : boxes)
        d.txtSelectSound[i]->setText(QStringLiteral("s%1.wav").arg(i));
    e.RouteSetSound = QStringLiteral("s0.wav");
    e.ResetSound = QStringLiteral("s1.wav");
    e.PreAnnounceSoundFile = QStringLiteral("s3.wav");
    e.PreAnnounceSoundFiles = {QStringLiteral("s4.wav"), QStringLiteral("s5.wav"),
                               QStringLiteral("s6.wav")};
    e.StepSoundFile = QStringLiteral("s7.wav");
    e.StepSoundFiles = {QStringLiteral("s8.wav"), QStringLiteral("s9.wav"),
                        QStringLiteral("s10.wav")};
    // The first button of this pair switches the step synchronisation on. Option7[1], further
    // down, is the second of its pair and switches the other one off.
    d.Option6[0]->setChecked(true);
    e.StepSoundSync = true;
    // Option2 holds two independent pairs: the buttons up to 1 belong to the step sound and the
    // next two to the pre-announcement. Selecting number 3 later must not undo this choice.
    d.Option2[1]->setChecked(true);
    e.StepSoundByColumn = true;
    d.Combo1->setCurrentIndex(74);
    e.StepSoundColumn = 75;
    d.Option7[1]->setChecked(true);
    e.PreAnnounceSoundSync = false;
    d.Option2[3]->setChecked(true);
    e.PreAnnounceByFlag = true;
    d.chkUseSeiriPrev->setChecked(true);
    e.UseTicketPreview = true;
    d.txtSeiriPlgDir->setText(QStringLiteral("ticket.4SP"));
    e.TicketPluginFile = QStringLiteral("ticket.4SP");
    d.Option4[2]->setChecked(true);
    e.TicketDateMode = 2;
    // The label serves as a control as well: its text is the fixed date, and setting it changes
    // the state.
    d.Label10->setText(QStringLiteral("2001/02/03"));
    e.TicketFixedDate = QStringLiteral("2001/02/03");
    d.setCustomColors({1, 2, 3});
    e.CustomColors = {1, 2, 3};
    QCOMPARE(Describe(d.Options()), Describe(e));

    // Setting the other option of a pair moves the field back.
    d.Option3[0]->setChecked(true);
    d.Option3[4]->setChecked(true); // ON2 built-in: nothing changes
    d.Option3[6]->setChecked(true); // OFF user panel
    d.Option4[1]->setChecked(true);
    d.Option6[1]->setChecked(true);
    QCOMPARE(d.Options().PanelImagesIndividual, false);
    // ON1 keeps the user panel from before and OFF has gained one; ON2 was built-in already.
    QCOMPARE(d.Options().UserPanelSelected, (std::array<bool, 3>{true, true, false}));
    QCOMPARE(d.Options().TicketDateMode, qint16(1));
    QCOMPARE(d.Options().StepSoundSync, false);
    // Deselecting a selected option changes nothing.
    d.Option4[1]->setChecked(false);
    QCOMPARE(d.Options().TicketDateMode, qint16(1));
}

// Repeats a few edits with real mouse and key events. A control receives them only while it is
// visible, so the button of its page is clicked first.
void tst_Options::userEditsLandToo()
{
    m_dlg->show();
    QTest::mouseClick(m_dlg->Option1[0], Qt::LeftButton);
    QTest::keyClicks(m_dlg->Text2[1], QStringLiteral("/tmp/tp"));
    QCOMPARE(m_dlg->Options().AnnouncementFolder, QStringLiteral("/tmp/tp"));
    QTest::mouseClick(m_dlg->Option1[3], Qt::LeftButton);
    Tick(m_dlg->Check4);
    QVERIFY(m_dlg->Options().StopNameBold);
    QTest::mouseClick(m_dlg->Option1[5], Qt::LeftButton);
    // The preview has to be switched on first, because the frame with the date options stays
    // hidden until then.
    Tick(m_dlg->chkUseSeiriPrev);
    Tick(m_dlg->Option4[2]);
    QCOMPARE(m_dlg->Options().TicketDateMode, qint16(2));
}

// Tells turn which page button to click before a switch can be reached with the mouse.
int tst_Options::pageOf(Rule rule) const
{
    switch (rule) {
    case Rule::TicketGroup:
    case Rule::PanelFrames:
        return 1;
    case Rule::StopOrder:
    case Rule::TicketNumber:
    case Rule::RouteNumber:
    case Rule::DataColumn:
        return 2;
    case Rule::Preview:
        return 5;
    }
    // Reached only for a value outside the enumeration, since the switch covers every rule.
    return 0;
}

// Lists the widgets that a rule switches. They are looked up again at each call, from the dialog
// that init has built for the current row.
QList<QWidget *> tst_Options::governed(Rule rule) const
{
    frmOption &d = *m_dlg;
    switch (rule) {
    case Rule::TicketGroup:
        return {d.fraTicketNumbers};
    case Rule::StopOrder:
        return {d.Combo4[0], d.Check3[4]};
    case Rule::TicketNumber:
        return {d.Combo4[1]};
    case Rule::RouteNumber:
        return {d.Combo4[2]};
    case Rule::DataColumn:
        return {d.Combo4[3], d.Combo4[4]};
    case Rule::PanelFrames:
        return {d.fraPanelMode[0], d.fraPanelMode[1], d.fraPanelMode[2]};
    case Rule::Preview:
        return {d.fraPlugin, d.fraDate};
    }
    return {};
}

// Operates the switch of a rule, either through setChecked or with a mouse click on its page. A
// click toggles a check box whatever the value of on, so with the mouse the caller has to
// alternate between on and off.
void tst_Options::turn(Rule rule, bool on, bool byMouse)
{
    frmOption &d = *m_dlg;
    QAbstractButton *button = nullptr;
    switch (rule) {
    case Rule::TicketGroup:
        button = d.Check1;
        break;
    case Rule::StopOrder:
        button = d.Check3[0];
        break;
    case Rule::TicketNumber:
        button = d.Check3[1];
        break;
    case Rule::RouteNumber:
        button = d.Check3[2];
        break;
    case Rule::DataColumn:
        button = d.Check3[3];
        break;
    case Rule::PanelFrames:
        // This rule hangs on a pair of option buttons, so switching it off means selecting the
        // other one.
        button = on ? d.Option3[1] : d.Option3[0];
        break;
    case Rule::Preview:
        button = d.chkUseSeiriPrev;
        break;
    }
    if (!byMouse) {
        // An option button is always selected, as turn has already picked the right one of the
        // pair. A check box takes the wanted value.
        button->setChecked(qobject_cast<QRadioButton *>(button) ? true : on);
        return;
    }
    QTest::mouseClick(d.Option1[pageOf(rule)], Qt::LeftButton);
    // A failure here returns from turn alone; the calling test goes on, and its next check fails
    // as well.
    QVERIFY(button->isVisible());
    Tick(button);
}

void tst_Options::enablingRules_data()
{
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<bool>("byMouse");
    // Marks the rules whose widgets disappear when switched off instead of just being greyed out.
    QTest::addColumn<bool>("hides");
    const struct
    {
        const char *name;
        Rule rule;
        bool hides;
    } rules[] = {
        {"ticket-number group", Rule::TicketGroup, false},
        {"stop order", Rule::StopOrder, false},
        {"ticket number", Rule::TicketNumber, false},
        {"route number", Rule::RouteNumber, false},
        {"data column", Rule::DataColumn, false},
        {"per-mode panel frames", Rule::PanelFrames, true},
        {"ticket preview frames", Rule::Preview, true},
    };
    // Each rule is run twice, once with real clicks and once through setChecked, which makes 14
    // rows from 7 rules.
    for (const auto &r : rules) {
        QTest::addRow("%s, by mouse", r.name) << r.rule << true << r.hides;
        QTest::addRow("%s, by program", r.name) << r.rule << false << r.hides;
    }
}

void tst_Options::enablingRules()
{
    QFETCH(Rule, rule);
    QFETCH(bool, byMouse);
    QFETCH(bool, hides);
    // Needed for the clicks alone. In the rows run by program the dialog stays hidden.
    if (byMouse)
        m_dlg->show();
    const auto check = [&](bool on) {
        for (QWidget *w : governed(rule)) {
            QCOMPARE(w->isEnabled(), on);
            // isHidden reports what was set on the widget itself. isVisible would be false in the
            // rows where the dialog is not shown, whatever the rule did.
            if (hides)
                QCOMPARE(!w->isHidden(), on);
        }
    };
    // Each rule is off on first start. This also gives the click in turn a known state to toggle.
    check(false);
    turn(rule, true, byMouse);
    check(true);
    if (rule == Rule::PanelFrames) {
        // Every one of the eight options re-evaluates the rule; a per-mode choice keeps it.
        m_dlg->Option3[5]->setChecked(true);
        check(true);
    }
    turn(rule, false, byMouse);
    check(false);
}

// Switching an item off disables its list and flag but keeps what they hold. Position 5 is still
// there and still means cell 6, so switching the item on again brings the old choice back.
void tst_Options::disabledListsKeepTheirChoice()
{
    frmOption &d = *m_dlg;
    d.Check3[0]->setChecked(true);
    d.Combo4[0]->setCurrentIndex(5);
    d.Check3[4]->setChecked(true);
    d.Check3[0]->setChecked(false);
    QVERIFY(!d.Combo4[0]->isEnabled());
    QVERIFY(!d.Check3[4]->isEnabled());
    QCOMPARE(d.Combo4[0]->currentIndex(), 5);
    QCOMPARE(d.Options().InfoStopOrderCell, qint16(6));
    QVERIFY(d.Options().InfoCountFromZero);
    QVERIFY(!d.Options().InfoStopOrderOn);
}

void tst_Options::pages()
{
    frmOption &d = *m_dlg;
    // 9570 / 15 and 5610 / 15 give a dialog of 638 by 374 pixels.
    QCOMPARE(d.size(), QSize(9570 / 15, 5610 / 15));
    QCOMPARE(d.Option1[0]->text(), QStringLiteral("運賃データと　放送用データ"));
    // The wide space in the caption becomes a line break for display, while text() keeps the
    // space. A caption without one, such as that of page 3, comes back unchanged.
    QCOMPARE(settings::PageButton::DisplayText(d.Option1[0]->text()),
             QStringLiteral("運賃データと\n放送用データ"));
    QCOMPARE(settings::PageButton::DisplayText(d.Option1[5]->text()),
             QStringLiteral("整理券\nプレビュー"));
    QCOMPARE(settings::PageButton::DisplayText(d.Option1[3]->text()), QStringLiteral("停名の設定"));
    QCOMPARE(d.fraPage[4]->title(),
             QStringLiteral("サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）"));

    d.show();
    QCOMPARE(d.currentPage(), 0);
    QVERIFY(d.fraPage[0]->isVisible());
    QTest::mouseClick(d.Option1[4], Qt::LeftButton);
    QCOMPARE(d.currentPage(), 4);
    QVERIFY(d.fraPage[4]->isVisible());
    QVERIFY(!d.fraPage[0]->isVisible());

    // The sound page's sub-frames: forward and back first.
    QVERIFY(d.Option5[1]->isChecked());
    QVERIFY(d.fraStepSound->isVisible());
    QTest::mouseClick(d.Option5[0], Qt::LeftButton);
    QVERIFY(d.fraPreSound->isVisible());
    QVERIFY(!d.fraStepSound->isVisible());

    // Shown again on the page last chosen.
    d.hide();
    d.show();
    // Hiding and showing must reset neither the page nor the sub-frame chosen within it.
    QCOMPARE(d.currentPage(), 4);
    QVERIFY(d.Option1[4]->isChecked());
    QVERIFY(d.fraPreSound->isVisible());
}

// Escape normally rejects a QDialog and close() normally hides it. Here both leave the dialog
// open, and the title bar offers no close button.
void tst_Options::noCancel()
{
    QVERIFY(!(m_dlg->windowFlags() & Qt::WindowCloseButtonHint));
    m_dlg->show();
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    QVERIFY(m_dlg->isVisible());
    m_dlg->close();
    QVERIFY(m_dlg->isVisible());
}

void tst_Options::setProp_data()
{
    // The mode picks one of three label colours and has to come back as the mode of the switch.
    // The last row asks for mode 3, which is refused, so colour and mode stay those of ON1.
    QTest::addColumn<int>("mode");
    QTest::addColumn<Colorref>("labelColor");
    QTest::addColumn<int>("switched");
    QTest::newRow("OFF") << 0 << Colorref(0x000011) << 0;
    QTest::newRow("ON1") << 1 << Colorref(0x000022) << 1;
    QTest::newRow("ON2") << 2 << Colorref(0x000033) << 2;
    QTest::newRow("no such mode: ON1 kept") << 3 << Colorref(0x000022) << 1;
}

void tst_Options::setProp()
{
    QFETCH(int, mode);
    QFETCH(Colorref, labelColor);
    QFETCH(int, switched);
    frmOption &d = *m_dlg;
    Form1 &p = *m_panel;
    // Gives the row with the invalid mode a known mode to fall back on.
    m_console->session.setBacklight(1);
    m_console->session.setBacklight(mode);
    // Drops the switches made while setting up, so that only the one caused by SetProp is counted.
    m_console->calls.clear();
    d.setTicketNumberColors({0x000011, 0x000022, 0x000033});
    // With the automatic numbers off, the labels have to be hidden but still receive colour and
    // caption.
    d.Check1->setChecked(false);
    d.Combo2->setCurrentIndex(3);
    d.Check2->setChecked(true);
    d.Command8[0]->setBackColor(0x010101);
    d.Command8[1]->setBackColor(0x020202);
    d.Command8[2]->setBackColor(0x030303);
    d.Command9[0]->setBackColor(0x040404);
    d.Command9[1]->setBackColor(0x050505);
    d.Check4->setChecked(true);
    // Index 0 is the template and not a cell. Its colour is remembered and its label made visible,
    // so that a loop starting at 0 instead of 1 would be caught.
    const Colorref templateBack = p.Degit[0]->BackColor();
    p.lblSeiriNum[0]->setVisible(true);

    d.SetProp();

    for (int n = 1; n <= 72; ++n) {
        QVERIFY(p.lblSeiriNum[n]->isHidden());
        QCOMPARE(TextColor(p.lblSeiriNum[n]), panel::ToQColor(labelColor));
        QCOMPARE(p.Degit[n]->BackColor(), Colorref(0x010101));
        QCOMPARE(p.Degit[n]->BaseForeColor(), Colorref(0x020202));
        QCOMPARE(p.Degit[n]->DegitForeColor(), Colorref(0x030303));
    }
    QVERIFY(!p.lblSeiriNum[0]->isHidden());
    QCOMPARE(p.Degit[0]->BackColor(), templateBack);
    // The hidden labels still get their captions: style 3 with the pad flag.
    QCOMPARE(p.lblSeiriNum[1]->text(), QStringLiteral("な し"));
    // From cell 2 on, style 3 shows the cell's own number in full-width digits. The pad flag turns
    // 2 into two digits, while 72 already has two.
    QCOMPARE(p.lblSeiriNum[2]->text(), QStringLiteral("０２"));
    QCOMPARE(p.lblSeiriNum[72]->text(), QStringLiteral("７２"));
    // The clock's digits take the same three colours as the cells.
    for (M_Degit *clock : p.TimeDegit) {
        QCOMPARE(clock->BackColor(), Colorref(0x010101));
        QCOMPARE(clock->BaseForeColor(), Colorref(0x020202));
        QCOMPARE(clock->DegitForeColor(), Colorref(0x030303));
    }
    QCOMPARE(p.ChimeiCtl->BackColor(), Colorref(0x040404));
    QCOMPARE(p.ChimeiCtl->ForeColor(), Colorref(0x050505));
    // Nothing was selected in the font list, and -1 is passed on to the panel as it is.
    QCOMPARE(p.ChimeiCtl->FontMode(), qint16(-1));
    QVERIFY(p.ChimeiCtl->FontBold());

    // The backlight switch runs last, with the mode selected on the console.
    QCOMPARE(m_console->calls, QList<int>{switched});
    // The recorder saw the new colour and font mode, so both were in place before the switch.
    QCOMPARE(m_console->cellBackAtSwitch, Colorref(0x010101));
    QCOMPARE(m_console->fontModeAtSwitch, qint16(-1));
}

void tst_Options::setPropWithLabelsShown()
{
    m_dlg->setAutoTicketNumbers(true);
    // Style 1 counts from 0, so cell 1 shows a 0. It stays a single digit because the pad flag is
    // off.
    m_dlg->Combo2->setCurrentIndex(1);
    m_dlg->Combo3->setCurrentIndex(2);
    m_dlg->SetProp();
    for (int n = 1; n <= 72; ++n)
        QVERIFY(!m_panel->lblSeiriNum[n]->isHidden());
    // The template's label stays hidden even when the labels of the cells are shown.
    QVERIFY(m_panel->lblSeiriNum[0]->isHidden());
    QCOMPARE(m_panel->lblSeiriNum[1]->text(), QStringLiteral("０"));
    QCOMPARE(m_panel->ChimeiCtl->FontMode(), qint16(2));
}

void tst_Options::okAppliesAndHides_data()
{
    QTest::addColumn<bool>("byOk");
    QTest::newRow("OK") << true;
    // An importer's "set this route now" takes the options as they stand.
    QTest::newRow("applied from outside") << false;
}

void tst_Options::okAppliesAndHides()
{
    QFETCH(bool, byOk);
    m_dlg->show();
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    if (byOk)
        QTest::mouseClick(m_dlg->Command4, Qt::LeftButton);
    else
        m_dlg->store().apply();
    QVERIFY(!m_dlg->isVisible());
    // One switch, with mode 0, as no other mode was chosen on this session.
    QCOMPARE(m_console->calls, QList<int>{0});
    // Ended once, as taken: what follows an accepted dialog (the settings' save) runs once.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    // Applied while hidden, the dialog stays as it is.
    m_dlg->store().apply();
    QCOMPARE(finished.size(), 1);
}

void tst_Options::cancelledColourKeepsColourAndRefreshesPreview()
{
    frmOption &d = *m_dlg;
    d.show();
    QTest::mouseClick(d.Option1[2], Qt::LeftButton);
    // Three different colours, so the checks below can tell which button each part of the preview
    // took its colour from.
    d.Command8[0]->setBackColor(0x112233);
    d.Command8[1]->setBackColor(0x445566);
    d.Command8[2]->setBackColor(0x778899);
    // Until a digit colour button is used, the preview keeps its own colours.
    QCOMPARE(d.M_Degit1->BackColor(), Colorref(0x808080));

    OnModal([](QWidget *w) {
        // The custom colours of QColorDialog are shared by the whole application, so a change to
        // them remains even if the dialog is cancelled.
        QColorDialog::setCustomColor(4, QColor(0x0A, 0x0B, 0x0C));
        if (auto *dlg = qobject_cast<QColorDialog *>(w))
            dlg->setCurrentColor(Qt::red);
        // Closing without accepting discards the red chosen above.
        w->close();
    });
    QTest::mouseClick(d.Command8[1], Qt::LeftButton);

    QCOMPARE(d.Command8[1]->BackColor(), Colorref(0x445566));
    QCOMPARE(d.Options().DigitUnlitColor, Colorref(0x445566));
    // Although the dialog was cancelled, using the button has brought all three colours to the
    // preview.
    QCOMPARE(d.M_Degit1->BackColor(), Colorref(0x112233));
    QCOMPARE(d.M_Degit1->BaseForeColor(), Colorref(0x445566));
    QCOMPARE(d.M_Degit1->DegitForeColor(), Colorref(0x778899));
    // The changed custom colour is kept in the options in Colorref order: 0x0A, 0x0B, 0x0C as red,
    // green and blue read as 0x0C0B0A.
    QCOMPARE(d.Options().CustomColors[4], Colorref(0x0C0B0A));
}

// Digit colours another client puts in the store (the settings file) reach the buttons and
// the preview cell alike.
void tst_Options::previewFollowsColoursSetElsewhere()
{
    frmOption &d = *m_dlg;
    d.ensurePages();
    settings::OptionState o = d.Options();
    o.DigitBackColor = 0x010203;
    o.DigitUnlitColor = 0x040506;
    o.DigitLitColor = 0x070809;
    // A state set on the store refreshes the preview at once. Setting the colour on a button
    // directly does not, as the test above shows.
    d.store().set(o);
    QCOMPARE(d.Command8[0]->BackColor(), Colorref(0x010203));
    QCOMPARE(d.M_Degit1->BackColor(), Colorref(0x010203));
    QCOMPARE(d.M_Degit1->BaseForeColor(), Colorref(0x040506));
    QCOMPARE(d.M_Degit1->DegitForeColor(), Colorref(0x070809));
}

void tst_Options::chosenColourBecomesTheFace()
{
    frmOption &d = *m_dlg;
    // Enables the group that holds the colour buttons; a disabled button would ignore the click.
    d.setAutoTicketNumbers(true);
    d.show();
    QTest::mouseClick(d.Option1[1], Qt::LeftButton);
    QColor start;
    OnModal([&start](QWidget *w) {
        if (auto *dlg = qobject_cast<QColorDialog *>(w)) {
            start = dlg->currentColor();
            dlg->setCurrentColor(QColor(0x12, 0x34, 0x56));
            static_cast<QDialog *>(dlg)->accept();
            return;
        }
        // Closes any other kind of window too, so that the click below returns and the checks fail
        // instead of the test hanging.
        w->close();
    });
    QTest::mouseClick(d.Command5[0], Qt::LeftButton);
    // The dialog opens on the button's present colour, which on first start is 0x8000, a green of
    // 0x80.
    QCOMPARE(start, QColor(0, 0x80, 0));
    // Red 0x12 ends up in the lowest byte, so the stored number reads 0x563412.
    QCOMPARE(d.Command5[0]->BackColor(), Colorref(0x563412));
    QCOMPARE(d.Options().TicketNumberColors[0], Colorref(0x563412));
    QCOMPARE(FaceColor(d.Command5[0]), QColor(0x12, 0x34, 0x56));
}

void tst_Options::folderButtonAndShell()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmOption &d = *m_dlg;
    d.show();
    QString title;
    OnModal([&](QWidget *w) {
        title = w->windowTitle();
        if (auto *dlg = qobject_cast<QFileDialog *>(w)) {
            dlg->setDirectory(dir.path());
            // QFileDialog makes accept protected. Calling it through QDialog is allowed and, as
            // the method is virtual, still runs the file dialog's version.
            static_cast<QDialog *>(dlg)->accept();
            return;
        }
        w->close();
    });
    QTest::mouseClick(d.Command3[0], Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("フォルダーを選択してください"));
    QCOMPARE(d.Text2[0]->text(), dir.path());
    QCOMPARE(d.Options().FareDataFolder, dir.path());

    OnModal([](QWidget *w) { w->close(); });
    QTest::mouseClick(d.Command3[0], Qt::LeftButton);
    // Cancelling keeps the folder chosen before.
    QCOMPARE(d.Text2[0]->text(), dir.path());

    UrlCatcher catcher;
    // While this is set, file URLs go to the catcher and no file manager is started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTest::mouseClick(d.Command10[0], Qt::LeftButton);
    QTest::mouseClick(d.Command10[1], Qt::LeftButton); // empty box: nothing is opened
    // The handler is registered for the whole application and the catcher is local, so it has to
    // be removed before this function ends.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

void tst_Options::fileButtons_data()
{
    QTest::addColumn<bool>("sound");
    // Index of the button and of the text box that belongs to it.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstFilter");
    QTest::newRow("ON2 picture") << false << 2 << QStringLiteral("パネル画像の選択")
                                 << QStringLiteral("ビットマップ(*.bmp)");
    QTest::newRow("route-set sound")
        << true << 0 << QStringLiteral("サウンドの選択") << QStringLiteral("Waveサウンド(*.wav)");
    QTest::newRow("step sound for 3")
        << true << 10 << QStringLiteral("サウンドの選択") << QStringLiteral("Waveサウンド(*.wav)");
}

void tst_Options::fileButtons()
{
    QFETCH(bool, sound);
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QString, firstFilter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(sound ? QStringLiteral("音.wav") : QStringLiteral("面.bmp"));
    // Creates an empty file, since a dialog for opening files does not accept a name that does not
    // exist. The temporary QFile closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    frmOption &d = *m_dlg;
    // The picture buttons are in frames that stay hidden until individual images are chosen.
    d.Option3[1]->setChecked(true);
    d.show();
    // The sound buttons are on page 4, the picture buttons on page 1.
    QTest::mouseClick(d.Option1[sound ? 4 : 1], Qt::LeftButton);
    QPushButton *button = sound ? d.cmdSelectSound[index] : d.Command6[index];
    QLineEdit *box = sound ? d.txtSelectSound[index] : d.txtSelectPanel[index];

    QString shownTitle;
    QStringList filters;
    OnModal([&](QWidget *w) {
        shownTitle = w->windowTitle();
        if (auto *dlg = qobject_cast<QFileDialog *>(w)) {
            filters = dlg->nameFilters();
            // selectFile leaves the name box alone while it has the focus, which it gets as
            // soon as the dialog is activated: take it away first.
            if (QWidget *focused = dlg->focusWidget())
                focused->clearFocus();
            dlg->selectFile(file);
            static_cast<QDialog *>(dlg)->accept();
            return;
        }
        w->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(shownTitle, title);
    QCOMPARE(filters.size(), 3);
    // The common format has to come first, since a file dialog starts with its first filter. The
    // text after the given beginning is left open.
    QVERIFY2(filters[0].startsWith(firstFilter), qPrintable(filters[0]));
    QCOMPARE(box->text(), file);

    // The second time the dialog is closed without a choice, and the file has to stay.
    OnModal([](QWidget *w) { w->close(); });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(box->text(), file);
    const settings::OptionState &o = d.Options();
    // Box 10 is the last of the three step sounds, so it is element 2 of StepSoundFiles. Picture
    // box 2 has the same index in UserPanelFiles.
    QCOMPARE(sound ? (index == 0 ? o.RouteSetSound : o.StepSoundFiles[2]) : o.UserPanelFiles[2],
             file);
}

void tst_Options::fixedDate()
{
    frmOption &d = *m_dlg;
    // Without the preview the date frame is hidden, and its button could not be clicked.
    d.chkUseSeiriPrev->setChecked(true);
    d.show();
    QTest::mouseClick(d.Option1[5], Qt::LeftButton);
    OnModal([](QWidget *w) {
        // The calendar and the button box are found by type, so the test does not depend on how
        // the date dialog names its parts.
        if (auto *calendar = w->findChild<QCalendarWidget *>())
            calendar->setSelectedDate(QDate(2024, 3, 5));
        if (auto *box = w->findChild<QDialogButtonBox *>()) {
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return;
        }
        w->close();
    });
    QTest::mouseClick(d.Command7, Qt::LeftButton);
    // Month and day are padded to two digits, the same form as the first-start date.
    QCOMPARE(d.Label10->text(), QStringLiteral("2024/03/05"));
    QCOMPARE(d.Options().TicketFixedDate, QStringLiteral("2024/03/05"));

    // Closed without OK, the date dialog has to leave the date alone.
    OnModal([](QWidget *w) { w->close(); });
    QTest::mouseClick(d.Command7, Qt::LeftButton);
    QCOMPARE(d.Options().TicketFixedDate, QStringLiteral("2024/03/05"));
}

// Widgets need a QApplication, which this macro creates when Qt Widgets is in use. It also defines
// main, so this test is a program of its own. The .moc file included after it belongs to the
// Q_OBJECT classes declared in this source file.
QTEST_MAIN(tst_Options)
#include "tst_options.moc"

#pragma once
// Application core: the control panel "集中操作盤" (the driver's console), the shared start-up
// and shutdown, and main(). The console is thin: it lays out its controls, hands their events
// to the session (core/), which owns the route, the entry and the tape's position, and follows
// the session's signals; the options dialog (settings/) and the ticket preview (ticket/) are
// its own.

#include <QImage>
#include <QKeySequence>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "core/Session.h"
#include "fare/ConsoleHost.h"
#include "fare/RouteSetting.h"
#include "reslib/reslib.h"
#include "settings/OptionsStore.h"
#include "sound/mdlM_Tape.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;

class frmCtl : public QWidget
{
    Q_OBJECT
public:
    using SoundPlayer = core::Session::SoundPlayer;

    frmCtl(const settings::OptionsStore &options, core::Session &session,
           QWidget *parent = nullptr);

    // Entry frames: index 1 the keypad, index 0 the digit lists.
    std::array<QFrame *, 2> Frame1{};
    std::array<QPushButton *, 12> CommandButton1{};
    std::array<QLabel *, 3> Label2{};
    std::array<QPushButton *, 2> Command1{};
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    // Null until ensureDigitLists().
    std::array<QListWidget *, 5> List2{};
    std::array<QListWidget *, 3> List3{};
    QCheckBox *Check1 = nullptr;
    std::array<QPushButton *, 2> Command2{};
    QGroupBox *grpM_Tape = nullptr;
    QPushButton *cmdTapeBack = nullptr;
    QPushButton *cmdTapeNext = nullptr;
    QPushButton *cmdTapeSet = nullptr;
    QPushButton *cmdTapeStop = nullptr;
    QGroupBox *Frame2 = nullptr;
    std::array<QRadioButton *, 3> Option4{};
    QFrame *Frame6 = nullptr;
    std::array<QScrollBar *, 2> HScroll1{};
    std::array<QLabel *, 2> Label1{};
    std::array<QLabel *, 2> Label3{};
    QCheckBox *Check2 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command8 = nullptr;
    // Ticket preview area, right of the console's normal width.
    QCheckBox *Check4 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *picSeirikenPrev = nullptr;
    QComboBox *Combo1 = nullptr;
    QMenu *MnuHide = nullptr;

    // The backlight switch of mode 0..2, with the options of that mode.
    void Option4_Click(int mode);

    // The console's keys work in this window too (a display window of its own).
    void addKeyWindow(QWidget *window);
    // The stop button in a row of its own below the controls, keyed by S and Space from every
    // key window; its clicks are for the caller to connect. Made once.
    QPushButton *addStopButton();
    QPushButton *stopButton() const { return m_stopButton; }

    // Asked when the user closes the console; returns whether the close goes ahead.
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }

    // Opens the options dialog for 設定...; Startup owns the dialog.
    void setOptionsOpener(std::function<void()> opener) { m_openOptions = std::move(opener); }

    // Opens or closes the ticket preview area by the state of Check4.
    void Check4_Click();
    // Whether the preview area is open; the settings restore opens or closes it (the toggle's
    // own handling).
    bool previewOpen() const;
    void setPreviewOpen(bool open);
    // Room below the controls for a row of another part's (the stop button), kept whether the
    // preview is open or not. Returns the top of the row.
    int reserveBottomRow(int height);
    // A ticket plug-in loaded: the preview box takes its ticket's size, the list its companies.
    void showTicketPlugin(const QString &path, const reslib::PluginInfo &info);
    // The companies of the plug-in before no longer apply.
    void clearCompanies();
    // Puts the preview's persistent picture on the clipboard at the box's full size.
    void MnuHideCopy_Click();

    // A double-click on entry frame v: the session's entry frame, which the console follows
    // by putting the other frame in front.
    void Frame1_DblClick(int v);
    // The digit lists of the list frame, built the first time that frame comes to the front
    // (or a caller needs them): they are the console's costliest controls, and the keypad
    // is in front at a first start.
    void ensureDigitLists();

    // Route setting from an entry; a route that could not be set gets its message box.
    fare::routesetting::RouteSetOutcome SetRoute(const QString &routeText,
                                                 const QString &sectionText);
    // "設定...": the options dialog, then the stop name sent again.
    void Command4_Click();
    // "ﾊﾞｰｼﾞｮﾝ"
    void Command8_Click();
    // "送り", "戻し", "■", "調整"
    void cmdTapeNext_Click();
    void cmdTapeBack_Click();
    void cmdTapeStop_Click();
    void cmdTapeSet_Click();

    void setSoundPlayer(SoundPlayer playSound) { m_session.setSoundPlayer(std::move(playSound)); }
    // Selected company of the ticket preview, -1 when none.
    int CompanyIndex() const;
    // The ticket preview's picture last shown.
    QImage *TicketPreviewImage() { return &m_ticketPreview; }

    core::Session &session() { return m_session; }
    fare::RouteState &Route() { return m_session.route(); }
    // The announcement tape of the route set.
    mdlM_Tape &Tape() { return m_session.tape(); }
    const settings::OptionState &Options() const { return m_options.options(); }
    // The ticket preview's picture as it now stands (the ticket library draws it).
    void showTicketPreview(const QImage &picture);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The session's scroll values on the bars and their read-outs.
    void showScroll(int speed, int startWait);
    // Entry frame v as the session stores it: the other frame in front.
    void showEntryFrame(int v);
    void setupRoute();
    void setupConsole();
    void setupKeys();
    void setupLayout();
    void setupEntryFrames();
    void setupKeypadRegions();
    void setupBacklight();
    void setupPreview();
    void layoutPreview();
    // The controls as the session says they are.
    void showControls(const core::ConsoleControls &c, quint32 parts);

    const settings::OptionsStore &m_options;
    std::function<void()> m_openOptions;
    core::Session &m_session;
    std::function<bool()> m_closeHandler;
    // The console's keys and what each does, for every window that takes them.
    std::vector<std::pair<QList<QKeySequence>, std::function<void()>>> m_keyActions;
    std::vector<QWidget *> m_keyWindows;
    QPushButton *m_stopButton = nullptr;
    int m_closedHeight = 0;
    // The preview box's picture last shown, for the copy.
    QImage m_ticketPreview;
};

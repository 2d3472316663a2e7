#pragma once
// The start-up sequence that brings up the three windows in their order, and the shutdown
// that the console's close request leads to.

#include <QPoint>
#include <QString>

#include "core/Clock.h"
#include "core/Session.h"
#include "fare/FareDisplay.h"
#include "settings/OptionsStore.h"
#include "settings/SettingsWriter.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "ticket/TicketPreview.h"

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class PlaybackGroup;
class Form1;
class InputHold;
class ModalHold;
class frmCtl;
class frmOption;
class FareTableOnDemand;
namespace checkui {
class frmFareTable;
}
namespace lcd {
class DisplayStyles;
}
namespace panel {
class PanelDisplay;
struct PanelAppearance;
} // namespace panel
namespace timetable {
class SessionPlayback;
}

class QWidget;

// The panel's appearance that the options give, with the label colour of backlight mode 0..2.
panel::PanelAppearance AppearanceOf(const settings::OptionState &o, int backlightMode);
// The panel follows the session's backlight switch (its error box over messageOwner) and the
// display options whenever they are applied: the appearance first, then the switch of the
// mode selected, which takes the mode's picture and label colour. Startup's wiring; tests that
// make the windows themselves wire them the same way.
void ConnectPanel(Form1 &panel, core::Session &session, settings::OptionsStore &store,
                  QWidget *messageOwner);

class Startup
{
public:
    // settingsPath: where the settings file is read and written; empty for the program's own.
    explicit Startup(const QString &settingsPath = QString());
    ~Startup();

    void Run();
    // The close request of the console or the panel: asks, and on Yes shuts down in order and ends
    // the run.
    bool RequestClose();
    // What ends the run after the shutdown; the event loop's exit unless replaced (tests).
    void setExitAction(std::function<void()> action) { m_exit = std::move(action); }
    // How the settings file reaches the disk, on the writer's thread (tests hold it up).
    // Before Run().
    void setSettingsWriteFunction(settings::SettingsWriter::WriteFunction write);

    Form1 *panel() const { return m_panel.get(); }
    frmCtl *console() const { return m_ctl.get(); }
    frmOption *options() const { return m_options.get(); }
    // The one option state, which the options dialog edits.
    settings::OptionsStore &optionsStore() { return m_optionsStore; }
    // Every display the route operation drives; the LED panel is the first. Another display
    // is added before Run().
    fare::FareDisplayFanOut &displays() { return m_displays; }
    // The simulator's state and the console's operations.
    core::Session &session() { return *m_session; }
    // The route set on the console and where it stands.
    fare::RouteState &route() { return m_session->route(); }
    mdlM_Tape &tape() { return m_tape; }
    // The LCD beside the LED panel, the stop button, zoom and capture.
    lcd::DisplayStyles *displayStyles() const { return m_styles.get(); }
    // The fare-table window of the route set (key T, or the console's right-click menu); made
    // when first asked for, with the route and the stop shown so far.
    checkui::frmFareTable *fareTable();
    // The timed ride along the route's timetable, and the console's group that drives it.
    timetable::SessionPlayback *ride() const { return m_ride.get(); }
    PlaybackGroup *playbackGroup() const { return m_playback; }

private:
    // The LCD, the stop button and capture, after the other windows.
    void SetupDisplayStyles();
    // The playback group under the stop button; its ride watches the displays.
    void SetupPlayback();
    // The stop name's face from the display styles' INI file, into the options and the panel.
    void ApplyStopNameFace();
    void SetupFareTable();
    void ResetAllDegits();
    void ApplyStartupDefaults();
    void PlaceWindows();
    void PutConsoleInCorner();
    void ShowWindows(bool consoleInCorner);
    // console, panel: where each frame's top-left is meant to be; none once it is there.
    void KeepFramesInPlace(bool consoleInCorner, std::optional<QPoint> console,
                           std::optional<QPoint> panel, int attemptsLeft);
    void Shutdown();
    // Every window's settings handed to the writer thread; 0 when they cannot be stored (the
    // box has been shown).
    quint64 SaveInBackground();
    void SettingsWritten(quint64 upTo, const std::optional<codec::FileError> &error);

    core::SystemClock m_clock;
    settings::OptionsStore m_optionsStore;
    mdlM_Tape m_tape{&mdlSndAPI::PlaySlotSound};
    ticket::TicketPreview m_ticket;
    std::unique_ptr<Form1> m_panel;
    std::unique_ptr<panel::PanelDisplay> m_panelDisplay;
    fare::FareDisplayFanOut m_displays;
    std::unique_ptr<FareTableOnDemand> m_fareTable;
    std::unique_ptr<frmOption> m_options;
    std::unique_ptr<core::Session> m_session;
    std::unique_ptr<InputHold> m_inputHold;
    std::unique_ptr<frmCtl> m_ctl;
    std::unique_ptr<ModalHold> m_modalHold;
    std::unique_ptr<lcd::DisplayStyles> m_styles;
    // After the styles: it holds their stop button's latch.
    std::unique_ptr<timetable::SessionPlayback> m_ride;
    PlaybackGroup *m_playback = nullptr;
    std::unique_ptr<AppSettings> m_settings;
    QString m_settingsPath;
    std::function<void()> m_exit;
    // Last, so that it is gone first: its destructor waits for a write still asked for.
    std::unique_ptr<settings::SettingsWriter> m_writer;
    quint64 m_exitAfterWrite = 0; // the shutdown's request; the run ends when it has ended
    bool m_asking = false;
};

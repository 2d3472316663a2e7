#pragma once
// The display styles side by side: the LED panel and the LCD are both driven by the route
// operation at all times, and the style chosen decides which one is shown, so a switch takes
// effect at once with the stop that is shown. Here too: the stop request with its lamp on both
// styles (the button, the keys and the LED panel's lamp are the windows' own; Startup connects
// them), the zoom window, copy, save and the recording of the display shown, and the settings
// of the styles in their INI file.

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "Capture.h"
#include "LcdSettings.h"

class ChimeiCtl_A;

namespace fare {
class FareDisplay;
class FareDisplayFanOut;
} // namespace fare

namespace lcd {

// The largest zoom (1..4) at which a window of size `base` fits `available`; 1 when none does.
int LargestFittingZoom(QSize base, QSize available);

// Where the LCD goes when it has no place of its own yet: where the LED panel stands unless
// it would cover the console there; else beside the console on the same screen (below,
// above, right, left, in that order), where it fits whole.
QPoint FirstLcdPlace(QPoint panel, QSize lcd, QRect console, QRect available);

class LcdDisplay;
class LcdPanel;
class StopRequest;

class DisplayStyles : public QObject
{
    Q_OBJECT
public:
    // ticketStyle gives the options' ticket-number style and the leading-zero flag at the
    // moment of use; chime plays the stop button's sound; owner is the window the menu, the
    // dialogs and the boxes stand over (none: their own); keepClear is where the LCD and the
    // zoom window stand clear of when they have no place of their own yet.
    struct Hooks
    {
        std::function<std::pair<qint16, bool>()> ticketStyle;
        std::function<void(const QString &file)> chime;
        QWidget *owner = nullptr;
        std::function<QRect()> keepClear;
    };

    // panel: the LED style's window, which is shown, hidden and copied. What it paints comes
    // in through ledPainted().
    DisplayStyles(QWidget &panel, fare::FareDisplayFanOut &displays, Hooks hooks,
                  QString settingsPath = QString());
    ~DisplayStyles() override;

    // Shows the chosen style in place of the LED panel; once the windows are placed.
    void start();
    // Hides every window of the styles (the shutdown).
    void hideAll();

    const LcdSettings &settings() const { return m_settings; }
    // Takes effect at once and is written to the INI file.
    void setSettings(const LcdSettings &settings);
    // The console's backlight switch: 0 OFF, 1 ON1, 2 ON2.
    void setBacklightMode(int mode);
    // The ticket-number style of the options changed.
    void ticketStyleChanged();

    // The stop button, from any window that offers one: the lamp lights until the next stop.
    void pressStopButton();
    bool stopLampLit() const;
    StopRequest &stopRequest() { return *m_stop; }
    LcdPanel &lcdPanel() { return *m_lcd; }
    LcdDisplay &lcdDisplay() { return *m_display; }
    ZoomView &zoomView() { return *m_zoomView; }

    // The shown display's picture at its zoom, as copy, save and the recording take it.
    QImage currentPicture() const;
    void copyPicture() const;
    // Empty on success, else the file and the reason.
    QString savePicture(const QString &path) const;
    // Starts recording into folder; an error text, empty on success.
    QString startRecording(const QString &folder);
    void stopRecording();
    const Recorder &recorder() const { return m_recorder; }

    // The dialog of the styles' settings; what the user takes applies at once.
    void editSettings(QWidget *parent);
    // The context menu of the displays, at a global position.
    void showMenu(const QPoint &globalPos);
    // Null until the first right click.
    QMenu *menu() const { return m_menu; }

    // A paint of the LED panel or of an element of it, rect in the element's coordinates: the
    // zoom window and the recording follow what it shows.
    void ledPainted(QWidget *element, const QRect &rect);

signals:
    // The stop lamp lit or out; the LED panel shows its lamp before a picture is taken of it.
    void stopLampChanged(bool lit);

private:
    void setupStopRequest();
    void setupMenu();
    void applyStyle();
    void applyTheme();
    void pictureChanged();
    void saveSettings(bool atExit);
    void updateBegun();
    void updateDone();
    void refreshMenu();
    QPoint lcdPlace() const;
    QPoint firstPlace(QSize size) const;
    // The largest zoom of a style that fits the screen its window stands on.
    int largestZoom(DisplayStyle style) const;
    QImage ledPicture() const;
    // The zoom window brought up to date: only the parts of the LED panel painted since.
    void updateZoomView();

    QWidget &m_panel;
    fare::FareDisplayFanOut &m_displays;
    Hooks m_hooks;
    QString m_settingsPath;
    LcdSettings m_settings;
    int m_backlight = 0;
    std::unique_ptr<StopRequest> m_stop;
    std::unique_ptr<LcdPanel> m_lcd;
    std::unique_ptr<LcdDisplay> m_display;
    std::unique_ptr<ZoomView> m_zoomView;
    QPointer<QMenu> m_menu;
    Recorder m_recorder;
    // Sees the route operation's calls after every display: a recording takes a picture only
    // once the cells, the name and the lamps of a stop are all shown.
    std::unique_ptr<fare::FareDisplay> m_updateWatch;
    bool m_updating = false;
    bool m_frameHeld = false;
    bool m_zoomPlaced = false;
    QString m_saveErrorShown;
    quint64 m_updates = 0;
    bool m_started = false;
    bool m_grabbing = false;
    bool m_capturePending = false;
    QRect m_ledDirty; // painted since the zoom window's picture, in panel coordinates
    // Stop-name displays whose inside alone was painted since (a scroll step): the zoom
    // window draws them from their canvas, without a grab.
    QList<QPointer<ChimeiCtl_A>> m_namesMoved;
};

} // namespace lcd

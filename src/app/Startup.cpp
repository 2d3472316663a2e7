#include "Startup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "AppSettings.h"
#include "GtfsImport.h"
#include "InputHold.h"
#include "ModalHold.h"
#include "check-ui/frmFareTable.h"
#include "codec/Cp932.h"
#include "codec/FileNames.h"
#include "frmCtl.h"
#include "lcd/Capture.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdPanel.h"
#include "panel/Backlight.h"
#include "panel/Fonts.h"
#include "panel/Form1.h"
#include "panel/PanelAppearance.h"
#include "panel/PanelDisplay.h"
#include "reslib/FileDialogs.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIo.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "timetable/SessionPlayback.h"

namespace {

// The panel has no close button, but a window manager can still ask it to close (a key, a task
// bar's menu): that request gets the console's question, and the panel stays while it is asked.
class PanelCloseRequest : public QObject
{
public:
    PanelCloseRequest(QWidget *panel, std::function<void()> ask)
        : QObject(panel)
        , m_ask(std::move(ask))
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        m_ask();
        return true;
    }

private:
    std::function<void()> m_ask;
};

bool Framed(const QWidget *w)
{
    return w->frameGeometry() != w->geometry();
}

// Whether someone moved the window after it was put at `at`: a window manager puts either the
// frame or the window itself there.
bool MovedSince(const QWidget *w, QPoint at)
{
    return w->frameGeometry().topLeft() != at && w->geometry().topLeft() != at;
}

// Puts a window's frame at `at`. A window that fitted on its screen before it had a frame
// still fits with the frame, rather than standing out past an edge by the borders.
void MoveFrame(QWidget *w, QPoint at)
{
    const QRect screen = w->screen()->availableGeometry();
    const QSize frame = w->frameGeometry().size();
    if (screen.contains(QRect(at, w->size()))) {
        at.setX(std::clamp(at.x(), screen.left(),
                           std::max(screen.left(), screen.right() + 1 - frame.width())));
        at.setY(std::clamp(at.y(), screen.top(),
                           std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    }
    if (w->pos() != at)
        w->move(at);
}

} // namespace

panel::PanelAppearance AppearanceOf(const settings::OptionState &o, int backlightMode)
{
    panel::PanelAppearance a;
    a.ticketNumbersShown = o.AutoTicketNumbers;
    a.ticketNumberStyle = o.TicketNumberStyle;
    a.padSingleDigit = o.PadSingleDigit;
    a.ticketNumberColor =
        backlightMode >= 0 && backlightMode <= 2 ? o.TicketNumberColors[size_t(backlightMode)] : 0;
    a.digitBackColor = o.DigitBackColor;
    a.digitUnlitColor = o.DigitUnlitColor;
    a.digitLitColor = o.DigitLitColor;
    a.stopNameBackColor = o.StopNameBackColor;
    a.stopNameForeColor = o.StopNameForeColor;
    a.stopNameFontMode = o.StopNameFontMode;
    a.stopNameBold = o.StopNameBold;
    a.stopNameBitmapFace = o.StopNameBitmapFace;
    return a;
}

void ConnectPanel(Form1 &panel, core::Session &session, settings::OptionsStore &store,
                  QWidget *messageOwner)
{
    QObject::connect(&session, &core::Session::backlightSwitched, &panel,
                     [&panel, messageOwner](const core::Backlight &b) {
                         panel::BacklightSetting setting;
                         setting.mode = b.mode;
                         setting.labelColor = b.labelColor;
                         setting.userPanel = b.userPanel;
                         setting.userPanelFile = b.userPanelFile;
                         panel::SwitchBacklight(panel, setting, messageOwner);
                     });
    QObject::connect(&store, &settings::OptionsStore::applied, &panel, [&panel, &session, &store] {
        const int mode = session.backlight();
        panel::ApplyAppearance(panel, AppearanceOf(store.options(), mode));
        session.setBacklight(mode);
    });
}

// The fare-table window is made the first time it is asked for: its table and lists cost
// more to make than the console, and most runs never open it. Until then the route it
// would follow is kept here, and handed to it when it is made.
class FareTableOnDemand final : public fare::FareDisplayFollower
{
public:
    checkui::frmFareTable &window()
    {
        if (!m_window) {
            m_window = std::make_unique<checkui::frmFareTable>();
            if (m_route) {
                const fare::RouteView view = m_route->view();
                m_window->RouteSet(view);
                if (m_row)
                    m_window->RowShown(view, m_row->first, m_row->second);
            }
            m_route.reset();
            m_row.reset();
        }
        return *m_window;
    }

    void RouteSet(const fare::RouteView &route) override
    {
        if (m_window)
            return m_window->RouteSet(route);
        m_route = KeptRoute{route.routeText,
                            route.routeFileName,
                            route.announcementFolder,
                            route.sectionNo,
                            {route.stops.begin(), route.stops.end()}};
        m_row.reset();
    }
    void RowShown(const fare::RouteView &route, qint16 row, bool lateNight) override
    {
        if (m_window)
            return m_window->RowShown(route, row, lateNight);
        m_row = {row, lateNight};
    }

private:
    // A route view's own copy: the view lasts only until the next route is set.
    struct KeptRoute
    {
        QString routeText, routeFileName, announcementFolder;
        qint16 sectionNo;
        std::vector<StopRecord> stops;
        fare::RouteView view() const
        {
            return {routeText, routeFileName, announcementFolder, sectionNo, stops};
        }
    };

    std::unique_ptr<checkui::frmFareTable> m_window;
    std::optional<KeptRoute> m_route;
    std::optional<std::pair<qint16, bool>> m_row;
};

Startup::Startup(const QString &settingsPath)
{
    // Qt's own buttons and dialogs speak the program's language from the first box on.
    reslib::InstallQtJapanese();
    // The digit fonts are registered on the other core while the windows are made.
    panel::StartInstallingPanelFonts();
    m_panel = std::make_unique<Form1>();
    m_panelDisplay = std::make_unique<panel::PanelDisplay>(*m_panel);
    m_displays.Add(*m_panelDisplay);
    m_options = std::make_unique<frmOption>(&m_optionsStore);
    core::Session::Ports ports;
    ports.options = [this]() -> const settings::OptionState & { return m_optionsStore.options(); };
    ports.playSound = &mdlSndAPI::PlaySlotSound;
    ports.startSound = &mdlSndAPI::StartSlotSound;
    // The ticket preview: drawn by the ticket library at the console's box size and company.
    ports.clearTicket = [this] { m_ticket.clear(m_ctl->picSeirikenPrev->size()); };
    ports.drawTicket = [this](const fare::TicketPrint &t) {
        ticket::TicketValues values;
        // Its texts travel as code page 932, as the plug-in format's own calls take them.
        values.stopName = codec::fromCp932(codec::toCp932(t.stopName));
        values.date = codec::fromCp932(codec::toCp932(t.dateText));
        values.time = codec::fromCp932(codec::toCp932(t.timeText));
        values.route = t.routeNumber;
        values.ticketNumber = t.ticketNumber;
        values.stopIndex = t.stopIndex;
        values.companyIndex = qint16(m_ctl->CompanyIndex());
        m_ticket.draw(m_optionsStore.options().TicketPluginFile, values);
    };
    m_session = std::make_unique<core::Session>(m_displays, m_tape, m_clock, std::move(ports));
    m_inputHold = std::make_unique<InputHold>();
    QObject::connect(m_session.get(), &core::Session::busyChanged, m_inputHold.get(),
                     [this](bool busy) { m_inputHold->setHeld(busy); });
    m_ctl = std::make_unique<frmCtl>(m_optionsStore, *m_session);
    m_ctl->setOptionsOpener([this] { m_options->exec(); });
    // While a dialog of either window (or the options, of none) is open, the other waits
    // disabled.
    m_modalHold = std::make_unique<ModalHold>();
    m_modalHold->hold(m_ctl.get());
    m_modalHold->hold(m_panel.get());
    QObject::connect(&m_ticket, &ticket::TicketPreview::changed, m_ctl.get(),
                     &frmCtl::showTicketPreview);
    // The console's keys work from the panel too.
    m_ctl->addKeyWindow(m_panel.get());
    ConnectPanel(*m_panel, *m_session, m_optionsStore, m_ctl.get());
    // The plug-in the options dialog loaded sizes the console's preview and lists its
    // companies; one being chosen takes the companies of the one before away.
    QObject::connect(m_options.get(), &frmOption::ticketPluginLoaded, m_ctl.get(),
                     &frmCtl::showTicketPlugin);
    QObject::connect(m_options.get(), &frmOption::ticketPluginChoosing, m_ctl.get(),
                     &frmCtl::clearCompanies);
    m_ctl->setCloseHandler([this] { return RequestClose(); });
    // The import over the options dialog; the route it asks for is set as the console sets one.
    auto *gtfsImport = new GtfsImport(m_optionsStore, *m_session, m_ctl.get());
    QObject::connect(m_options.get(), &frmOption::gtfsImportRequested, gtfsImport,
                     [this, gtfsImport] { gtfsImport->open(m_options.get()); });
    QObject::connect(gtfsImport, &GtfsImport::routeAsked, m_ctl.get(), &frmCtl::SetRoute);
    new PanelCloseRequest(m_panel.get(), [this] { RequestClose(); });
    m_settings =
        std::make_unique<AppSettings>(m_panel.get(), m_ctl.get(), m_optionsStore, *m_session);
    m_settingsPath = settingsPath.isEmpty() ? mdlIniIo::SettingsFilePath() : settingsPath;
    SetupDisplayStyles();
    SetupPlayback();
    SetupFareTable();
    setSettingsWriteFunction(&codec::WriteFileAtomically);
    // What the dialog changed is kept at once, without waiting for the exit.
    QObject::connect(m_options.get(), &QDialog::finished, m_options.get(),
                     [this] { SaveInBackground(); });
}

void Startup::setSettingsWriteFunction(settings::SettingsWriter::WriteFunction write)
{
    m_writer = std::make_unique<settings::SettingsWriter>(std::move(write));
    QObject::connect(m_writer.get(), &settings::SettingsWriter::finished, m_writer.get(),
                     [this](quint64 upTo, const std::optional<codec::FileError> &error) {
                         SettingsWritten(upTo, error);
                     });
}

quint64 Startup::SaveInBackground()
{
    std::optional<QByteArray> bytes = mdlIniIo::SettingsBytes(*m_settings);
    return bytes ? m_writer->write(m_settingsPath, std::move(*bytes)) : 0;
}

void Startup::SettingsWritten(quint64 upTo, const std::optional<codec::FileError> &error)
{
    if (error)
        mdlIniIo::ShowWriteError(*m_settings, *error);
    if (m_exitAfterWrite == 0 || upTo < m_exitAfterWrite)
        return;
    m_exitAfterWrite = 0;
    if (m_exit)
        m_exit();
    else
        QCoreApplication::exit(0);
}

void Startup::SetupFareTable()
{
    m_fareTable = std::make_unique<FareTableOnDemand>();
    m_displays.Add(*m_fareTable);
    auto *show = new QAction(QStringLiteral("運賃表(&T)..."), m_ctl.get());
    show->setShortcut(QKeySequence(Qt::Key_T));
    QObject::connect(show, &QAction::triggered, m_ctl.get(),
                     [this] { m_fareTable->window().showTable(); });
    m_ctl->addAction(show);
    m_ctl->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The key works from either display window too, as the console's keys do.
    m_panel->addAction(show);
    m_styles->lcdPanel().addAction(show);
}

void Startup::SetupDisplayStyles()
{
    lcd::DisplayStyles::Hooks hooks;
    hooks.ticketStyle = [this] {
        const settings::OptionState &o = m_options->Options();
        return std::pair<qint16, bool>{o.TicketNumberStyle, o.PadSingleDigit};
    };
    // The stop button's chime has the fourth slot to itself.
    hooks.chime = [](const QString &file) {
        mdlSndAPI::PlaySlotSound(file, QStringLiteral("S4"), 0, 0);
    };
    // Their menu and boxes stand over the console, and the LCD's first place keeps off it.
    hooks.owner = m_ctl.get();
    hooks.keepClear = [this] { return m_ctl->frameGeometry(); };
    // The styles' own settings file sits beside the settings file: perumo.display.ini.
    const QFileInfo in4(m_settingsPath);
    m_styles = std::make_unique<lcd::DisplayStyles>(
        *m_panel, m_displays, hooks,
        in4.dir().filePath(in4.completeBaseName() + QStringLiteral(".display.ini")));
    // The zoom window and the recording follow what the LED panel paints.
    QObject::connect(m_panel.get(), &Form1::painted, m_styles.get(),
                     &lcd::DisplayStyles::ledPainted);
    m_ctl->addKeyWindow(&m_styles->lcdPanel());
    m_ctl->addKeyWindow(&m_styles->zoomView());
    m_session->setStopRequest(&m_styles->stopRequest());
    // The LCD display stands in the panel's place, and is closed as the panel is.
    new PanelCloseRequest(&m_styles->lcdPanel(), [this] { RequestClose(); });
    // The stop button, its keys from all four windows and the LED panel's lamp.
    QObject::connect(m_ctl->addStopButton(), &QPushButton::clicked, m_styles.get(),
                     &lcd::DisplayStyles::pressStopButton);
    QObject::connect(m_styles.get(), &lcd::DisplayStyles::stopLampChanged, m_panel.get(),
                     &Form1::setStopLamp);
    QObject::connect(m_panel.get(), &Form1::contextMenuAsked, m_styles.get(),
                     &lcd::DisplayStyles::showMenu);
    QObject::connect(m_session.get(), &core::Session::backlightSwitched, m_styles.get(),
                     [this](const core::Backlight &b) { m_styles->setBacklightMode(b.mode); });
    QObject::connect(&m_optionsStore, &settings::OptionsStore::applied, m_styles.get(),
                     &lcd::DisplayStyles::ticketStyleChanged);
    // The stop name's face is an option of the dialog kept in the styles' INI file.
    QObject::connect(m_options.get(), &QDialog::finished, m_styles.get(), [this](int result) {
        if (result != QDialog::Accepted)
            return;
        lcd::LcdSettings s = m_styles->settings();
        s.ledBitmapFace = m_options->Options().StopNameBitmapFace;
        if (!(s == m_styles->settings()))
            m_styles->setSettings(s);
    });
    QObject::connect(m_options.get(), &frmOption::displayStyleRequested, m_styles.get(),
                     [this] { m_styles->editSettings(m_options.get()); });
}

checkui::frmFareTable *Startup::fareTable()
{
    return &m_fareTable->window();
}

Startup::~Startup()
{
    if (m_ride)
        m_displays.Remove(*m_ride);
    // A start-up that never ran still leaves no registration going on behind it.
    panel::InstallPanelFonts();
}

void Startup::Run()
{
    ResetAllDegits();
    ApplyStartupDefaults();
    m_panel->setWindowTitle(QStringLiteral("ペルモ - 型番:") + codec::ExeBaseName());
    // Every font in place before anything is shown.
    panel::InstallPanelFonts();
    PlaceWindows();
    const QPoint placed = m_ctl->pos();
    // Settings last, so that stored positions win over the placement.
    mdlIniIo::LoadIni(*m_settings, m_settingsPath);
    ApplyStopNameFace();
    // Shown only now, where the settings put them: nothing flashes at the first-start place
    // first, and a settings message never stands over a panel already on the screen.
    ShowWindows(m_ctl->pos() == placed);
    // The display style chosen takes the LED panel's place.
    m_styles->start();
}

void Startup::ApplyStopNameFace()
{
    settings::OptionState o = m_options->Options();
    o.StopNameBitmapFace = m_styles->settings().ledBitmapFace;
    m_options->setOptions(o);
    m_panel->ChimeiCtl->setBitmapFace(o.StopNameBitmapFace);
}

void Startup::ResetAllDegits()
{
    for (int n = 1; n <= 72; ++n)
        m_panel->Degit[n]->ResetDegit(false);
}

void Startup::ApplyStartupDefaults()
{
    m_options->setAutoTicketNumbers(true);
    m_options->setTicketNumberColors({0x008000, 0x00C000, 0x00C000});
    m_panel->setPicture(m_panel->imgRes[0]);
    m_panel->imgRes[1] = m_panel->imgRes[0];
    m_panel->imgRes[2] = m_panel->imgRes[0];
    m_options->SetProp();
}

void Startup::PlaceWindows()
{
    m_options->hide();
    const QRect screen = m_panel->screen()->geometry();
    m_panel->move(screen.topLeft());
    PutConsoleInCorner();
    // Rounded outline over the whole client area, 12 x 12 corner ellipse.
    QPainterPath path;
    path.addRoundedRect(QRectF(m_panel->rect()), 6, 6);
    m_panel->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void Startup::PutConsoleInCorner()
{
    const QRect screen = m_ctl->screen()->geometry();
    const QRect frame = m_ctl->frameGeometry();
    m_ctl->move(screen.right() + 1 - frame.width(), screen.bottom() + 1 - frame.height());
}

void Startup::ShowWindows(bool consoleInCorner)
{
    // Where each frame's top-left corner is meant to be: moving a window before it is shown
    // places its frame there only where the window manager follows the hint.
    const QPoint console = m_ctl->pos();
    const QPoint panel = m_panel->pos();
    m_ctl->show();
    m_ctl->raise();
    m_panel->show();
    m_panel->update();
    KeepFramesInPlace(consoleInCorner, console, panel, 20);
}

// A window manager frames a window only once it is on the screen, and says nothing when it
// has: until then the frame is the client area. Look a few times over the first second and,
// once a frame is known, put it where it was meant to be: the console's in the corner at a
// first start, title bar and borders included, or both at their restored places.
void Startup::KeepFramesInPlace(bool consoleInCorner, std::optional<QPoint> console,
                                std::optional<QPoint> panel, int attemptsLeft)
{
    QTimer::singleShot(50, m_ctl.get(), [=, this]() mutable {
        if (!m_ctl->isVisible())
            return;
        // Each window is put in place once, when its frame first shows; the panel asks for no
        // frame, and a window manager that frames it all the same is waited for as long as
        // for the console.
        if (console && Framed(m_ctl.get())) {
            if (!MovedSince(m_ctl.get(), *console)) {
                if (consoleInCorner)
                    PutConsoleInCorner();
                else
                    MoveFrame(m_ctl.get(), *console);
            }
            console.reset();
        }
        if (panel && Framed(m_panel.get())) {
            if (!MovedSince(m_panel.get(), *panel))
                MoveFrame(m_panel.get(), *panel);
            panel.reset();
        }
        if ((console || panel) && attemptsLeft > 1)
            KeepFramesInPlace(consoleInCorner, console, panel, attemptsLeft - 1);
    });
}

bool Startup::RequestClose()
{
    // One question at a time, whichever window asked.
    if (m_asking)
        return false;
    const QScopedValueRollback asking(m_asking, true);
    QMessageBox box(QMessageBox::Question, QStringLiteral("ペルモの終了確認"),
                    QStringLiteral("ペルモを終了しますか？"), QMessageBox::Yes | QMessageBox::No,
                    m_ctl.get());
    if (box.exec() != QMessageBox::Yes)
        return false;
    Shutdown();
    return true;
}

void Startup::Shutdown()
{
    m_panel->ChimeiCtl->SetChimei(QString());
    mdlSndAPI::CloseAllSounds();
    m_tape.ReleaseSpeech();
    const quint64 request = SaveInBackground();
    // Nothing after this point may ask again or run another handler.
    m_styles->hideAll();
    m_panel->hide();
    m_ctl->hide();
    // The run ends once the settings are on the disk (or their failure has been said).
    if (request != 0) {
        m_exitAfterWrite = request;
        return;
    }
    if (m_exit)
        m_exit();
    else
        QCoreApplication::exit(0);
}

/*
 * Turns clicks and keys into calls on a SessionPlayback and redraws the group from what that
 * object then reports. Buttons and lists don't update the display themselves: a change goes to the
 * ride, whose signals lead back through follow(), and a new timetable goes through
 * timetableChanged(), which ends in follow() too. Between signals a timer refreshes the clock
 * read-out alone. SetupPlayback() builds the ride first and then the group, which keeps a
 * reference to it, so the ride has to outlive the group's use of it.
 */
#include "frmCtl_playback.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <cmath>

#include "Startup.h"
#include "dlgRideVideo.h"
#include "frmCtl.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdPanel.h"
#include "lcd/StopRequest.h"
#include "panel/Form1.h"
#include "timetable/SessionPlayback.h"

using timetable::EventKind;
using timetable::Playback;

namespace {

const QString kPlay = QStringLiteral("▶");
const QString kPause = QStringLiteral("❚❚");

// Short label for an event, shown after its time in the next-event read-out. The switch has no
// default, so a new EventKind without a case here gives an empty label.
QString eventText(EventKind kind)
{
    switch (kind) {
    case EventKind::Depart:
        return QStringLiteral("発車");
    case EventKind::Next:
        return QStringLiteral("次は");
    case EventKind::Soon:
        return QStringLiteral("まもなく");
    case EventKind::Arrive:
        return QStringLiteral("到着");
    case EventKind::Terminus:
        return QStringLiteral("終点");
    case EventKind::Request:
        return QStringLiteral("降車ボタン");
    }
    return {};
}

} // namespace

PlaybackGroup::PlaybackGroup(timetable::SessionPlayback &ride, QWidget *console)
    : QGroupBox(QStringLiteral("運行"), console)
    , m_ride(ride)
{
    setObjectName(QStringLiteral("grpPlayback"));
    QFont small = font();
    small.setPointSizeF(8.25);
    setFont(small);
    cboTrip = new QComboBox(this);
    cboTrip->setObjectName(QStringLiteral("cboPlaybackTrip"));
    cboTrip->setGeometry(4, 15, 118, 20);
    cboTrip->setToolTip(QStringLiteral("便（始発の時刻と trip_id）"));
    cmdPlay = new QPushButton(kPlay, this);
    cmdPlay->setObjectName(QStringLiteral("cmdPlaybackPlay"));
    cmdPlay->setProperty("class", QStringLiteral("plain"));
    cmdPlay->setGeometry(126, 14, 30, 22);
    cmdPlay->setFocusPolicy(Qt::NoFocus);
    cmdPlay->setToolTip(QStringLiteral("運行開始／一時停止　キー: P"));
    cboSpeed = new QComboBox(this);
    cboSpeed->setObjectName(QStringLiteral("cboPlaybackSpeed"));
    cboSpeed->setGeometry(160, 15, 50, 20);
    // The list index doubles as the index into kSpeeds, both when a speed is picked and when
    // follow() looks one up, so the items must stay in the array's order. They are added before
    // currentIndexChanged is connected, so the jump from -1 to 0 at the first item doesn't set a
    // speed.
    for (double s : Playback::kSpeeds)
        cboSpeed->addItem(QStringLiteral("%1×").arg(s));
    cboSpeed->setFocusPolicy(Qt::NoFocus);
    cboSpeed->setToolTip(QStringLiteral("速さ　キー: ] または + で速く、[ または - で遅く"));
    lblClock = new QLabel(this);
    lblClock->setObjectName(QStringLiteral("lblPlaybackClock"));
    lblClock->setProperty("class", QStringLiteral("readout"));
    lblClock->setGeometry(214, 15, 62, 20);
    lblClock->setAlignment(Qt::AlignCenter);
    lblClock->setToolTip(QStringLiteral("運行の時刻"));
    lblNext = new QLabel(this);
    lblNext->setObjectName(QStringLiteral("lblPlaybackNext"));
    lblNext->setGeometry(280, 13, 68, 24);
    lblNext->setWordWrap(true);
    QFont tiny = small;
    tiny.setPointSizeF(7.5);
    lblNext->setFont(tiny);
    QPalette p = lblNext->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    lblNext->setPalette(p);
    lblNext->setToolTip(QStringLiteral("次の出来事"));

    cmdVideo = new QPushButton(QStringLiteral("動画…"), this);
    cmdVideo->setObjectName(QStringLiteral("cmdPlaybackVideo"));
    // On the title row, at the right: the row below is full.
    cmdVideo->setGeometry(width() - 58, 0, 54, 14);
    QFont tinyButton = small;
    tinyButton.setPointSizeF(7);
    cmdVideo->setFont(tinyButton);
    cmdVideo->setFocusPolicy(Qt::NoFocus);
    cmdVideo->setToolTip(QStringLiteral("動画に書き出す…"));
    // The job is filled at the click, so it takes the route, section and trips that are current
    // then. Without a timetable its trip list stays empty.
    connect(cmdVideo, &QPushButton::clicked, this, [this] {
        RideVideoJob job;
        job.fareFolder = m_ride.options().FareDataFolder;
        job.announceFolder = m_ride.options().AnnouncementFolder;
        job.route = m_ride.session().route().RouteText;
        job.section = QString::number(m_ride.session().route().SectionNo);
        if (m_ride.timetable())
            for (const timetable::Trip &t : m_ride.timetable()->trips)
                job.trips << t.id;
        // A selection of -1 becomes 0, so the job never carries a negative trip index.
        job.trip = std::max(0, m_ride.selectedTrip());
        job.optionsFile = m_optionsFile;
        auto *dialog = new RideVideoDialog(job, window());
        // The dialog is shown without blocking, so no code here waits to delete it; it frees
        // itself when closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });

    m_tick = new QTimer(this);
    m_tick->setTimerType(Qt::CoarseTimer);
    connect(m_tick, &QTimer::timeout, this, &PlaybackGroup::tick);

    Playback &playback = m_ride.playback();
    // Only the playback is toggled here. The button's face changes in follow(), so it also stays
    // right when something other than this button starts or pauses the ride.
    connect(cmdPlay, &QPushButton::clicked, this, [this] { m_ride.playback().toggle(); });
    connect(cboSpeed, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A combo box reports -1 when it has no current item, which must not index the array.
        if (i >= 0 && i < int(std::size(Playback::kSpeeds)))
            m_ride.playback().setSpeed(Playback::kSpeeds[i]);
    });
    connect(cboTrip, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Choosing the trip already selected is dropped, so it doesn't select that trip a second
        // time.
        if (i != m_ride.selectedTrip())
            m_ride.selectTrip(i);
    });
    connect(&playback, &Playback::changed, this, &PlaybackGroup::follow);
    connect(&playback, &Playback::eventFired, this, &PlaybackGroup::follow);
    connect(&m_ride, &timetable::SessionPlayback::timetableChanged, this,
            &PlaybackGroup::timetableChanged);
    // Must come last: it fills the controls through follow(), which uses every read-out and
    // m_tick, and these are null until created above.
    timetableChanged();
}

// The constructor places the video button by the width the group has before its real geometry is
// set. Each resize puts it back 4 pixels from the right edge: at a width of 352, x is 352 - 54 - 4
// = 294.
void PlaybackGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    cmdVideo->move(width() - cmdVideo->width() - 4, 0);
}

// Each window gets shortcuts of its own, which it owns as their parent. With the group as the
// connection's context, a shortcut that outlives the group no longer calls into it. Auto-repeat is
// off, so holding P toggles once and holding a speed key moves one step.
void PlaybackGroup::addKeyWindow(QWidget *window)
{
    const auto add = [&](QList<QKeySequence> keys, std::function<void()> press) {
        auto *shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, std::move(press));
    };
    // Going through click() leaves the key without effect while the group is disabled, since its
    // buttons are disabled with it.
    add({QKeySequence(Qt::Key_P)}, [this] { cmdPlay->click(); });
    add({QKeySequence(Qt::Key_BracketRight), QKeySequence(Qt::Key_Plus),
         QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
        [this] { stepSpeed(1); });
    add({QKeySequence(Qt::Key_BracketLeft), QKeySequence(Qt::Key_Minus),
         QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)},
        [this] { stepSpeed(-1); });
}

void PlaybackGroup::stepSpeed(int delta)
{
    // setCurrentIndex() works on a disabled combo box as well, so unlike the P key this path needs
    // its own check.
    if (!isEnabled())
        return;
    // At either end the index stays put: 0 with a delta of -1 is clamped to 0, and setting the
    // same index emits nothing. The speed itself changes through the combo box's signal.
    const int i = std::clamp(cboSpeed->currentIndex() + delta, 0, cboSpeed->count() - 1);
    cboSpeed->setCurrentIndex(i);
}

void PlaybackGroup::timetableChanged()
{
    // Clearing and refilling moves the current index from -1 to 0, which would otherwise select
    // the first trip in the ride before the ride's own selection is restored below.
    const QSignalBlocker block(cboTrip);
    cboTrip->clear();
    const auto &t = m_ride.timetable();
    if (t) {
        for (const timetable::Trip &trip : t->trips)
            cboTrip->addItem(timetable::SessionPlayback::tripLabel(trip));
        cboTrip->setCurrentIndex(m_ride.selectedTrip());
    }
    // Disabling the group also disables its children, the video button included; the tooltip then
    // gives the ride's reason.
    setEnabled(t.has_value());
    setToolTip(t ? QString() : m_ride.unavailableReason());
    follow();
}

// Brings the button, speed, next event, clock and timer into line with the playback. It only reads
// the ride, so running it again for the same state is harmless.
void PlaybackGroup::follow()
{
    const Playback &p = m_ride.playback();
    cmdPlay->setText(p.playing() ? kPause : kPlay);
    const int i =
        int(std::find(std::begin(Playback::kSpeeds), std::end(Playback::kSpeeds), p.speed()) -
            std::begin(Playback::kSpeeds));
    // A speed that isn't in kSpeeds leaves std::find at the end, so i equals the item count and
    // the list keeps its present choice.
    if (i != cboSpeed->currentIndex() && i < cboSpeed->count()) {
        // Without the blocker, showing the playback's speed would send it back through setSpeed().
        const QSignalBlocker block(cboSpeed);
        cboSpeed->setCurrentIndex(i);
    }
    const std::optional<timetable::Event> next = p.nextEvent();
    if (next && p.trip()) {
        // The event's stop is an index into the trip's stops, and that stop's record is in turn a
        // row of the fare table. Rows count from 1 to StopCount; a record outside that range gives
        // an empty name, and the time and label still show.
        const int record = p.trip()->stops[size_t(next->stop)].record;
        const fare::RouteState &r = m_ride.session().route();
        const QString name =
            record >= 1 && record <= r.StopCount ? r.FareTable[size_t(record)].name : QString();
        lblNext->setText(QStringLiteral("%1 %2\n%3")
                             .arg(timetable::FormatTime(qint32(next->ms / 1000)).left(5),
                                  eventText(next->kind), name));
    } else {
        lblNext->setText(p.ended() ? QStringLiteral("終点") : QString());
    }
    // Called directly so that the clock is right at once, even when paused and with the timer
    // stopped.
    tick();
    // At speed 2 the interval is 500 ms; at speed 10 the computed 100 ms is raised to the floor of
    // 200 ms.
    if (p.playing()) {
        // The clock's second changes every 1/speed seconds; a few times a second is enough.
        m_tick->start(std::max(200, int(1000 / p.speed())));
    } else {
        m_tick->stop();
    }
}

// Only reads the simulated time, so the refresh interval has no effect on the ride's progress.
// Whole seconds are shown: 61500 ms gives 61. Without a trip the clock is blank.
void PlaybackGroup::tick()
{
    const Playback &p = m_ride.playback();
    lblClock->setText(p.trip() ? timetable::FormatTime(qint32(p.simMs() / 1000)) : QString());
}

// Needs the session, styles, console and panel to exist already, as it dereferences them all.
void Startup::SetupPlayback()
{
    // Only the last suffix is replaced: "a.b.ini" leads to "a.b.display.ini" in the same folder.
    const QFileInfo in4(m_settingsPath);
    const QString displayIni =
        in4.dir().filePath(in4.completeBaseName() + QStringLiteral(".display.ini"));
    m_ride = std::make_unique<timetable::SessionPlayback>(
        *m_session, m_displays, &m_styles->stopRequest(),
        [this]() -> const settings::OptionState & { return m_optionsStore.options(); },
        timetable::LoadPlaybackSettings(timetable::PlaybackSettingsPath(displayIni)));
    m_displays.Add(*m_ride);
    m_playback = new PlaybackGroup(*m_ride, m_ctl.get());
    m_playback->setOptionsFile(m_settingsPath);
    // Reserving the row returns its top, which the geometry below needs. The group is 4 pixels
    // lower in height than the row, leaving a gap beneath it.
    const int row = m_ctl->reserveBottomRow(PlaybackGroup::kHeight);
    m_playback->setGeometry(4, row, m_ctl->width() - 8, PlaybackGroup::kHeight - 4);
    for (QWidget *w : {static_cast<QWidget *>(m_ctl.get()), static_cast<QWidget *>(m_panel.get()),
                       static_cast<QWidget *>(&m_styles->lcdPanel()),
                       static_cast<QWidget *>(&m_styles->zoomView())})
        m_playback->addKeyWindow(w);
}

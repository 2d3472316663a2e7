/*
 * Connects Playback to the running session. RouteSet reads the route's times file, drops what the
 * fare data cannot show and loads the first trip; the private host methods then turn playback's
 * requests into session steps, running states, tape speech and stop-button calls. Rows shown come
 * back through RowShown, and Playback itself tells its own steps from manual ones. m_stop may be
 * null, and clearing the lamp or setting the rules then does nothing.
 */
#include "SessionPlayback.h"

#include <QFileInfo>

#include "fare/DispData.h"
#include "lcd/StopRequest.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlM_Tape.h"

namespace timetable {

SessionPlayback::SessionPlayback(core::Session &session, fare::FareDisplay &displays,
                                 lcd::StopRequest *stop,
                                 std::function<const settings::OptionState &()> options,
                                 PlaybackSettings settings, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_displays(displays)
    , m_stop(stop)
    , m_options(std::move(options))
    , m_settings(std::move(settings))
    , m_playback(std::make_unique<Playback>(static_cast<PlaybackHost &>(*this), session.clock()))
{
    m_reason = QStringLiteral("系統が設定されていません。");
    m_playback->setOptions(m_settings.ride);
    connect(&m_session, &core::Session::stopShown, m_playback.get(), &Playback::stopLampChanged);
}

SessionPlayback::~SessionPlayback()
{
    // Playback's destructor cancels its timers without calling the host, so the button gets its
    // ordinary rules back here.
    if (m_stop)
        m_stop->setRules(false, false);
}

QString SessionPlayback::tripLabel(const Trip &trip)
{
    return FormatTime(trip.firstDeparture()).left(5) + u' ' + trip.id;
}

void SessionPlayback::RouteSet(const fare::RouteView &route)
{
    // Unloading first pauses a ride in progress, which also lifts its stop rules, before the new
    // route's times are read.
    m_playback->setTrip(std::nullopt);
    m_timetable.reset();
    m_trip = -1;
    m_routeFileName = route.routeFileName;
    const QString path = TimesFilePath(m_options().FareDataFolder, route.routeFileName);
    if (!QFileInfo::exists(path)) {
        m_reason = QStringLiteral("系統 %1 には時刻表（%2）がありません。")
                       .arg(route.routeFileName, QFileInfo(path).fileName());
    } else {
        Result<Timetable> read = ReadTimes(path);
        if (const TimesError *e = std::get_if<TimesError>(&read)) {
            m_reason = QStringLiteral("時刻表を読めません: %1").arg(e->text());
        } else {
            Timetable t = std::move(std::get<Timetable>(read));
            // Rows beyond the fare file cannot be shown.
            for (Trip &trip : t.trips)
                std::erase_if(trip.stops, [&](const TimedStop &s) {
                    // With 20 fare rows, a stop with record 21 is removed and the trip ends at its
                    // last remaining stop. A trip left with one stop has no leg to ride and is
                    // dropped below.
                    return s.record > int(route.stops.size());
                });
            std::erase_if(t.trips, [](const Trip &trip) { return trip.stops.size() < 2; });
            if (t.trips.empty()) {
                m_reason = QStringLiteral("時刻表（%1）に運賃データの停留所の便がありません。")
                               .arg(QFileInfo(path).fileName());
            } else {
                m_timetable = std::move(t);
                m_reason.clear();
            }
        }
    }
    m_playback->setOffsets(m_settings.offsetsOf(route.routeFileName));
    if (m_timetable)
        selectTrip(0);
    emit timetableChanged();
}

void SessionPlayback::selectTrip(int index)
{
    if (!m_timetable || index < 0 || index >= int(m_timetable->trips.size())) {
        m_trip = -1;
        m_playback->setTrip(std::nullopt);
        return;
    }
    m_trip = index;
    // Playback receives its own copy of the trip, so replacing m_timetable later does not disturb
    // it.
    m_playback->setTrip(m_timetable->trips[size_t(index)]);
}

void SessionPlayback::RowShown(const fare::RouteView &, qint16 row, bool)
{
    m_playback->rowShown(row);
}

void SessionPlayback::RouteCleared()
{
    // The display clear stops the ride where it is; a stop shown again resumes from there.
    m_playback->displayCleared();
}

int SessionPlayback::shownRecord() const
{
    return m_session.shownRow();
}

void SessionPlayback::showRecord(int record)
{
    const fare::RouteState &r = m_session.route();
    // record counts from 1 and CurrentStop from 0: with CurrentStop at 4 the display is on row 5,
    // so row 6 is the next one and goes by a normal step. Another row is set directly.
    if (record == r.CurrentStop + 2) {
        m_session.step(1);
        return;
    }
    m_session.route().CurrentStop = qint16(record - 1);
    m_session.showRow(qint16(record));
}

void SessionPlayback::showRunningState(int record, fare::RunningState state)
{
    m_displays.RunningStateShown(fare::ShownRoute(m_session.route()), qint16(record), state);
}

std::vector<TapeLine> SessionPlayback::tape() const
{
    std::vector<TapeLine> out;
    // The order is kept, so entry n, counted from 1, is element n - 1, as pumpSpeech expects.
    for (const AnnouncementEntry &e : m_session.tape().AnnouncementList)
        out.push_back({e.AnnounceText, e.StepFlag});
    return out;
}

void SessionPlayback::speakEntry(int entry)
{
    mdlM_Tape &tape = m_session.tape();
    // Returning without speaking leaves the speaker idle, so the queue simply goes on to its next
    // item.
    if (!tape.SpeechAvailable || entry < 1 || entry > tape.AnnouncementCount)
        return;
    const settings::OptionState &o = m_options();
    sound::PreAnnounceSounds sounds;
    sounds.byFlag = o.PreAnnounceByFlag;
    sounds.sync = o.PreAnnounceSoundSync;
    sounds.file = o.PreAnnounceSoundFile;
    sounds.files = o.PreAnnounceSoundFiles;
    // As the tape's 送り would reach it, without the step: the ride has made that already.
    tape.AnnouncementIndex = entry - 1;
    tape.AnnouncementNext(sounds);
}

bool SessionPlayback::speaking() const
{
    const sound::SpeechEngine *engine = m_session.tape().Engine();
    // Having no engine counts as not speaking, so announcements do not wait in the queue for one.
    return engine && engine->Status() == sound::SpeechEngine::StatusSpeaking;
}

void SessionPlayback::pressStop()
{
    m_session.stopRequest();
}

void SessionPlayback::clearStop()
{
    if (m_stop)
        m_stop->clear();
}

void SessionPlayback::setStopRules(bool refused, bool held)
{
    if (m_stop)
        m_stop->setRules(refused, held);
}

} // namespace timetable

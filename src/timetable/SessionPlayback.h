#pragma once
// Timed playback on the simulator's session: the route's times file read at each route
// setting, the trip chosen, and Playback driving the session's stepping, the displays'
// running states, the tape and the stop button. It watches the displays as one of them, so a
// stop shown by hand (a data step, the tape) pauses the ride there. QtCore only: the console's
// playback group and a test drive it alike.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "Playback.h"
#include "PlaybackSettings.h"
#include "TimesFile.h"
#include "core/Session.h"
#include "fare/FareDisplay.h"
#include "settings/OptionState.h"

namespace lcd {
class StopRequest;
}

namespace timetable {

class SessionPlayback : public QObject, public fare::FareDisplayFollower, private PlaybackHost
{
    Q_OBJECT
public:
    // displays: what the session shows on (the running states go there); stop: the stop
    // button's latch, or none.
    SessionPlayback(core::Session &session, fare::FareDisplay &displays, lcd::StopRequest *stop,
                    std::function<const settings::OptionState &()> options,
                    PlaybackSettings settings, QObject *parent = nullptr);
    ~SessionPlayback() override;

    Playback &playback() { return *m_playback; }
    core::Session &session() { return m_session; }
    // The timetable of the route set; none when it has no times file or it cannot be read,
    // and then why.
    const std::optional<Timetable> &timetable() const { return m_timetable; }
    const settings::OptionState &options() const { return m_options(); }
    const QString &unavailableReason() const { return m_reason; }
    // Trip i of the timetable (by first departure); -1 for none.
    void selectTrip(int index);
    int selectedTrip() const { return m_trip; }
    // "06:28 T1": the first departure and the trip_id.
    static QString tripLabel(const Trip &trip);

    // FareDisplay: only the notifications matter here.
    void RouteSet(const fare::RouteView &route) override;
    void RowShown(const fare::RouteView &route, qint16 row, bool lateNight) override;
    void RouteCleared() override;

signals:
    // The route set changed, and with it the timetable (or the reason there is none).
    void timetableChanged();

private:
    // PlaybackHost
    int shownRecord() const override;
    void showRecord(int record) override;
    void showRunningState(int record, fare::RunningState state) override;
    std::vector<TapeLine> tape() const override;
    void speakEntry(int entry) override;
    bool speaking() const override;
    void pressStop() override;
    void clearStop() override;
    void setStopRules(bool refused, bool held) override;

    core::Session &m_session;
    fare::FareDisplay &m_displays;
    lcd::StopRequest *m_stop;
    std::function<const settings::OptionState &()> m_options;
    PlaybackSettings m_settings;
    std::unique_ptr<Playback> m_playback;
    std::optional<Timetable> m_timetable;
    QString m_reason;
    QString m_routeFileName;
    int m_trip = -1;
};

} // namespace timetable

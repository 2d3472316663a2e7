#pragma once
// The console's playback group "運行": the trip of the route's timetable, play and pause, the
// speed, the simulated clock and the next event, with their keys in every window that takes the
// console's keys. It drives a SessionPlayback and follows it; a route without a timetable keeps
// the group disabled, its tooltip saying why.

#include <QGroupBox>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace timetable {
class SessionPlayback;
}

class PlaybackGroup : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    PlaybackGroup(timetable::SessionPlayback &ride, QWidget *console);

    // The group's keys work in this window too.
    void addKeyWindow(QWidget *window);
    // The settings file in use, for the video export.
    void setOptionsFile(const QString &path) { m_optionsFile = path; }

    QComboBox *cboTrip = nullptr;
    QPushButton *cmdPlay = nullptr;
    QComboBox *cboSpeed = nullptr;
    QLabel *lblClock = nullptr;
    QLabel *lblNext = nullptr;
    QPushButton *cmdVideo = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void timetableChanged();
    void follow();
    void tick();
    void stepSpeed(int delta);

    timetable::SessionPlayback &m_ride;
    QString m_optionsFile;
    QTimer *m_tick = nullptr;
};

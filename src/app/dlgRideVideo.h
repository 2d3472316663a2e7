#pragma once
// 動画に書き出す: the route's ride as one video file, made by perumo-ride in a process of its
// own, so the program stays responsive; its progress lines drive the bar.

#include <QDialog>
#include <QProcess>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

struct RideVideoJob
{
    QString fareFolder, announceFolder, route, section;
    QStringList trips; // trip ids, in the order of the playback's list
    int trip = 0;
    QString program; // empty: perumo-ride beside this program
    // The settings file in use (.in4); the display styles' and the ride's files lie beside it.
    QString optionsFile;
};

class RideVideoDialog : public QDialog
{
    Q_OBJECT
public:
    RideVideoDialog(const RideVideoJob &job, QWidget *parent);
    ~RideVideoDialog() override;

    const QProcess &process() const { return m_ride; }
    const RideVideoJob &job() const { return m_job; }

    QComboBox *cboTrip = nullptr, *cboStyle = nullptr, *cboSpeed = nullptr;
    QSpinBox *spnZoom = nullptr, *spnFps = nullptr;
    QLineEdit *txtOut = nullptr;
    QProgressBar *bar = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *cmdStart = nullptr, *cmdStop = nullptr;

private:
    void start();
    void readProgress();
    void finished(int code, QProcess::ExitStatus status);
    void stop();
    QStringList temporaries() const;
    void removeTemporaries();
    void takeLine(const QString &line);

    RideVideoJob m_job;
    QProcess m_ride;
    QByteArray m_err;
    QString m_error;      // perumo-ride's last own error line, without its prefix
    QString m_lastLine;   // its last line of any kind, for a failure it did not name
    QStringList m_before; // the output's hidden temporaries already there at the start
    bool m_stopping = false;
    QTimer m_kill; // 中止 waits this long for perumo-ride to clean up after itself
};

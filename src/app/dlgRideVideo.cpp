/*
 * Lets the user choose how a ride is rendered, runs perumo-ride as a child process with those
 * choices, and turns what it writes to standard error into bar positions and status text. A run
 * goes from start() through readProgress(), called as output arrives, to finished(), which
 * restores the buttons and picks the closing message. stop() only asks the process to end; the run
 * still closes through finished(), as does a launch that fails. Files left by an unsuccessful run
 * are found by name and removed, except those start() noted as already there.
 */
#include "dlgRideVideo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The bar's range, and where rendering ends and encoding starts on it.
constexpr int kBarEnd = 1000;
constexpr int kRendered = 800;

} // namespace

RideVideoDialog::RideVideoDialog(const RideVideoJob &job, QWidget *parent)
    : QDialog(parent)
    , m_job(job)
{
    setWindowTitle(QStringLiteral("動画に書き出す"));
    setObjectName(QStringLiteral("dlgRideVideo"));
    auto *form = new QFormLayout;
    cboTrip = new QComboBox(this);
    cboTrip->addItems(job.trips);
    cboTrip->setCurrentIndex(job.trip);
    form->addRow(QStringLiteral("便"), cboTrip);
    cboStyle = new QComboBox(this);
    // The item's data is the word start() passes to --style; the visible text is for the user
    // alone.
    cboStyle->addItem(QStringLiteral("LED 表示器"), QStringLiteral("led"));
    cboStyle->addItem(QStringLiteral("液晶表示器"), QStringLiteral("lcd"));
    form->addRow(QStringLiteral("表示器"), cboStyle);
    spnZoom = new QSpinBox(this);
    spnZoom->setRange(1, 4);
    spnZoom->setValue(2);
    form->addRow(QStringLiteral("倍率"), spnZoom);
    spnFps = new QSpinBox(this);
    spnFps->setRange(1, 120);
    spnFps->setValue(30);
    spnFps->setSuffix(QStringLiteral(" fps"));
    form->addRow(QStringLiteral("コマ数"), spnFps);
    cboSpeed = new QComboBox(this);
    for (int s : {1, 2, 5, 10, 30, 60})
        cboSpeed->addItem(QStringLiteral("%1×").arg(s), s);
    form->addRow(QStringLiteral("速さ"), cboSpeed);
    txtOut =
        new QLineEdit(QDir::home().filePath(QStringLiteral("route%1.mp4").arg(job.route)), this);
    auto *browse = new QPushButton(QStringLiteral("参照…"), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, windowTitle(), txtOut->text(),
                                                       QStringLiteral("動画 (*.mp4 *.webm *.mkv)"));
        if (!f.isEmpty())
            txtOut->setText(f);
    });
    auto *outRow = new QHBoxLayout;
    outRow->addWidget(txtOut, 1);
    outRow->addWidget(browse);
    form->addRow(QStringLiteral("書き出し先"), outRow);
    bar = new QProgressBar(this);
    bar->setRange(0, kBarEnd);
    bar->setValue(0);
    lblStatus = new QLabel(this);
    lblStatus->setWordWrap(true);
    cmdStart = new QPushButton(QStringLiteral("書き出す"), this);
    cmdStop = new QPushButton(QStringLiteral("中止"), this);
    cmdStop->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdStop);
    buttons->addWidget(close);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(bar);
    v->addWidget(lblStatus);
    v->addLayout(buttons);
    connect(cmdStart, &QPushButton::clicked, this, &RideVideoDialog::start);
    connect(cmdStop, &QPushButton::clicked, this, &RideVideoDialog::stop);
    // Single-shot: stop() arms it for each request, and finished() disarms it when the process
    // ends within the five seconds.
    m_kill.setSingleShot(true);
    m_kill.setInterval(5000);
    connect(&m_kill, &QTimer::timeout, this, [this] {
        if (m_ride.state() != QProcess::NotRunning)
            m_ride.kill();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_ride, &QProcess::readyReadStandardError, this, &RideVideoDialog::readProgress);
    connect(&m_ride, &QProcess::finished, this, &RideVideoDialog::finished);
    // A process that never started emits no finished signal, so the run is closed by hand. Other
    // errors are left alone: a crash is followed by finished anyway, and handling it here too
    // would close the run twice.
    connect(&m_ride, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finished(-1, QProcess::CrashExit);
    });
}

RideVideoDialog::~RideVideoDialog()
{
    // perumo-ride removes its temporaries when asked to stop; after a kill, we do.
    if (m_ride.state() != QProcess::NotRunning) {
        // waitForFinished() can emit the process's signals, and readProgress() or finished() must
        // not run on a dialog that is being destroyed.
        disconnect(&m_ride, nullptr, this, nullptr);
        m_ride.terminate();
        if (!m_ride.waitForFinished(3000))
            m_ride.kill();
        // Gives a killed process time to be gone before its files are removed, so that it is not
        // still writing them.
        m_ride.waitForFinished(3000);
        removeTemporaries();
    }
}

// What perumo-ride keeps beside the output while it works: .<name>.XXXXXX.<mp4|wav|frames|...>.
QStringList RideVideoDialog::temporaries() const
{
    const QFileInfo out(txtOut->text());
    const QDir dir = out.absoluteDir();
    // For an output named out.mp4, .out.mp4.a1B2c3.wav matches and .out.mp4.wav does not. The file
    // name is escaped so that its dots and brackets stand for themselves.
    const QRegularExpression shape(QStringLiteral("^\\.%1\\.[^/]{6}\\.(mp4|webm|mkv|wav|frames)$")
                                       .arg(QRegularExpression::escape(out.fileName())));
    QStringList found;
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (shape.match(name).hasMatch())
            found << dir.filePath(name);
    return found;
}

void RideVideoDialog::removeTemporaries()
{
    // Only what this run made: another export to the same name may be working beside it.
    for (const QString &path : temporaries()) {
        if (m_before.contains(path))
            continue;
        const QFileInfo fi(path);
        // A directory goes with its contents, but a link to one is removed as a link, leaving its
        // target untouched.
        if (fi.isDir() && !fi.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

void RideVideoDialog::stop()
{
    if (m_ride.state() == QProcess::NotRunning)
        return;
    // Set before the request, so that finished() reports a stop and not a failure however the
    // process ends.
    m_stopping = true;
    cmdStop->setEnabled(false);
    lblStatus->setText(QStringLiteral("中止しています…"));
    // Asked first, so it removes its own files; killed if it does not end soon.
    m_ride.terminate();
    m_kill.start();
}

void RideVideoDialog::start()
{
    QStringList args{"--fare-folder",
                     m_job.fareFolder,
                     "--announce-folder",
                     m_job.announceFolder,
                     "--route",
                     m_job.route,
                     "--section",
                     m_job.section,
                     "--trip",
                     cboTrip->currentText(),
                     "--style",
                     cboStyle->currentData().toString(),
                     "--zoom",
                     QString::number(spnZoom->value()),
                     "--fps",
                     QString::number(spnFps->value()),
                     "--speed",
                     cboSpeed->currentData().toString(),
                     "--progress",
                     "-o",
                     txtOut->text()};
    // The user's settings, not whatever file lies beside perumo-ride; none saved yet: the
    // defaults, as the program has them.
    if (!m_job.optionsFile.isEmpty())
        args << (QFileInfo(m_job.optionsFile).isFile()
                     ? QStringList{QStringLiteral("--options"), m_job.optionsFile}
                     : QStringList{QStringLiteral("--defaults")});
    // Nothing of an earlier run may remain: an old m_error would be shown as the reason for a new
    // failure.
    m_err.clear();
    m_error.clear();
    m_lastLine.clear();
    m_stopping = false;
    // Taken before the process starts; later, its own temporaries would be listed too and
    // removeTemporaries() would leave them behind.
    m_before = temporaries();
    bar->setValue(0);
    bar->setFormat(QStringLiteral("%p%"));
    lblStatus->setText(QStringLiteral("書き出しています…"));
    // The buttons change before the launch because a failed one can call finished() from inside
    // m_ride.start(), and finished() must have the last word on them.
    cmdStart->setEnabled(false);
    cmdStop->setEnabled(true);
    // An argument list, never a shell line: the paths are the user's.
    m_ride.start(
        m_job.program.isEmpty()
            ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("perumo-ride"))
            : m_job.program,
        args);
}

void RideVideoDialog::readProgress()
{
    // Output arrives in pieces of any size: only whole lines are taken out, and the rest stays in
    // m_err for the next call.
    m_err += m_ride.readAllStandardError();
    qsizetype nl;
    while ((nl = m_err.indexOf('\n')) >= 0) {
        const QByteArray line = m_err.left(nl);
        m_err.remove(0, nl + 1);
        const QList<QByteArray> f = line.split(' ');
        // A bar line has three fields, the last a positive total. With any other shape the tests
        // on total fail, which also rules out dividing by zero, and the line goes to takeLine().
        const qint64 total = f.size() == 3 ? f[2].toLongLong() : 0;
        const qint64 done = total > 0 ? std::clamp<qint64>(f[1].toLongLong(), 0, total) : 0;
        // The frames take the bar to kRendered, the encoder to one short of its end: the whole
        // bar is the file done.
        if (total > 0 && f[0] == "progress") {
            bar->setFormat(QStringLiteral("描画 %p%"));
            // "progress 150 600" gives 150 * 800 / 600 = 200. The larger value wins, so the bar
            // does not move back during a run.
            bar->setValue(std::max(bar->value(), int(done * kRendered / total)));
        } else if (total > 0 && f[0] == "encoding") {
            bar->setFormat(QStringLiteral("符号化 %p%"));
            // "encoding 300 600" gives 800 + 300 * 199 / 600 = 899, and 600 of 600 gives 999.
            bar->setValue(
                std::max(bar->value(), int(kRendered + done * (kBarEnd - 1 - kRendered) / total)));
        } else {
            takeLine(QString::fromUtf8(line).trimmed());
        }
    }
}

// perumo-ride says its own errors and notices behind its name; anything else on its standard
// error (a library's notice) is kept only for a failure it did not name.
void RideVideoDialog::takeLine(const QString &line)
{
    static const QString own = QStringLiteral("perumo-ride: ");
    static const QString notice = QStringLiteral("注意: ");
    if (line.isEmpty())
        return;
    if (!line.startsWith(own)) {
        m_lastLine = line;
        return;
    }
    // "perumo-ride: 注意: x" shows "注意: x" at once. Without the notice mark the text waits in
    // m_error until finished() needs it, a later one replacing an earlier one.
    const QString text = line.mid(own.size());
    if (text.startsWith(notice))
        lblStatus->setText(text);
    else
        m_error = text;
}

void RideVideoDialog::finished(int code, QProcess::ExitStatus status)
{
    m_kill.stop();
    // A last line without its newline counts too.
    m_err += m_ride.readAllStandardError();
    if (!m_err.isEmpty() && !m_err.endsWith('\n'))
        m_err += '\n';
    readProgress();
    cmdStart->setEnabled(true);
    cmdStop->setEnabled(false);
    // Reads the flag and clears it in one step. A stopped run counts as stopped even if the
    // process exits with code 0.
    const bool stopped = std::exchange(m_stopping, false);
    if (!stopped && status == QProcess::NormalExit && code == 0) {
        bar->setFormat(QStringLiteral("%p%"));
        bar->setValue(kBarEnd);
        lblStatus->setText(QStringLiteral("書き出しました: %1").arg(txtOut->text()));
        return;
    }
    removeTemporaries();
    // The order decides the message. A failed launch comes in as a crash exit and so is tested
    // first; a stop comes before the crash test because a killed process also reports one.
    if (m_ride.error() == QProcess::FailedToStart)
        lblStatus->setText(
            QStringLiteral("perumo-ride を起動できません（%1）。").arg(m_ride.errorString()));
    else if (stopped)
        lblStatus->setText(QStringLiteral("中止しました。"));
    else if (!m_error.isEmpty())
        lblStatus->setText(QStringLiteral("書き出せませんでした: %1").arg(m_error));
    else if (status != QProcess::NormalExit)
        lblStatus->setText(QStringLiteral("perumo-ride が異常終了しました。"));
    else
        lblStatus->setText(QStringLiteral("perumo-ride が終了コード %1 で終わりました。%2")
                               .arg(code)
                               .arg(m_lastLine));
}

#include "ConsoleFunctions.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QTimer>

#include "ConsoleView.h"
#include "DataIo.h"
#include "DispData.h"
#include "Stepping.h"
#include "codec/Cp932.h"
#include "panel/Form1.h"
#include "reslib/reslib.h"
#include "sound/mdlM_Tape.h"

namespace {

const QString &CurrentStopName()
{
    return DataIo::FareTable[DataIo::CurrentStop + 1].name;
}

PreAnnounceSounds PreSounds(const OptionState &o)
{
    PreAnnounceSounds s;
    s.byFlag = o.PreAnnounceByFlag;
    s.sync = o.PreAnnounceSoundSync;
    s.file = o.PreAnnounceSoundFile;
    s.files = o.PreAnnounceSoundFiles;
    return s;
}

} // namespace

void DisplayClear(ConsoleView &view, bool checked)
{
    FareDisplay &display = view.Display();
    SetDisplayCleared(checked);
    if (checked) {
        display.ClearAll();
        display.RouteCleared();
        view.SetControlEnabled(ConsoleControl::EntryFrames, false);
        view.SetControlEnabled(ConsoleControl::Stepping, false);
        view.SetTapeFrameEnabled(false);
        view.SetControlEnabled(ConsoleControl::ScrollFrame, false);
        return;
    }
    view.SetControlEnabled(ConsoleControl::EntryFrames, true);
    view.SetControlEnabled(ConsoleControl::Stepping, true);
    view.SetControlEnabled(ConsoleControl::ScrollFrame, true);
    display.ResumeAfterClear();
    // The tape buttons inside keep their own states; a route without announcements keeps
    // the tape out of reach.
    view.SetTapeFrameEnabled(mdlM_Tape::SpeechAvailable && mdlM_Tape::AnnouncementCount > 0);
    DispData(view, qint16(DataIo::CurrentStop + 1));
}

void ApplyScrollSettings(ConsoleView &view, qint16 speed, qint32 startWait)
{
    view.Display().SetStopNameScroll(speed, startWait);
}

void ShowOptionsDialog(ConsoleView &view)
{
    Form1 *panel = view.Panel();
    panel->setEnabled(false);
    view.ConsoleWindow()->setEnabled(false);
    view.OptionsDialog()->exec();
    panel->setEnabled(true);
    view.ConsoleWindow()->setEnabled(true);
    // Changed stop-name settings show at once.
    panel->ChimeiCtl->SetChimei(QString());
    panel->ChimeiCtl->SetChimei(CurrentStopName());
}

QString VersionText(int year)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("型番：") + exe + crlf +
           QStringLiteral("バージョン：%1.%2.%3")
               .arg(PERUMO_VERSION_MAJOR)
               .arg(PERUMO_VERSION_MINOR)
               .arg(PERUMO_VERSION_PATCH) +
           crlf + crlf + QStringLiteral("路線バス運賃表示器シミュレーター ペルモ") + crlf +
           QStringLiteral("Copyright (C) ペルモ開発チーム ") + QString::number(year) + crlf;
}

void ShowVersionBox(ConsoleView &view)
{
    const QByteArray text = codec::toCp932(VersionText(QDate::currentDate().year()));
    Form1 *panel = view.Panel();
    panel->setEnabled(false);
    reslib::Call_dlg110(view.ConsoleWindow(), 1, text);
    panel->setEnabled(true);
}

void TapeNext(ConsoleView &view)
{
    mdlM_Tape::AnnouncementNext(PreSounds(view.Options()));
    // Also at the end of the list, where next stopped on the last entry.
    if (mdlM_Tape::StepFlag(mdlM_Tape::AnnouncementIndex) == 1)
        StepData(view, 1);
}

void TapeBack(ConsoleView &view)
{
    mdlM_Tape::AnnouncementBack(PreSounds(view.Options()));
    if (mdlM_Tape::StepFlag(mdlM_Tape::AnnouncementIndex) == 1)
        StepData(view, 0);
}

void TapeStop(ConsoleView &)
{
    mdlM_Tape::StopSpeech();
}

void TapeSet(ConsoleView &view)
{
    mdlM_Tape::AdjustSpeech(view);
}

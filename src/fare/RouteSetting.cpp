#include "RouteSetting.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "ConsoleView.h"
#include "DataIo.h"
#include "DispData.h"
#include "FareFile.h"
#include "codec/FileNames.h"
#include "panel/Form1.h"
#include "sound/mdlSndAPI.h"

namespace Console {
mdlM_Tape::SoundPlayer PlaySound = &mdlSndAPI::PlaySlotSound;
} // namespace Console

namespace RouteSetting {

KeypadTarget KeypadField = KeypadTarget::Section;
qint16 EntryFrame = 0;
QString RouteSetDate;
int LampTestMs = 3000;

namespace {

const QString kS1 = QStringLiteral("S1");

// The route setting's messages: OK only, no icon, the application's own title.
void RouteMessage(ConsoleView &view, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, view.ConsoleWindow());
    box.exec();
}

QString MissingText()
{
    return QStringLiteral("指定した系統のデータがありません...");
}

QString EmptyText()
{
    return QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
}

QString SectionText()
{
    return QStringLiteral("指定した区間はデータの数よりも多いです...\r\n"
                          "  解決法：正しい区間を入力して下さい.");
}

// The leading digits of an entry as a number; the entries hold digits only.
qint64 LeadingNumber(const QString &text)
{
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + (c.unicode() - u'0');
        if (v > 1'000'000'000)
            break;
    }
    return v;
}

// Paint what is pending, then hold the lamp test. Clicks made meanwhile wait in the queue
// and are handled once the route setting has finished.
void HoldLampTest()
{
    QCoreApplication::processEvents();
    if (LampTestMs <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(LampTestMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ShowReaderError(ConsoleView &view, const DataIo::FareFileError &e)
{
    if (e.kind == DataIo::FareFileError::Kind::Missing)
        RouteMessage(view, MissingText());
    else if (e.kind == DataIo::FareFileError::Kind::NegativeCount)
        RouteMessage(view, SectionText()); // a negative count is below every section
    else
        RouteMessage(view, e.description);
}

} // namespace

void KeypadPress(ConsoleView &view, int k, QString &routeDisplay, QString &sectionDisplay)
{
    Console::PlaySound(view.Options().ResetSound, kS1, 0, 0);
    if (k >= 0 && k <= 9) {
        const bool route = KeypadField == KeypadTarget::Route;
        QString &target = route ? routeDisplay : sectionDisplay;
        if (target.size() < (route ? kRouteDigits : kSectionDigits))
            target += QChar(u'0' + k);
    } else if (k == 10) {
        KeypadField = KeypadTarget::Route;
        routeDisplay.clear();
    } else if (k == 11) {
        KeypadField = KeypadTarget::Section;
        sectionDisplay.clear();
    }
}

void RouteListChanged(ConsoleView &view)
{
    Console::PlaySound(view.Options().ResetSound, kS1, 0, 0);
}

void SectionListChanged(ConsoleView &view)
{
    Console::PlaySound(view.Options().RouteSetSound, kS1, 0, 0);
}

QString RouteFileName(const QString &routeText)
{
    return QString::number(LeadingNumber(routeText));
}

qint16 SectionNumber(const QString &sectionText)
{
    const qint64 v = LeadingNumber(sectionText);
    if (v < 1)
        return 1;
    if (v > 300)
        return 300;
    return qint16(v);
}

void SetRoute(ConsoleView &view, const QString &routeText, const QString &sectionText)
{
    const QString fareFolder = view.Options().FareDataFolder;
    const QString announcementFolder = view.Options().AnnouncementFolder;
    Console::PlaySound(view.Options().RouteSetSound, kS1, 0, 0);

    DataIo::RouteText.clear();
    DataIo::RouteText = routeText;
    DataIo::SectionNo = SectionNumber(sectionText);
    const QString routeFileName = RouteFileName(DataIo::RouteText);

    // Replaced before the fare file is looked at, also when that is then refused.
    mdlM_Tape::LoadAnnouncements(view, announcementFolder, routeFileName);

    const QString path = codec::FindFileIgnoringCase(
        codec::JoinFolder(fareFolder, routeFileName + QStringLiteral(".hy3")));
    // Read only, so a missing file is never created; a file that is there but cannot be read
    // gets the system's own reason, not the missing-file message.
    const auto bytes = DataIo::ReadFareFileBytes(path);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&bytes)) {
        ShowReaderError(view, *e);
        return;
    }
    const QByteArray &data = std::get<QByteArray>(bytes);
    const auto count = DataIo::ParseFareCount(data);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&count)) {
        ShowReaderError(view, *e);
        return;
    }
    const qint16 n = std::get<qint16>(count);
    if (n == 0) {
        RouteMessage(view, EmptyText());
        return;
    }
    if (n - 1 < DataIo::SectionNo) {
        RouteMessage(view, SectionText());
        return;
    }
    const auto records = DataIo::ParseFareRecords(data);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&records)) {
        ShowReaderError(view, *e);
        return;
    }
    // Only a file read whole replaces the route.
    DataIo::FillFareTable(std::get<std::vector<StopRecord>>(records));
    DataIo::StopCount = n;
    DataIo::CurrentStop = qint16(DataIo::SectionNo - 1);

    Form1 *panel = view.Panel();
    panel->ChimeiCtl->SetChimei(QStringLiteral("系統設定"));
    for (int i = 1; i <= 72; ++i)
        panel->Degit[i]->ResetDegit(true);
    HoldLampTest();

    const OptionState &options = view.Options();
    RouteSetDate =
        options.TicketDateMode == 2 ? options.TicketFixedDate : TicketDate(QDate::currentDate());
    // A "表示消去" click pending at the lamp test has blanked the panel and locked the
    // controls; the route is set and the restore shows its stop.
    if (DisplayCleared())
        return;

    for (int i = 1; i <= 72; ++i)
        panel->Degit[i]->setValue(QVariant::fromValue<qint16>(0));
    view.SetControlEnabled(ConsoleControl::Stepping, true);
    view.SetControlEnabled(ConsoleControl::DisplayClear, true);
    DispData(view, qint16(DataIo::CurrentStop + 1));
}

} // namespace RouteSetting

/*
 * Handles keypad entry and sets a route in two phases around the lamp test. BeginRouteSetting
 * loads the announcements, checks the fare file, fills the shared RouteState and lights the
 * display; FinishRouteSetting then replaces the lamp test with the section's stop and enables the
 * controls. The second phase reads what the first left in RouteState, so it may follow only an
 * outcome of Set. SetRoute runs both with no pause between them.
 */
#include "RouteSetting.h"

#include "ConsoleHost.h"
#include "DataIo.h"
#include "DispData.h"
#include "FareFile.h"
#include "codec/FileNames.h"

namespace fare::routesetting {

namespace {

const QString kS1 = QStringLiteral("S1");

// The leading digits of an entry as a number; the entries hold digits only.
qint64 LeadingNumber(const QString &text)
{
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + (c.unicode() - u'0');
        // Stops before a long entry can overflow: v is at most 1,000,000,000 before a step, so it
        // never passes 10,000,000,009. Further digits are dropped.
        if (v > 1'000'000'000)
            break;
    }
    return v;
}

RouteSetOutcome ReaderOutcome(const DataIo::FareFileError &e)
{
    if (e.kind == DataIo::FareFileError::Kind::Missing)
        return {RouteSetOutcome::Kind::Missing, {}};
    if (e.kind == DataIo::FareFileError::Kind::NegativeCount)
        return {RouteSetOutcome::Kind::SectionTooHigh, {}}; // below every section
    return {RouteSetOutcome::Kind::ReaderError, e.message};
}

} // namespace

// Digits go to the field chosen last by key 10 or 11, which also empties that field's text. A
// digit beyond the field's length is ignored, though the sound still plays.
void KeypadPress(ConsoleHost &view, int k, QString &routeDisplay, QString &sectionDisplay)
{
    RouteState &r = view.Route();
    view.PlaySound(view.Options().ResetSound, kS1, 0, 0);
    if (k >= 0 && k <= 9) {
        const bool route = r.KeypadField == KeypadTarget::Route;
        QString &target = route ? routeDisplay : sectionDisplay;
        if (target.size() < (route ? kRouteDigits : kSectionDigits))
            target += QChar(u'0' + k);
    } else if (k == 10) {
        r.KeypadField = KeypadTarget::Route;
        routeDisplay.clear();
    } else if (k == 11) {
        r.KeypadField = KeypadTarget::Section;
        sectionDisplay.clear();
    }
}

void RouteListChanged(ConsoleHost &view)
{
    view.PlaySound(view.Options().ResetSound, kS1, 0, 0);
}

void SectionListChanged(ConsoleHost &view)
{
    view.PlaySound(view.Options().RouteSetSound, kS1, 0, 0);
}

QString RouteFileName(const QString &routeText)
{
    return QString::number(LeadingNumber(routeText));
}

// An empty entry or "0" gives 1, and "999" gives 300.
qint16 SectionNumber(const QString &sectionText)
{
    const qint64 v = LeadingNumber(sectionText);
    if (v < 1)
        return 1;
    if (v > 300)
        return 300;
    return qint16(v);
}

QString RouteSetMessage(const RouteSetOutcome &outcome)
{
    switch (outcome.kind) {
    case RouteSetOutcome::Kind::Set:
        return {};
    case RouteSetOutcome::Kind::Missing:
        return QStringLiteral("指定した系統のデータがありません...");
    case RouteSetOutcome::Kind::Empty:
        return QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
    case RouteSetOutcome::Kind::SectionTooHigh:
        return QStringLiteral("指定した区間はデータの数よりも多いです...\r\n"
                              "  解決法：正しい区間を入力して下さい.");
    case RouteSetOutcome::Kind::ReaderError:
        return outcome.description;
    // Empty as for Set, so an empty text does not prove that the route was set; ask isSet() for
    // that.
    case RouteSetOutcome::Kind::Queued:
        return {};
    }
    return {};
}

RouteSetOutcome BeginRouteSetting(ConsoleHost &view, const QString &routeText,
                                  const QString &sectionText)
{
    RouteState &r = view.Route();
    const QString fareFolder = view.Options().FareDataFolder;
    const QString announcementFolder = view.Options().AnnouncementFolder;
    view.PlaySound(view.Options().RouteSetSound, kS1, 0, 0);

    r.RouteText.clear();
    r.RouteText = routeText;
    // Stored before the file is read, because the section test below compares the record count
    // with it.
    r.SectionNo = SectionNumber(sectionText);
    const QString routeFileName = RouteFileName(r.RouteText);

    // Replaced before the fare file is looked at, also when that is then refused.
    view.LoadAnnouncements(announcementFolder, routeFileName);

    const QString path = codec::FindFileIgnoringCase(
        codec::JoinFolder(fareFolder, routeFileName + QStringLiteral(".hy3")));
    // Read only, so a missing file is never created; a file that is there but cannot be read
    // gets the system's own reason, not the missing-file message.
    const auto bytes = DataIo::ReadFareFileBytes(path);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&bytes))
        return ReaderOutcome(*e);
    const QByteArray &data = std::get<QByteArray>(bytes);
    const auto count = DataIo::ParseFareCount(data);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&count))
        return ReaderOutcome(*e);
    const qint16 n = std::get<qint16>(count);
    if (n == 0)
        return {RouteSetOutcome::Kind::Empty, {}};
    // The section must lie below the record count: with 10 records, 9 passes and 10 is refused (9
    // < 10). A single record therefore suits no section, and a negative count is refused here too,
    // before ParseFareRecords sees it.
    if (n - 1 < r.SectionNo)
        return {RouteSetOutcome::Kind::SectionTooHigh, {}};
    const auto records = DataIo::ParseFareRecords(data);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&records))
        return ReaderOutcome(*e);
    // Only a file read whole replaces the route.
    r.FillFareTable(std::get<std::vector<StopRecord>>(records));
    r.StopCount = n;
    // One below the section, as FinishRouteSetting shows CurrentStop + 1: section 1 gives 0 here
    // and stop 1 there.
    r.CurrentStop = qint16(r.SectionNo - 1);
    r.RouteAnnouncementFolder = announcementFolder;

    FareDisplay &display = view.Display();
    // Comes after the table, the stop count and the folder are stored, since the view handed to
    // the displays is made from r.
    display.RouteSet(ShownRoute(r));
    display.SetStopName(QStringLiteral("系統設定"));
    display.LampTest();
    return {};
}

void FinishRouteSetting(ConsoleHost &view)
{
    RouteState &r = view.Route();
    FareDisplay &display = view.Display();
    const settings::OptionState &options = view.Options();
    // Set before the cleared test, so the date is right also when the stop is shown later by the
    // restore.
    r.RouteSetDate =
        options.TicketDateMode == 2 ? options.TicketFixedDate : TicketDate(view.Now().date());
    // A "表示消去" that came in before the lamp test has blanked the panel and locked the
    // controls; the route is set and the restore shows its stop.
    if (r.DisplayCleared)
        return;

    // The lamp test lasts in a cell until a value reaches it, so all 72 get a 0 before the stop's
    // own values.
    for (int i = 1; i <= FareDisplay::kCells; ++i)
        display.SetFareCell(i, 0);
    view.SetControlEnabled(ConsoleControl::Stepping, true);
    view.SetControlEnabled(ConsoleControl::DisplayClear, true);
    DispData(view, qint16(r.CurrentStop + 1));
}

RouteSetOutcome SetRoute(ConsoleHost &view, const QString &routeText, const QString &sectionText)
{
    const RouteSetOutcome outcome = BeginRouteSetting(view, routeText, sectionText);
    // After a refusal the display and the controls are left as they were.
    if (outcome.isSet())
        FinishRouteSetting(view);
    return outcome;
}

} // namespace fare::routesetting

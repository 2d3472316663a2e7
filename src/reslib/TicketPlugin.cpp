/*
 * Serves ticket plug-in files by path: their properties, the reasons for a refusal, their remarks
 * and companies for two widgets, and a drawn ticket. The calls share no state, since each one
 * hands the path on to the ticket code again. A null target makes a call return without reading
 * the file.
 */
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>

#include <optional>

#include "codec/Cp932.h"
#include "reslib.h"
#include "ticket/TicketPreview.h"
#include "ticket/TicketReader.h"

namespace reslib {
namespace {

// The file is read afresh on every call: it is small, and a plug-in being edited by its
// author shows its changes at the next stop.
std::optional<ticket::TicketPlugin> load(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    ticket::TicketPluginResult r = ticket::loadTicketPlugin(path);
    if (!r.ok())
        return std::nullopt;
    return std::move(r.plugin);
}

} // namespace

// Returns 1 when info was filled; on 0 it is left untouched.
int KZ4_GetPlgInfo(const QString &path, PluginInfo *info)
{
    if (!info)
        return 0;
    const auto plugin = load(path);
    if (!plugin)
        return 0;
    *info = ticket::describeTicketPlugin(*plugin);
    return 1;
}

// One reason per line; an empty path is answered here without trying to load anything.
QString KZ4_GetPlgError(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no file given");
    return ticket::refusalReasons(ticket::loadTicketPlugin(path)).join(u'\n');
}

void KZ4_SetPlgComment(const QString &path, QPlainTextEdit *box)
{
    if (!box)
        return;
    // A refused file leaves the box's present text standing.
    if (const auto plugin = load(path))
        box->setPlainText(plugin->remarks.join(u'\n'));
}

void KZ4_SetCorpAddList(const QString &path, QComboBox *list)
{
    if (!list)
        return;
    // Appends, so entries already in the list stay in front and shift the positions of the
    // companies.
    if (const auto plugin = load(path))
        list->addItems(plugin->companies);
}

// An empty or unreadable plug-in leaves the ticket blank.
void KZ4_DrawSeiriken(const QString &path, QImage *dc, const QByteArray &stopName,
                      const QByteArray &dateText, const QByteArray &timeText, qint32 routeNumber,
                      qint16 ticketNumber, qint16 stopIndex, qint16 companyIndex)
{
    if (!dc)
        return;
    ticket::TicketValues values;
    values.stopName = codec::fromCp932(stopName);
    values.date = codec::fromCp932(dateText);
    values.time = codec::fromCp932(timeText);
    values.route = routeNumber;
    values.ticketNumber = ticketNumber;
    values.stopIndex = stopIndex;
    values.companyIndex = companyIndex;
    ticket::drawTicketFile(path, *dc, values);
}

} // namespace reslib

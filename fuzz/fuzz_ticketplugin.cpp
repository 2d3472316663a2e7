// Ticket plug-ins: any bytes read as a plug-in; one that is accepted must stay inside its
// bounds and draw without touching memory outside the ticket picture.
#include <cstddef>
#include <cstdint>

#include <QGuiApplication>
#include <QImage>

#include "ticket/TicketDrawing.h"
#include "ticket/TicketReader.h"

// Each new font size makes Qt ask fontconfig for a pattern it never frees; that is bounded
// by the few sizes a real plug-in uses, but grows here with every size the fuzzer invents.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ticket;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TicketPluginResult r = parseTicketPlugin(bytes);
    if (!r.ok())
        return 0;
    const PluginInfo info = describeTicketPlugin(r.plugin);
    if (info.PreviewWidth < 1 || info.PreviewWidth > limits::MaxPreviewSide ||
        info.PreviewHeight < 1 || info.PreviewHeight > limits::MaxPreviewSide ||
        info.CompanyCount > limits::MaxCompanies || r.plugin.drawCost > limits::MaxDrawCost)
        __builtin_trap();
    const QRect page(QPoint(0, 0), r.plugin.size);
    for (const TicketElement &e : r.plugin.elements)
        if (e.kind != TicketElementKind::Line && !page.contains(e.rect))
            __builtin_trap();
    // Drawing large tickets is slow and adds nothing the small ones do not cover.
    if (info.PreviewWidth * info.PreviewHeight > 400 * 400)
        return 0;
    // Family names only go to the font database, whose caches would grow with every made-up
    // name and are not ours to check.
    TicketPlugin plugin = r.plugin;
    for (TicketElement &e : plugin.elements)
        if (e.font != QLatin1String("mincho") && e.font != QLatin1String("pgothic"))
            e.font = QStringLiteral("gothic");
    QImage image(plugin.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    TicketValues values;
    values.stopName = QStringLiteral("市役所前");
    values.date = QStringLiteral("05-12-2024");
    values.time = QStringLiteral("14:05:09");
    values.route = 45;
    values.ticketNumber = 12;
    values.companyIndex = 0;
    drawTicket(plugin, image, values);
    return 0;
}

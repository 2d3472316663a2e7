/*
 * Reads a plug-in file and draws it onto a picture, signalling the picture after each clear and
 * each draw.
 */
#include "TicketPreview.h"

#include "TicketDrawing.h"
#include "TicketReader.h"

namespace ticket {

bool drawTicketFile(const QString &path, QImage &image, const TicketValues &values)
{
    if (image.isNull() || path.isEmpty())
        return false;
    TicketPluginResult r = loadTicketPlugin(path);
    if (!r.ok())
        return false;
    drawTicket(r.plugin, image, values);
    return true;
}

void TicketPreview::clear(QSize size)
{
    m_picture = QImage(size, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    emit changed(m_picture);
}

void TicketPreview::draw(const QString &pluginPath, const TicketValues &values)
{
    // The result is dropped: when the plug-in is refused the picture stays as it was, and changed
    // is still emitted.
    drawTicketFile(pluginPath, m_picture, values);
    emit changed(m_picture);
}

} // namespace ticket

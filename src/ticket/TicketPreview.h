#pragma once
// The ticket preview of the console: a picture of the preview box's size, white, with the
// ticket of the stop shown drawn on it by the plug-in the options name. The session asks for
// a clear and a drawing; the console shows what changed.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include "TicketPlugin.h"

namespace ticket {

// The plug-in file at path drawn onto image with values; the file is read afresh each time
// (a plug-in being edited shows its changes at the next stop). An empty path, an unreadable
// or refused plug-in and a null image leave the image as it is; false then.
bool drawTicketFile(const QString &path, QImage &image, const TicketValues &values);

class TicketPreview : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A white picture of size.
    void clear(QSize size);
    // The ticket over the picture as it stands.
    void draw(const QString &pluginPath, const TicketValues &values);
    const QImage &picture() const { return m_picture; }

signals:
    void changed(const QImage &picture);

private:
    QImage m_picture;
};

} // namespace ticket

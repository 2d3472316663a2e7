#include "reslib.h"

namespace reslib {

// Placeholders until the plug-in format is built: no file is a plug-in, nothing is drawn.
int KZ4_GetPlgInfo(const QByteArray &, PluginInfo *)
{
    return 0;
}

void KZ4_SetPlgComment(const QByteArray &, QPlainTextEdit *) {}

void KZ4_SetCorpAddList(const QByteArray &, QComboBox *) {}

void KZ4_DrawSeiriken(const QByteArray &, QImage *, const QByteArray &, const QByteArray &,
                      const QByteArray &, qint32, qint16, qint16, qint16)
{}

} // namespace reslib

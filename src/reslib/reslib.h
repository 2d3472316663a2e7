#pragma once
// The resource library: modal dialogs, the operating system's name, byte-wise code page 932
// string functions and the ticket plug-in functions. Callers hand texts over as code page
// 932 bytes and get them back the same way; conversion to and from QString happens here at
// the boundary. Paths are QString both ways: a file whose name has no code page 932 form is
// still the file the user chose. Dialogs are modal to their owner and return when closed. Ticket
// plug-ins are declarative files of ours: nothing from a plug-in is ever run as code.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

#include "ticket/PluginInfo.h"

class QComboBox;
class QImage;
class QPlainTextEdit;
class QWidget;

namespace reslib {

// The date record of the date dialog, laid out as a SYSTEMTIME: eight 16-bit fields.
struct SystemTime
{
    qint16 wYear = 0;
    qint16 wMonth = 0;
    qint16 wDayOfWeek = 0;
    qint16 wDay = 0;
    qint16 wHour = 0;
    qint16 wMinute = 0;
    qint16 wSecond = 0;
    qint16 wMilliseconds = 0;
};
static_assert(sizeof(SystemTime) == 16);

// A plug-in's self-description; kept with the plug-in format.
using ticket::PluginInfo;

using CustomColorTable = std::array<quint32, 17>;

// Digit element settings: returns 1 when accepted. The three values are in/out.
int Call_dlg100(QWidget *owner, qint16 keta, qint16 *zeroMode, qint16 *shift, qint16 *fillZero);
// Message dialog (the version box); kind 1 is the only one used.
int Call_dlg110(QWidget *owner, int kind, const QByteArray &text);
// Date dialog: non-zero when a date was chosen; fills year, month, day of week and day.
int Call_dlg111(QWidget *owner, SystemTime *date);
// File dialog. filter: description NUL pattern NUL per pair, one more NUL at the end.
// Returns the chosen path, empty when cancelled.
QString Kz3FileDlg(QWidget *owner, int flags, const QByteArray &filter, const QString &initial,
                   const QByteArray &title);
QString Kz3FolderDlg(QWidget *owner, const QByteArray &title);
// The file dialog's name filters for a filter list, one "description (patterns)" per pair.
// Patterns match without regard to letter case; a list without its final NUL is read alike.
QStringList FileDlgNameFilters(const QByteArray &filter);
// Colour dialog over 0x00BBGGRR colours: non-zero when a colour was chosen. The custom
// colours are in/out whatever the result.
int Kz3ChooseColor(QWidget *owner, quint32 *color, CustomColorTable *customColors);

// Name of the operating system and its version.
QByteArray GetOsInfo();

// Ticket plug-ins.
int KZ4_GetPlgInfo(const QString &path, PluginInfo *info);
// Why KZ4_GetPlgInfo refuses the path: each fault found on a line of its own, with its
// line number; empty when it is a plug-in.
QString KZ4_GetPlgError(const QString &path);
void KZ4_SetPlgComment(const QString &path, QPlainTextEdit *box);
void KZ4_SetCorpAddList(const QString &path, QComboBox *list);
void KZ4_DrawSeiriken(const QString &path, QImage *dc, const QByteArray &stopName,
                      const QByteArray &dateText, const QByteArray &timeText, qint32 routeNumber,
                      qint16 ticketNumber, qint16 stopIndex, qint16 companyIndex);

} // namespace reslib

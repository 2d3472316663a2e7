#pragma once
// Ticket plug-ins: a ".4SP" file is a declarative text (first line "4SP 1") naming the ticket
// picture's size, the route and stop ranges its bar code accepts, remarks, company names and
// the elements to draw: fixed texts, lines, boxes, the stop's fields and NW-7 bar codes.
// Nothing in a plug-in runs as code and everything read is bounded; a file that breaks a
// bound is not a plug-in. This part needs QtCore and QtGui only, so it can be tested and
// fuzzed without widgets; the resource library's KZ4_ functions sit on top of it.
// What a drawing may cost is bounded too (DrawCost.h). The reader is in TicketReader.h, the
// bar code in Nw7.h, the drawing in TicketDrawing.h.

#include <QColor>
#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

#include "PluginInfo.h"

namespace ticket {

// Limits of what a plug-in may ask for.
namespace limits {
inline constexpr qsizetype MaxFileBytes = 64 * 1024;
inline constexpr qsizetype MaxLineChars = 1024;
inline constexpr int MaxPreviewSide = 2000;
inline constexpr int MaxCompanies = 100;
inline constexpr int MaxCompanyChars = 64;
inline constexpr int MaxRemarkLines = 100;
inline constexpr int MaxRemarkChars = 256;
inline constexpr int MaxElements = 256;
inline constexpr int MaxBarcodes = 4;
inline constexpr int MaxTextChars = 256;
inline constexpr int MaxFontChars = 64;
inline constexpr int MinFontPixels = 4;
inline constexpr int MaxFontPixels = 400;
inline constexpr int MaxLineWidth = 20;
inline constexpr int MaxSpacing = 100;
inline constexpr int MaxModule = 10;
inline constexpr int MaxRoute = 99999;
inline constexpr int MaxStop = 32767;
// What one drawing may cost, in the units of DrawCost.h: about a microsecond each on a
// desktop core, so that a ticket drawn at every stop never holds up the display.
inline constexpr qint64 MaxDrawCost = 10000;
// A date or time longer than this is a caller's fault; only its start is printed.
inline constexpr int MaxValueChars = 16;
// Faults listed for one refused file; one is enough to refuse it.
inline constexpr int MaxFaults = 20;
} // namespace limits

enum class TicketEncoding { Utf8, Cp932 };

enum class TicketElementKind {
    Text,
    Line,
    Box,
    Barcode,
    StopName,
    Date,
    Time,
    Route,
    TicketNumber,
    CompanyName,
};

struct TicketElement
{
    TicketElementKind kind = TicketElementKind::Text;
    int sourceLine = 0;
    QRect rect; // everything but lines
    QLine line; // lines only
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QString font = QStringLiteral("gothic");
    int size = 12; // character height in pixels
    bool bold = false;
    int spacing = 0; // extra pixels between characters
    QColor color = Qt::black;
    QColor fill;   // boxes; invalid = not filled
    int width = 1; // lines and box borders; 0 = no border
    bool dash = false;
    QString text;   // fixed text, or the field's template
    int narrow = 1; // bar code module widths in pixels
    int wide = 3;
};

enum class BarcodeRouteMethod { RouteAndDirection = 0, Serial = 1 };

struct TicketPlugin
{
    TicketEncoding encoding = TicketEncoding::Utf8;
    QSize size;
    int maxRoute = 0;
    BarcodeRouteMethod routeMethod = BarcodeRouteMethod::RouteAndDirection;
    int stopFirst = 0;
    int stopLast = 0;
    QStringList remarks;
    QStringList companies;
    std::vector<TicketElement> elements;
    qint64 drawCost = 0; // the elements' estimated cost, at most limits::MaxDrawCost

    bool has(TicketElementKind kind) const;
    int count(TicketElementKind kind) const;
};

struct TicketFault
{
    int line = 0; // 1-based; 0 when the fault is not tied to a line
    QString message;
};

struct TicketPluginResult
{
    TicketPlugin plugin;
    int errorLine = 0; // 1-based; 0 when the error is not tied to a line
    QString error;     // empty on success; the first fault
    // The faults the reader found reading on past the first, for an author to fix at once;
    // at most MaxFaults. Empty when the file was refused before its lines were read.
    std::vector<TicketFault> faults;

    bool ok() const { return error.isEmpty(); }
};

// What one ticket shows.
struct TicketValues
{
    QString stopName;
    QString date; // "mm-dd-yyyy" or "yyyy/mm/dd"
    QString time; // "hh:mm:ss"
    qint32 route = 0;
    qint16 ticketNumber = 0;
    qint16 stopIndex = 0;
    qint16 companyIndex = -1;
};

PluginInfo describeTicketPlugin(const TicketPlugin &plugin);

} // namespace ticket

/*
 * Paints a plug-in's elements onto an image in their stored order, so a later element covers an
 * earlier one. drawTicket() draws lines, boxes and bar codes itself and hands expanded texts to
 * drawText(), which picks the font, cuts or condenses the text and places its baseline. One
 * painter serves the whole ticket, so each step sets or restores the state it depends on.
 */
#include "TicketDrawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "DrawCost.h"
#include "Nw7.h"
#include "TicketTemplate.h"
#include "codec/SystemFaces.h"

namespace ticket {
namespace {

using Kind = TicketElementKind;

QStringList fontFamilies(const QString &font)
{
    if (font == QLatin1String("mincho"))
        return codec::FaceAndStandIns(u"ＭＳ 明朝");
    if (font == QLatin1String("pgothic"))
        return codec::FaceAndStandIns(u"ＭＳ Ｐゴシック");
    const QStringList gothic = codec::FaceAndStandIns(u"ＭＳ ゴシック");
    if (font == QLatin1String("gothic"))
        return gothic;
    // Qt tries the families in order, so a named font that is not installed falls back to the
    // gothic faces.
    return QStringList{font} + gothic;
}

void chopHalfPair(QString &s)
{
    // A cut in the middle of a surrogate pair leaves a lone high surrogate, which is no character.
    if (!s.isEmpty() && s.back().isHighSurrogate())
        s.chop(1);
}

// The text has at most glyphAllowance() characters. It is condensed to fit its box, down to
// a third of its width; what lies beyond that is cut, so a long name repeated shows its
// start condensed instead of a grey smear that costs its full length to draw.
void drawText(QPainter &p, const TicketElement &e, QString text)
{
    chopHalfPair(text);
    if (text.isEmpty())
        return;
    QFont f;
    f.setFamilies(fontFamilies(e.font));
    f.setPixelSize(e.size);
    f.setBold(e.bold);
    if (e.spacing > 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, e.spacing);
    const QFontMetrics fm(f);
    // The spacing after the last character is not part of the text's width.
    const auto widthOf = [&](const QString &s) {
        return std::max(1, fm.horizontalAdvance(s) - e.spacing);
    };
    const QRect r = e.rect;
    int width = widthOf(text);
    if (const int most = r.width() * MinCondenseDivisor; width > most) {
        // Binary search for the longest start that fits: the first "over" characters are known to
        // be too wide, the first "fits" are not. It ends when the two are neighbours.
        qsizetype fits = 0, over = text.size();
        while (over - fits > 1) {
            const qsizetype mid = (fits + over) / 2;
            (widthOf(text.left(mid)) <= most ? fits : over) = mid;
        }
        text.truncate(fits);
        chopHalfPair(text);
        if (text.isEmpty())
            return;
        width = widthOf(text);
    }
    double x = r.left();
    double scale = 1.0;
    if (width > r.width()) {
        // In a box 100 wide a text of 250 is scaled by 0.4; one of 400 has first been cut to at
        // most 300.
        scale = double(r.width()) / width; // condense a long name into its box
    } else if (e.align & Qt::AlignHCenter) {
        x += (r.width() - width) / 2.0;
    } else if (e.align & Qt::AlignRight) {
        x += r.width() - width;
    }
    // QRect::bottom() is top + height - 1, hence the + 1 for bottom alignment.
    double baseline;
    if (e.align & Qt::AlignTop)
        baseline = r.top() + fm.ascent();
    else if (e.align & Qt::AlignBottom)
        baseline = r.bottom() + 1 - fm.descent();
    else
        baseline = r.top() + (r.height() - fm.ascent() - fm.descent()) / 2.0 + fm.ascent();
    // The clip, pen and scaling must not carry over to the next element.
    p.save();
    p.setClipRect(r);
    p.setFont(f);
    p.setPen(e.color);
    // Moving before scaling keeps x in image pixels; only the text itself is squeezed.
    p.translate(x, baseline);
    p.scale(scale, 1.0);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

QPen linePen(const TicketElement &e)
{
    QPen pen(e.color, e.width, e.dash ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

} // namespace

void drawTicket(const TicketPlugin &plugin, QImage &image, const TicketValues &values)
{
    if (image.isNull())
        return;
    QPainter p(&image);
    for (const TicketElement &e : plugin.elements) {
        switch (e.kind) {
        case Kind::Line:
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(linePen(e));
            p.drawLine(e.line);
            break;
        case Kind::Box:
            p.setRenderHint(QPainter::Antialiasing, false);
            if (e.fill.isValid())
                p.fillRect(e.rect, e.fill);
            // A QPen of width 0 still draws a one-pixel line, so a box without a border has to
            // skip the call.
            if (e.width > 0) {
                p.setPen(linePen(e));
                p.setBrush(Qt::NoBrush);
                // The pen straddles its path; moving the path in by half the width keeps the
                // border inside the rectangle.
                const double half = e.width / 2.0;
                p.drawRect(QRectF(e.rect).adjusted(half, half, -half, -half));
            }
            break;
        case Kind::Barcode: {
            // A route or ticket number out of range gives no characters, so no bars are drawn.
            const auto bars = nw7Elements(
                ticketBarcodeData(plugin, values.route, values.ticketNumber), e.narrow, e.wide);
            int total = 0;
            for (int w : bars)
                total += w;
            int x = e.rect.left() + (e.rect.width() - total) / 2;
            for (size_t i = 0; i < bars.size(); ++i) {
                if (i % 2 == 0)
                    p.fillRect(QRect(x, e.rect.top(), bars[i], e.rect.height()), Qt::black);
                x += bars[i];
            }
            break;
        }
        case Kind::Text:
        case Kind::StopName:
        case Kind::Date:
        case Kind::Time:
        case Kind::Route:
        case Kind::TicketNumber:
        case Kind::CompanyName:
            if (auto text =
                    expandTemplate(e.kind, e.text, &values, &plugin.companies, glyphAllowance(e)))
                drawText(p, e, std::move(*text));
            break;
        }
    }
}

} // namespace ticket

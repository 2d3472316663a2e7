/*
 * Estimates what each ticket element costs to draw: shapes by length or area, texts by character
 * count times the cost of one glyph. The count from glyphAllowance() also caps the text that
 * drawTicket() expands, so estimate and drawing must keep sharing it.
 */
#include "DrawCost.h"

#include <algorithm>
#include <cstdlib>

#include "TicketTemplate.h"

namespace ticket {

using Kind = TicketElementKind;

int glyphAllowance(const TicketElement &e)
{
    // Rounded up: a box 100 wide at size 12 gives (300 + 11) / 12 = 25 characters. The size must
    // not be zero.
    const qsizetype fit = (qsizetype(e.rect.width()) * MinCondenseDivisor + e.size - 1) / e.size;
    qsizetype n = std::min<qsizetype>(fit, limits::MaxTextChars);
    if (const qsizetype most = templateMaxChars(e.kind, e.text); most >= 0)
        n = std::min(n, most);
    return int(std::max<qsizetype>(n, 0));
}

namespace {

qint64 glyphCost(int size)
{
    const qint64 s = size;
    // Size 64 costs 3 + 32 = 35, size 65 already 1000 + 169 = 1169.
    return s <= 64 ? 3 + s * s / 128 : 1000 + s * s / 25;
}

} // namespace

qint64 elementCost(const TicketElement &e)
{
    constexpr qint64 base = 5;
    const qint64 w = e.rect.width(), h = e.rect.height();
    switch (e.kind) {
    case Kind::Line: {
        const qint64 length =
            std::max(std::abs(e.line.dx()), std::abs(e.line.dy())) + qint64(e.width);
        return base + length * e.width / 400;
    }
    case Kind::Box:
        return base + (e.fill.isValid() ? w * h / 2500 : 0) +
               (e.width > 0 ? 2 * (w + h) * e.width / 250 : 0);
    case Kind::Barcode:
        return base + 64 + w * h / 1000; // narrow bars fill slower than a box
    case Kind::Text:
    case Kind::StopName:
    case Kind::Date:
    case Kind::Time:
    case Kind::Route:
    case Kind::TicketNumber:
    case Kind::CompanyName:
        break;
    }
    // A text also sets up its font and measures itself.
    return base + 15 + glyphAllowance(e) * glyphCost(e.size);
}

} // namespace ticket

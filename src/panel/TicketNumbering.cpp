/*
 * Turns a numbering style and a label index into the label's text, and a style into its list
 * caption, both from the shared style table. A style or label out of range gives a null string.
 */
#include "TicketNumbering.h"

namespace panel {

namespace {

QString fullWidthDigits(QString text)
{
    for (QChar &c : text) {
        // Moves ASCII digits to the full-width block: '7' (U+0037) becomes U+FF17.
        if (c >= u'0' && c <= u'9')
            c = QChar(c.unicode() - u'0' + 0xFF10);
    }
    return text;
}

QString ticketNumberText(int number, bool pad)
{
    // With pad, 5 becomes 05 and 12 stays 12.
    return fullWidthDigits(pad ? QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'))
                               : QString::number(number));
}

} // namespace

QString SeirikenNumStyleCaption(int style)
{
    if (style < 0 || style > 11)
        return {};
    const NumberingStyle &s = kNumberingStyles[size_t(style)];
    // The highest number label 72 then shows.
    QString caption = QString::fromUtf16(s.listText) + u' ' + QString::number(72 - s.offset);
    if (style == 0)
        caption += QStringLiteral(" （既定の表示）");
    return caption;
}

QString SeirikenNumText(qint16 style, int n, bool pad)
{
    if (style < 0 || style > 11 || n < 1 || n > 72)
        return {};
    const NumberingStyle &s = kNumberingStyles[size_t(style)];
    // Only label 1 can get here, and only in styles that have a word. Label 2 then shows 2 - 1 = 1
    // under style 2, but 2 under style 3.
    if (n < s.firstNumbered)
        return QString::fromUtf16(s.word);
    return ticketNumberText(n - s.offset, pad);
}

QString SeirikenNumSetErrorText(int code, const QString &description)
{
    return QStringLiteral("エラーです！\r\n\r\nコード：") + QString::number(code) +
           QStringLiteral("\r\n\r\n内容：") + description +
           QStringLiteral("\r\n\r\nモジュール：IniIO-SeirikenNumSet( )");
}

} // namespace panel

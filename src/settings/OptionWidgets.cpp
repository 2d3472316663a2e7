/*
 * Draws option controls that the stock Qt widgets do not offer, leaving bevels, indicators and
 * focus frames to the current style. The two button classes draw an empty bevel and then put their
 * own content on the contents rectangle, shifted by a pixel while pressed or checked. The wrapping
 * radio button bases both its size and its painting on textRect(), so layout and drawing agree.
 * The colour setter and the label's setText() stay silent when the value is unchanged.
 */
#include "OptionWidgets.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "panel/M_Degit.h"

namespace settings {

ColorButton::ColorButton(Colorref color, QWidget *parent)
    : QPushButton(parent)
    , m_color(color)
{
    setAutoDefault(false);
}

void ColorButton::setBackColor(Colorref c)
{
    // An equal colour ends here, so a listener that sets the same colour back starts no endless
    // exchange of signals.
    if (c == m_color)
        return;
    m_color = c;
    update();
    emit BackColorChanged(c);
}

void ColorButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    QRect face = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    if (isDown() || isChecked())
        face.translate(1, 1);
    p.fillRect(face, panel::ToQColor(m_color));
    // A thin line around the face keeps a colour close to the button's own visible.
    p.setPen(palette().color(QPalette::Mid));
    // drawRect() with a one-pixel pen paints one pixel beyond the rectangle's width and height, so
    // the outline is shrunk to stay on the face.
    p.drawRect(face.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = face.adjusted(-2, -2, 2, 2);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

PageButton::PageButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setCheckable(true);
    setAutoDefault(false);
}

QString PageButton::DisplayText(const QString &caption)
{
    QStringList lines;
    QString line;
    for (QChar c : caption) {
        if (c == QChar(0x3000)) {
            if (!line.isEmpty())
                lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(u'\n');
}

void PageButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    if (isDown() || isChecked())
        r.translate(1, 1);
    style()->drawItemText(&p, r, Qt::AlignCenter | Qt::TextWordWrap, opt.palette, isEnabled(),
                          DisplayText(text()), QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(1, 1, -1, -1);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

WrapRadioButton::WrapRadioButton(const QString &caption, QWidget *parent)
    : QRadioButton(caption, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapRadioButton::indicatorSpace() const
{
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this) +
           style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
}

QRect WrapRadioButton::textRect(int width) const
{
    // With 20 pixels of indicator space, a width of 200 leaves 180 for the text. The qMax keeps at
    // least one pixel when the widget is narrower than its indicator, and the height of 10000
    // merely gives the wrapped text room to be measured.
    const int x = indicatorSpace();
    const QRect bound = fontMetrics().boundingRect(QRect(x, 0, qMax(1, width - x), 10000),
                                                   Qt::TextWordWrap, text());
    return QRect(x, 0, qMax(1, width - x), bound.height());
}

int WrapRadioButton::heightForWidth(int width) const
{
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
    // The two extra pixels are a margin above and below; paintEvent() moves the text down by one
    // to match.
    return qMax(indicator, textRect(width).height()) + 2;
}

QSize WrapRadioButton::sizeHint() const
{
    const int oneLine = fontMetrics().horizontalAdvance(text()) + indicatorSpace() + 2;
    // A caption wider than this limit gets a hint of 480 pixels and the height its wrapped lines
    // need at that width.
    const int w = qMin(oneLine, 480);
    return QSize(w, heightForWidth(w));
}

QSize WrapRadioButton::minimumSizeHint() const
{
    const int w = indicatorSpace() + fontMetrics().horizontalAdvance(QChar(0x3042)) * 6;
    return QSize(w, heightForWidth(w));
}

void WrapRadioButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const int iw = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this);
    const int ih = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
    const int firstLine = fontMetrics().height();
    // Centres the indicator on the first text line, not on the whole caption: a line of 18 and an
    // indicator of 12 give a top of 1 + 3 = 4.
    opt.rect = QRect(0, 1 + qMax(0, (firstLine - ih) / 2), iw, ih);
    p.drawPrimitive(QStyle::PE_IndicatorRadioButton, opt);
    const QRect tr = textRect(width()).translated(0, 1);
    style()->drawItemText(&p, tr, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, opt.palette,
                          isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = tr.adjusted(-1, 0, 1, 0);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void NotifyLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    emit textChanged(text);
}

} // namespace settings

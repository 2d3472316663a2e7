/*
 * Builds the panel window's children at fixed pixel positions and keeps them in step with
 * numbering style, clock and mouse. The constructor makes the children and the timer, waits for
 * the decoded picture and writes the first captions; the other methods rely on those pointers
 * being set. The picture is painted beneath the children, which draw themselves. The clock's
 * running state is shared by the timer and m_clockHeld, which the start, stop, show and hide
 * methods hand back and forth.
 */
#include "Form1.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QResource>
#include <QTime>
#include <QTimer>
#include <QWindow>

#include <future>
#include <new>
#include <system_error>

#include "Fonts.h"
#include "PanelPixels.h"
#include "TicketNumbering.h"

// Kept outside any namespace because Q_INIT_RESOURCE declares an external function, which inside
// one would be looked up under the wrong name and fail to link.
static void initPanelResources()
{
    Q_INIT_RESOURCE(panel);
}

namespace {

// Cell n sits at column (n - 1) % 12 and row (n - 1) / 12: cell 14 gives column 1, row 1, so its
// corner is (185, 86) and its label's (185, 68). A label is 16 high and starts 17 or 18 above its
// cell, so the two do not overlap.
constexpr int kColumnLeft[12] = {129, 185, 242, 298, 355, 411, 467, 524, 581, 638, 695, 752};
constexpr int kCellTop[6] = {47, 86, 124, 163, 202, 241};
constexpr int kLabelTop[6] = {30, 68, 106, 145, 184, 223};

const QString kTicketNumberFace = QStringLiteral("カナリエ数字平体");
const QString kWordFace = QStringLiteral("ＭＳ Ｐゴシック");

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent)
{
    // The face is decoded on the other core while the cells are made.
    std::future<QImage> face;
    try {
        // BuiltInPicture works on QImage, not QPixmap, so it can run off the GUI thread. If the
        // constructor leaves early, the future's destructor waits for the decoding to end.
        face = std::async(std::launch::async, &Form1::BuiltInPicture);
    } catch (const std::system_error &) {
        // No thread to be had: decoded below, in turn.
    }
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(827, 284);

    QFont labelFont(panel::SystemFace(kTicketNumberFace));
    labelFont.setPointSizeF(12.75);
    labelFont.setBold(true);
    QPalette labelPalette;
    labelPalette.setColor(QPalette::WindowText, panel::ToQColor(0x008000));

    for (int n = 0; n <= 72; ++n) {
        Degit[n] = new M_Degit(this);
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(52, 16);
        label->setFont(labelFont);
        label->setPalette(labelPalette);
        lblSeiriNum[n] = label;
        if (n == 0) {
            Degit[n]->move(140, 2);
            Degit[n]->hide();
            label->move(79, 3);
            label->setText(QStringLiteral("１"));
            label->hide();
            continue;
        }
        const int row = (n - 1) / 12, col = (n - 1) % 12;
        Degit[n]->move(kColumnLeft[col], kCellTop[row]);
        label->move(kColumnLeft[col], kLabelTop[row]);
        // n is captured by value, since the loop variable is gone when a click comes. The hidden
        // template 0 has skipped this line and is not connected.
        connect(Degit[n], &M_Degit::DblClick, this, [this, n] { Degit_DblClick(n); });
    }
    ChimeiCtl = new ChimeiCtl_A(this);
    ChimeiCtl->move(32, 43);
    for (int i = 0; i < 2; ++i) {
        TimeDegit[i] = new M_Degit(this);
        TimeDegit[i]->setKeta(2);
        TimeDegit[i]->move(i == 0 ? 363 : 390, 2);
        TimeDegit[i]->hide();
    }
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    m_stopLamp = new QLabel(QStringLiteral("次とまります"), this);
    m_stopLamp->setAlignment(Qt::AlignCenter);
    m_stopLamp->setGeometry(612, 6, 132, 22);
    QFont lampFont = m_stopLamp->font();
    lampFont.setPixelSize(16);
    lampFont.setBold(true);
    m_stopLamp->setFont(lampFont);
    QPalette lampColours = m_stopLamp->palette();
    lampColours.setColor(QPalette::Window, QColor(0xD8, 0x28, 0x18));
    lampColours.setColor(QPalette::WindowText, QColor(0xFF, 0xF0, 0xE0));
    m_stopLamp->setPalette(lampColours);
    // Without this the label would not paint its Window colour and the lamp would have no red
    // ground.
    m_stopLamp->setAutoFillBackground(true);
    m_stopLamp->hide();

    // get() blocks until the thread has finished. The future is invalid only when no thread could
    // be started.
    imgRes[0] = face.valid() ? face.get() : BuiltInPicture();
    m_picture = imgRes[0];
    // Needs every label in place, so it comes after the loop.
    SeirikenNumSet(0, 0);
}

void Form1::connectNotify(const QMetaMethod &signal)
{
    if (m_paintsWatched || signal != QMetaMethod::fromSignal(&Form1::painted))
        return;
    // The panel paints through its elements: a paint of any of them is a change of what it
    // shows.
    m_paintsWatched = true;
    installEventFilter(this);
    // The search is recursive but sees only the children that exist now; a widget added later
    // would not be reported.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the element gets the event, so the signal precedes the drawing. The
    // base class's result is passed on, so the paint still goes ahead.
    if (event->type() == QEvent::Paint)
        emit painted(static_cast<QWidget *>(watched), static_cast<QPaintEvent *>(event)->rect());
    return QWidget::eventFilter(watched, event);
}

void Form1::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuAsked(event->globalPos());
    event->accept();
}

void Form1::setStopLamp(bool lit)
{
    m_stopLamp->setVisible(lit);
}

void Form1::setTicketNumberColor(const QColor &color)
{
    for (int n = 1; n <= 72; ++n) {
        QLabel *label = lblSeiriNum[n];
        if (label->palette().color(QPalette::WindowText) == color)
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
}

QImage Form1::BuiltInPicture()
{
    initPanelResources();
    // The undecoded copy of the GIF; the GIF itself should that copy ever be unreadable.
    const QImage face = panel::DecodePanelPixels(
        QResource(QStringLiteral(":/panel/panel.pixels")).uncompressedData());
    if (!face.isNull())
        return face;
    return QImage(QStringLiteral(":/panel/panel.gif")).convertToFormat(QImage::Format_RGB32);
}

// Only label 1 changes its font, because it alone may carry a word instead of a number; size and
// weight are kept. Style -1 resets that font and leaves the captions as they are. Styles 2 to 11
// put the word on label 1, then number the labels from the style's firstNumbered up to 72.
void Form1::SeirikenNumSet(qint16 style, qint16 padFlag)
{
    try {
        QLabel *first = lblSeiriNum[1];
        QFont face = first->font();
        if (style < 2) {
            face.setFamilies({panel::SystemFace(kTicketNumberFace)});
        } else {
            face.setFamilies({panel::SystemFace(kWordFace)});
            if (style <= 11)
                first->setText(QString::fromUtf16(panel::kNumberingStyles[size_t(style)].word));
        }
        first->setFont(face);
        // Keeps the index into kNumberingStyles within 0 to 11.
        if (style < 0 || style > 11)
            return;
        for (int n = panel::kNumberingStyles[size_t(style)].firstNumbered; n <= 72; ++n)
            lblSeiriNum[n]->setText(panel::SeirikenNumText(style, n, padFlag != 0));
    } catch (const std::bad_alloc &) {
        QMessageBox::critical(
            this, QStringLiteral("エラー！"),
            panel::SeirikenNumSetErrorText(7, QStringLiteral("メモリが不足しています。")));
    }
}

void Form1::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void Form1::Timer1_Timer()
{
    // The time is read once, so hour and minute belong to the same moment. At 09:05:30 the cells
    // get 9 and 5 as qint16, which a cell treats as numbers, so its zero mode and zero fill decide
    // how they look.
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    TimeDegit[0]->setValue(QVariant::fromValue<qint16>(qint16(now.mid(0, 2).toShort())));
    TimeDegit[1]->setValue(QVariant::fromValue<qint16>(qint16(now.mid(3, 2).toShort())));
}

void Form1::startClock()
{
    if (isVisible())
        Timer1->start();
    else
        m_clockHeld = true;
}

void Form1::stopClock()
{
    Timer1->stop();
    // Also drops a waiting start, or the next show would set the clock going again.
    m_clockHeld = false;
}

void Form1::showEvent(QShowEvent *)
{
    if (!m_clockHeld)
        return;
    m_clockHeld = false;
    // Ticks at once, as the timer's first timeout is a second away and the cells would show an old
    // time until then.
    Timer1_Timer();
    Timer1->start();
}

void Form1::hideEvent(QHideEvent *)
{
    if (Timer1->isActive()) {
        Timer1->stop();
        m_clockHeld = true;
    }
}

// Settings accepted for one cell go to all 72; with any other result the remaining cells keep
// theirs.
void Form1::Degit_DblClick(int index)
{
    M_Degit *clicked = Degit[index];
    if (!clicked->UserSet())
        return;
    if (clicked->ShowSetDlg() == 1) {
        const qint16 shift = clicked->Shift();
        const qint16 fillZero = clicked->FillZero();
        const qint16 zeroMode = clicked->ZeroMode();
        for (int n = 1; n <= 72; ++n) {
            const QVariant value = Degit[n]->Value();
            Degit[n]->setShift(shift);
            Degit[n]->setFillZero(fillZero);
            Degit[n]->setZeroMode(zeroMode);
            // The three setters before this store without drawing; putting the cell's own value
            // back makes it redraw. They also limit shift and zero fill to each cell's digit
            // count, so a shift of 3 becomes 2 in a three-digit cell.
            Degit[n]->setValue(value);
        }
    }
}

void Form1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A picture smaller than the window leaves the dialog grey around it; a larger one is cut.
    if (m_picture.width() < width() || m_picture.height() < height())
        p.fillRect(rect(), palette().color(QPalette::Window));
    p.drawImage(0, 0, m_picture);
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    // Only the panel's own surface moves it; presses on a cell, a label or the stop-name
    // display reach here unhandled and are let go.
    if (childAt(event->position().toPoint()))
        return;
    m_drag.press(this, event);
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}

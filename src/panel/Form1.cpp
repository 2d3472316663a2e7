#include "Form1.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

// Placeholder panel: the cells, labels and stop-name display at their places. Labels,
// backlight, drag and the cell dialog are built with the panel window.

namespace {
constexpr int kColumnLeft[12] = {129, 185, 242, 298, 355, 411, 467, 524, 581, 638, 695, 752};
constexpr int kCellTop[6] = {47, 86, 124, 163, 202, 241};
constexpr int kLabelTop[6] = {30, 68, 106, 145, 184, 223};
} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(827, 284);
    for (int n = 0; n <= 72; ++n) {
        Degit[n] = new M_Degit(this);
        lblSeiriNum[n] = new QLabel(this);
        lblSeiriNum[n]->setAlignment(Qt::AlignCenter);
        lblSeiriNum[n]->setFixedSize(52, 16);
        if (n == 0) {
            Degit[n]->move(140, 2);
            Degit[n]->hide();
            lblSeiriNum[n]->move(79, 3);
            lblSeiriNum[n]->hide();
            continue;
        }
        const int row = (n - 1) / 12, col = (n - 1) % 12;
        Degit[n]->move(kColumnLeft[col], kCellTop[row]);
        lblSeiriNum[n]->move(kColumnLeft[col], kLabelTop[row]);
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
}

void Form1::SeirikenNumSet(qint16, qint16) {}

void Form1::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void Form1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.drawImage(0, 0, m_picture);
}

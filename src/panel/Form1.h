#pragma once
// The fare-display panel window: a borderless 827 x 284 window with 72 fare cells, their
// ticket-number labels, the stop-name display and a hidden two-cell clock over the panel
// picture of the backlight mode.

#include <QImage>
#include <QWidget>

#include <array>

#include "ChimeiCtl_A.h"
#include "M_Degit.h"

class QLabel;
class QTimer;

class Form1 : public QWidget
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    // Index 0 is the hidden template of each array; 1..72 are the fare cells and labels.
    std::array<M_Degit *, 73> Degit{};
    std::array<QLabel *, 73> lblSeiriNum{};
    ChimeiCtl_A *ChimeiCtl = nullptr;
    std::array<M_Degit *, 2> TimeDegit{};
    QTimer *Timer1 = nullptr;
    // The three built-in panel pictures, one per backlight mode.
    std::array<QImage, 3> imgRes;

    void SeirikenNumSet(qint16 style, qint16 padFlag);

    const QImage &Picture() const { return m_picture; }
    void setPicture(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_picture;
};

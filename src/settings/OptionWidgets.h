#pragma once
// Small widgets of the options dialog: colour buttons that wear their colour as their face,
// push-like page buttons whose captions break where they hold ideographic spaces, option
// buttons whose long captions wrap, and a label that reports changes of its text, so that
// the dialog's option state follows every control whether the user or the program sets it.

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "codec/Colorref.h"

namespace settings {

class ColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ColorButton(Colorref color, QWidget *parent = nullptr);

    Colorref BackColor() const { return m_color; }
    void setBackColor(Colorref c);

signals:
    void BackColorChanged(Colorref c);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Colorref m_color;
};

// A push-like option button; the caption is kept as given and drawn with a line break in
// place of each run of ideographic spaces, wrapping further where it is still too wide.
class PageButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PageButton(const QString &caption, QWidget *parent = nullptr);

    static QString DisplayText(const QString &caption);

protected:
    void paintEvent(QPaintEvent *) override;
};

// An option button whose caption wraps over as many lines as its width needs.
class WrapRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit WrapRadioButton(const QString &caption, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    int indicatorSpace() const;
    QRect textRect(int width) const;
};

// QLabel::setText is not virtual; callers that hold a NotifyLabel get the signal.
class NotifyLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    void setText(const QString &text);

signals:
    void textChanged(const QString &text);
};

} // namespace settings

#pragma once
// What the options dialog's page builders share: the compact row height and the small
// makers of notes, file rows, page layouts and button groups.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include <initializer_list>

namespace settings::optionpagekit {

constexpr int kBoxHeight = 20; // text boxes, lists and their "..." buttons, kept compact

inline QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

inline QLabel *NoteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

inline QPushButton *EllipsisButton(QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setAutoDefault(false);
    button->setFixedWidth(26);
    return button;
}

// A text box with its "..." button on one line.
inline QHBoxLayout *FileRow(QLineEdit *&box, QPushButton *&button, QWidget *parent)
{
    box = new QLineEdit(parent);
    box->setFixedHeight(kBoxHeight);
    box->setMinimumWidth(40);
    button = EllipsisButton(parent);
    button->setFixedHeight(kBoxHeight);
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    row->addWidget(box, 1);
    row->addWidget(button);
    return row;
}

inline QVBoxLayout *PageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(5);
    return layout;
}

inline QButtonGroup *Group(QObject *parent, std::initializer_list<QAbstractButton *> buttons)
{
    auto *group = new QButtonGroup(parent);
    for (QAbstractButton *b : buttons)
        group->addButton(b);
    return group;
}

} // namespace settings::optionpagekit

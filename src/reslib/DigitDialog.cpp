/*
 * Lets the user choose how a number is displayed: a mode for 0 and -1, a shift to the left and a
 * zero-fill width. The three values arrive through pointers, preset the controls, and are written
 * back only after OK, so cancelling leaves them as they were. The pointers are read without a
 * check and must not be null.
 */
#include "reslib.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace reslib {

namespace {

// What each zero mode shows, in the order of the modes.
constexpr const char16_t *kZeroModeTexts[] = {
    u"0：0 と空欄は表示しない（-1 は「-1」）",
    u"1：0 と空欄は「0」を表示（-1 は「-1」）",
    u"2：-1 は「0」を表示、0 は表示しない",
    u"3：0、空欄、-1 はどれも「0」を表示",
};

} // namespace

int Call_dlg100(QWidget *owner, qint16 keta, qint16 *zeroMode, qint16 *shift, qint16 *fillZero)
{
    // A keta of 0 or less counts as one position, which keeps both ranges below valid. With keta 5
    // the shift runs 0..4 and the fill 0..5.
    const int positions = std::max<int>(keta, 1);
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("表示設定"));
    dialog.setWindowModality(Qt::WindowModal);

    auto *modes = new QGroupBox(QStringLiteral("0 と -1 の表示"), &dialog);
    auto *modeLayout = new QVBoxLayout(modes);
    auto *modeGroup = new QButtonGroup(&dialog);
    for (int mode = 0; mode < 4; ++mode) {
        auto *button = new QRadioButton(QString::fromUtf16(kZeroModeTexts[mode]), modes);
        button->setObjectName(QStringLiteral("ZeroMode%1").arg(mode));
        modeGroup->addButton(button, mode);
        modeLayout->addWidget(button);
    }
    // A mode outside 0..3 checks nothing and comes back unchanged unless one is chosen.
    if (QAbstractButton *current = modeGroup->button(*zeroMode))
        current->setChecked(true);

    auto *shiftBox = new QSpinBox(&dialog);
    shiftBox->setObjectName(QStringLiteral("Shift"));
    shiftBox->setRange(0, positions - 1);
    shiftBox->setSuffix(QStringLiteral(" 桁"));
    // The spin box clamps to its range, so the range has to be set first. A stored shift of 9 with
    // keta 5 shows as 4, and OK then writes 4 back.
    shiftBox->setValue(*shift);
    auto *fillBox = new QSpinBox(&dialog);
    fillBox->setObjectName(QStringLiteral("FillZero"));
    fillBox->setRange(0, positions);
    fillBox->setSuffix(QStringLiteral(" 桁"));
    // The special text replaces the number at the minimum, here 0.
    fillBox->setSpecialValueText(QStringLiteral("しない"));
    fillBox->setValue(*fillZero);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("左へずらす:"), shiftBox);
    form->addRow(QStringLiteral("0 で埋める:"), fillBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(modes);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog.setFixedSize(dialog.sizeHint());

    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // checkedId() is -1 while no button is checked.
    if (modeGroup->checkedId() >= 0)
        *zeroMode = qint16(modeGroup->checkedId());
    *shift = qint16(shiftBox->value());
    *fillZero = qint16(fillBox->value());
    return 1;
}

} // namespace reslib

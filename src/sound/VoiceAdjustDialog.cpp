#include "VoiceAdjustDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

VoiceAdjustDialog::VoiceAdjustDialog(const sound::VoiceParams &params,
                                     std::function<void(const sound::VoiceParams &)> tryIt,
                                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VoiceAdjustDialog"));
    auto *grid = new QGridLayout;
    sldRate =
        addRow(grid, 0, QStringLiteral("速さ"), 80, 450, params.rate, QStringLiteral("語/分"));
    sldPitch = addRow(grid, 1, QStringLiteral("高さ"), 0, 100, params.pitch, QString());
    sldVolume = addRow(grid, 2, QStringLiteral("音量"), 0, 100, params.volume, QStringLiteral("%"));

    cmdTry = new QPushButton(QStringLiteral("試聴"));
    cmdDefault = new QPushButton(QStringLiteral("標準に戻す"));
    auto *tryRow = new QHBoxLayout;
    tryRow->addWidget(cmdTry);
    tryRow->addWidget(cmdDefault);
    tryRow->addStretch();

    auto *buttons = new QDialogButtonBox;
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(tryRow);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cmdTry, &QPushButton::clicked, this, [this, tryIt] {
        if (tryIt)
            tryIt(this->params());
    });
    connect(cmdDefault, &QPushButton::clicked, this, [this] {
        const sound::VoiceParams normal;
        sldRate->setValue(normal.rate);
        sldPitch->setValue(normal.pitch);
        sldVolume->setValue(normal.volume);
    });
    // Enter keeps the values; the try-it button is for the mouse.
    cmdTry->setAutoDefault(false);
    cmdDefault->setAutoDefault(false);
    sldRate->setFocus();
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

QSlider *VoiceAdjustDialog::addRow(QGridLayout *grid, int row, const QString &caption, int min,
                                   int max, int value, const QString &unit)
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(min, max);
    slider->setPageStep((max - min) / 10);
    slider->setValue(value);
    slider->setMinimumWidth(200);
    auto *shown = new QLabel;
    shown->setMinimumWidth(64);
    auto show = [shown, unit](int v) { shown->setText(QString::number(v) + unit); };
    show(slider->value());
    connect(slider, &QSlider::valueChanged, shown, show);
    auto *label = new QLabel(caption);
    label->setBuddy(slider);
    grid->addWidget(label, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(shown, row, 2);
    return slider;
}

sound::VoiceParams VoiceAdjustDialog::params() const
{
    return {sldRate->value(), sldPitch->value(), sldVolume->value()};
}

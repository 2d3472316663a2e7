/*
 * Lets the user pick a voice and set its rate, pitch and volume, and hear a sample first. The
 * constructor fills the widgets from the given values and wires the buttons; addRow makes each
 * slider with a label that follows it. The widgets hold the only copy of the choice, and params()
 * and engine() read them on the spot. Nothing is stored on OK, and Cancel does not put old values
 * back, so a caller must look at the dialog's result before using them.
 */
#include "VoiceAdjustDialog.h"

#include "SpeechEngine.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace sound {

VoiceAdjustDialog::VoiceAdjustDialog(
    const sound::VoiceParams &params, const Voices &voices,
    std::function<void(const sound::VoiceParams &, const QString &engine)> tryIt, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VoiceAdjustDialog"));
    auto *grid = new QGridLayout;
    cboEngine = new QComboBox;
    cboEngine->addItem(QStringLiteral("Open JTalk（アクセント付きの人の声）"), kOpenJTalk);
    cboEngine->addItem(QStringLiteral("espeak-ng"), kEspeak);
    // The item stays in the list but greyed out. Item 0 is Open JTalk only because it was added
    // first.
    if (!voices.openJTalk) {
        if (auto *model = qobject_cast<QStandardItemModel *>(cboEngine->model()))
            model->item(0)->setEnabled(false);
    }
    // setCurrentIndex would accept a disabled item, so a missing Open JTalk is ruled out here too.
    // With it installed, an empty engine name gives 0; without it, even kOpenJTalk gives 1.
    cboEngine->setCurrentIndex(voices.openJTalk && voices.engine != kEspeak ? 0 : 1);
    auto *engineLabel = new QLabel(QStringLiteral("声"));
    engineLabel->setBuddy(cboEngine);
    grid->addWidget(engineLabel, 0, 0);
    grid->addWidget(cboEngine, 0, 1, 1, 2);
    lblEngineNote = new QLabel;
    lblEngineNote->setWordWrap(true);
    if (!voices.openJTalk) {
        lblEngineNote->setText(QStringLiteral("Open JTalk は使えないため espeak-ng で話します: %1")
                                   .arg(voices.whyNoOpenJTalk));
    }
    lblEngineNote->setVisible(!voices.openJTalk);
    grid->addWidget(lblEngineNote, 1, 0, 1, 3);
    // QSlider clamps to its range: a stored rate of 500 shows, and comes back from params(), as
    // 450.
    sldRate =
        addRow(grid, 2, QStringLiteral("速さ"), 80, 450, params.rate, QStringLiteral("語/分"));
    sldPitch = addRow(grid, 3, QStringLiteral("高さ"), 0, 100, params.pitch, QString());
    sldVolume = addRow(grid, 4, QStringLiteral("音量"), 0, 100, params.volume, QStringLiteral("%"));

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
    // tryIt is captured by copy because the parameter is gone when the button is clicked. Plain
    // params would name the constructor's argument, hence this->params().
    connect(cmdTry, &QPushButton::clicked, this, [this, tryIt] {
        if (tryIt)
            tryIt(this->params(), engine());
    });
    // Each setValue also refreshes the label beside its slider; the chosen voice is left as it is.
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
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
}

QSlider *VoiceAdjustDialog::addRow(QGridLayout *grid, int row, const QString &caption, int min,
                                   int max, int value, const QString &unit)
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(min, max);
    // A tenth of the range: 37 for 80 to 450, 10 for 0 to 100.
    slider->setPageStep((max - min) / 10);
    slider->setValue(value);
    slider->setMinimumWidth(200);
    auto *shown = new QLabel;
    shown->setMinimumWidth(64);
    auto show = [shown, unit](int v) { shown->setText(QString::number(v) + unit); };
    // The value was set before the connection below exists, so the first text is written by hand.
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
    // Filled by position: the order must stay rate, pitch, volume.
    return {sldRate->value(), sldPitch->value(), sldVolume->value()};
}

QString VoiceAdjustDialog::engine() const
{
    // The key stored with the item, not the text shown.
    return cboEngine->currentData().toString();
}

} // namespace sound

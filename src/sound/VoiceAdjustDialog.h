#pragma once
// "音声の調節": rate, pitch and volume of the announcement voice, with a button that lets
// the user hear the values before keeping them.

#include "EspeakVoice.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;

class VoiceAdjustDialog : public QDialog
{
    Q_OBJECT
public:
    // tryIt speaks a sample with the values on the dialog.
    VoiceAdjustDialog(const sound::VoiceParams &params,
                      std::function<void(const sound::VoiceParams &)> tryIt,
                      QWidget *parent = nullptr);

    sound::VoiceParams params() const;

    QSlider *sldRate = nullptr;
    QSlider *sldPitch = nullptr;
    QSlider *sldVolume = nullptr;
    QPushButton *cmdTry = nullptr;
    QPushButton *cmdDefault = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    QSlider *addRow(class QGridLayout *grid, int row, const QString &caption, int min, int max,
                    int value, const QString &unit);
};

#pragma once
// "音声の調節": which voice speaks, its rate, pitch and volume, with a button that lets the
// user hear the values before keeping them. A voice that is not installed cannot be chosen,
// and the dialog says why.

#include "EspeakVoice.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace sound {

class VoiceAdjustDialog : public QDialog
{
    Q_OBJECT
public:
    struct Voices
    {
        QString engine;         // kOpenJTalk or kEspeak: the one chosen
        bool openJTalk = false; // installed
        QString whyNoOpenJTalk; // what is missing when not
    };
    // tryIt speaks a sample with the values on the dialog.
    VoiceAdjustDialog(const sound::VoiceParams &params, const Voices &voices,
                      std::function<void(const sound::VoiceParams &, const QString &engine)> tryIt,
                      QWidget *parent = nullptr);

    sound::VoiceParams params() const;
    QString engine() const;

    QComboBox *cboEngine = nullptr;
    QLabel *lblEngineNote = nullptr;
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

} // namespace sound

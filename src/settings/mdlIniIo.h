#pragma once
// Keeps every user setting between runs in "<exe base name>.in4": read once, last at
// start-up, and written whole after the options dialog and at exit. The windows copy their state
// into and out of the settings record through SettingsHost; this module owns the order of the
// steps, the file's location and its failures.

#include <QByteArray>
#include <QString>

#include <optional>

#include "SettingsFile.h"
#include "codec/SafeFile.h"

class QWidget;

namespace settings {

class SettingsHost
{
public:
    virtual ~SettingsHost() = default;

    // Options dialog: records 1 to 6.
    virtual void GetOptionInfo(SettingsRecord &r) = 0;
    virtual void SetOptionInfo(const SettingsRecord &r) = 0;
    // Control panel: record 7. Returns an error text when a stored value cannot be applied.
    virtual void GetCtrlDataInfo(SettingsRecord &r) = 0;
    virtual QString SetCtrlDataInfo(const SettingsRecord &r) = 0;
    // Panel window: record 8.
    virtual void GetFormInfo(SettingsRecord &r) = 0;
    virtual void SetFormInfo(const SettingsRecord &r) = 0;
    // The 72 fare cells' digit settings, and the load steps that touch the cells, the clock
    // cells and the stop-name display before the options are applied.
    virtual void GetCellSettings(SettingsRecord &r) = 0;
    virtual void ApplyLoadedDisplay(const SettingsRecord &r) = 0;
    // The options dialog's SetProp, the last load step.
    virtual void SetProp() = 0;
    // Owner of the error boxes.
    virtual QWidget *MessageOwner() = 0;
};

} // namespace settings

namespace mdlIniIo {

// Error numbers shown in the boxes.
enum ErrorCode : int {
    ErrOverflow = 6,
    ErrFileTooShort = 62,
    ErrTextTooLong = 5,
    ErrWriteFailed = 75,
    ErrReadFailed = 57,
};

// The settings file's full path in folder (the settings folder of the running program when
// folder is empty).
QString SettingsFilePath(const QString &folder = QString());

// Both return false after showing their error box. A missing file is not an error for
// LoadIni: nothing is shown or applied and it returns true.
bool LoadIni(settings::SettingsHost &host, const QString &path);
bool SaveIni(settings::SettingsHost &host, const QString &path);

// SaveIni in two halves, for a write on another thread: every window's settings as the file's
// bytes (nothing, after its error box, when a text is too long to store), and the box of a
// write that failed.
std::optional<QByteArray> SettingsBytes(settings::SettingsHost &host);
void ShowWriteError(settings::SettingsHost &host, const codec::FileError &error);

// The box texts, for the boxes and their tests.
QString LoadErrorText(int code, const QString &description);
QString SaveErrorText(int code, const QString &description);

} // namespace mdlIniIo

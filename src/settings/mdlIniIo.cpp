#include "mdlIniIo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "SettingsLog.h"
#include "codec/FileNames.h"
#include "codec/SafeFile.h"

namespace mdlIniIo {
namespace {

void showError(settings::SettingsHost &host, const QString &text)
{
    qCWarning(settings::lcSettings).noquote() << text;
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    host.MessageOwner());
    box.exec();
}

// No settings file holds more: eighteen texts of at most 65535 bytes and the fixed fields;
// what follows the fields is not read.
constexpr qint64 kMaxSettingsBytes = 2 * 1024 * 1024;

} // namespace

QString SettingsFilePath(const QString &folder)
{
    return codec::OwnSettingsPath(QStringLiteral(".in4"), folder);
}

QString LoadErrorText(int code, const QString &description)
{
    return QStringLiteral("エラー Code:%1\r\n内容:%2\r\nモジュール:mdlIniIo.LoadIni()")
        .arg(code)
        .arg(description);
}

QString SaveErrorText(int code, const QString &description)
{
    return QStringLiteral("エラー Code:%1\r\n内容:%2").arg(code).arg(description);
}

bool LoadIni(settings::SettingsHost &host, const QString &path)
{
    // A FIFO or a device in the file's place is refused at once, never waited on or read
    // without end.
    const auto read = codec::ReadRegularFileHead(path, kMaxSettingsBytes);
    if (const auto *e = std::get_if<codec::FileError>(&read)) {
        if (e->kind == codec::FileError::Kind::Missing)
            return true;
        showError(host,
                  LoadErrorText(ErrReadFailed,
                                QStringLiteral("設定ファイルを開けません（%1）").arg(e->message)));
        return false;
    }
    const QByteArray &bytes = std::get<QByteArray>(read);

    // Start from what the windows hold now, so the fields a short file lacks keep their
    // current values when everything is applied again.
    settings::SettingsRecord record;
    host.GetOptionInfo(record);
    host.GetCtrlDataInfo(record);
    host.GetFormInfo(record);
    host.GetCellSettings(record);
    const settings::SettingsReadResult parsed = settings::ReadSettingsRecord(bytes, record);

    host.ApplyLoadedDisplay(record);
    host.SetOptionInfo(record);
    const QString ctlError = host.SetCtrlDataInfo(record);
    if (!ctlError.isEmpty()) {
        // The remaining steps are skipped, as after any failure while applying.
        showError(host, LoadErrorText(ErrOverflow, ctlError));
        return false;
    }
    host.SetFormInfo(record);
    host.SetProp();

    if (!parsed.complete) {
        showError(host, LoadErrorText(
                            ErrFileTooShort,
                            QStringLiteral("設定ファイルが途中で終わっています（%1 バイト、"
                                           "項目 %2 までを読み込み、残りは現在の設定のままです）")
                                .arg(bytes.size())
                                .arg(parsed.fieldsRead)));
        return false;
    }
    return true;
}

std::optional<QByteArray> SettingsBytes(settings::SettingsHost &host)
{
    settings::SettingsRecord record;
    host.GetCellSettings(record);
    host.GetOptionInfo(record);
    host.GetCtrlDataInfo(record);
    host.GetFormInfo(record);
    record.CellCount = 72;

    settings::SettingsWriteResult w = settings::WriteSettingsRecord(record);
    if (w.failedField != 0) {
        showError(
            host,
            SaveErrorText(
                ErrTextTooLong,
                QStringLiteral("項目 %1 の文字列が長すぎて保存できません").arg(w.failedField)));
        return std::nullopt;
    }
    return std::move(w.bytes);
}

void ShowWriteError(settings::SettingsHost &host, const codec::FileError &error)
{
    showError(host, SaveErrorText(
                        ErrWriteFailed,
                        QStringLiteral("設定ファイルに書き込めません（%1）").arg(error.message)));
}

bool SaveIni(settings::SettingsHost &host, const QString &path)
{
    const std::optional<QByteArray> bytes = SettingsBytes(host);
    if (!bytes)
        return false;
    // Written to a temporary file and renamed over the old one, so a failed write leaves the
    // previous settings whole.
    if (const auto e = codec::WriteFileAtomically(path, *bytes)) {
        ShowWriteError(host, *e);
        return false;
    }
    return true;
}

} // namespace mdlIniIo

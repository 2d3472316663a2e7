#include "mdlIniIo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

#include "codec/FileNames.h"

namespace mdlIniIo {
namespace {

void showError(SettingsHost &host, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    host.MessageOwner());
    box.exec();
}

} // namespace

QString SettingsFilePath(const QString &folder)
{
    const QString dir = folder.isEmpty() ? codec::AppSettingsFolder() : folder;
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QDir(dir).filePath(base + QStringLiteral(".in4"));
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

bool LoadIni(SettingsHost &host, const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        showError(host,
                  LoadErrorText(
                      ErrReadFailed,
                      QStringLiteral("設定ファイルを開けません（%1）").arg(file.errorString())));
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // Start from what the windows hold now, so the fields a short file lacks keep their
    // current values when everything is applied again.
    SettingsRecord record;
    host.GetOptionInfo(record);
    host.GetCtrlDataInfo(record);
    host.GetFormInfo(record);
    host.GetCellSettings(record);
    const SettingsReadResult read = ReadSettingsRecord(bytes, record);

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

    if (!read.complete) {
        showError(host, LoadErrorText(
                            ErrFileTooShort,
                            QStringLiteral("設定ファイルが途中で終わっています（%1 バイト、"
                                           "項目 %2 までを読み込み、残りは現在の設定のままです）")
                                .arg(bytes.size())
                                .arg(read.fieldsRead)));
        return false;
    }
    return true;
}

bool SaveIni(SettingsHost &host, const QString &path)
{
    SettingsRecord record;
    host.GetCellSettings(record);
    host.GetOptionInfo(record);
    host.GetCtrlDataInfo(record);
    host.GetFormInfo(record);
    record.CellCount = 72;

    const SettingsWriteResult w = WriteSettingsRecord(record);
    if (w.failedField != 0) {
        showError(
            host,
            SaveErrorText(
                ErrTextTooLong,
                QStringLiteral("項目 %1 の文字列が長すぎて保存できません").arg(w.failedField)));
        return false;
    }
    // Written to a temporary file and renamed over the old one, so a failed write leaves the
    // previous settings whole. Unbuffered, because a buffered flush that stops short (a full
    // disk) is not reported and would be committed.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qsizetype done = 0; written && done < w.bytes.size();) {
        const qint64 n = file.write(w.bytes.constData() + done, w.bytes.size() - done);
        written = n > 0;
        done += n;
    }
    if (!written || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        showError(host,
                  SaveErrorText(ErrWriteFailed,
                                QStringLiteral("設定ファイルに書き込めません（%1）").arg(reason)));
        return false;
    }
    return true;
}

} // namespace mdlIniIo

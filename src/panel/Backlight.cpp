/*
 * Switches the panel's face and label colour, turning each failure into a numeric code.
 * SwitchBacklight picks a built-in slot or has LoadPanelPicture read the user's file, and the
 * picture is replaced only when that load returns 0. Any other code goes through
 * BacklightErrorText into a message box.
 */
#include "Backlight.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>

#include "Form1.h"

namespace panel {

namespace {

// Formats are told by content, never by the file's extension.
bool isPictureFormat(const QByteArray &format)
{
    return format == "bmp" || format == "gif" || format == "jpeg" || format == "png";
}

} // namespace

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isHidden();
}

PanelPictureLoad LoadPanelPicture(const QString &path)
{
    const QFileInfo info(path);
    // A missing file in an existing folder gives 53; a missing folder gives 76.
    if (!info.exists())
        return {{}, info.dir().exists() ? 53 : 76};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, 75};
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!isPictureFormat(reader.format()))
        return {{}, 481};
    const QSize size = reader.size();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // Tested before decoding, because a failure in read can only report 57 or 481. At four bytes a
    // pixel, 10000 x 10000 needs 400,000,000 bytes, too much for a limit of 256 MB (268,435,456).
    // A limit of 0 means none.
    if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
        return {{}, 7};
    QImage picture;
    if (!reader.read(&picture))
        return {{}, reader.error() == QImageReader::DeviceError ? 57 : 481};
    picture = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A null result here means the conversion got no memory, since the read itself succeeded.
    if (picture.isNull())
        return {{}, 7};
    return {picture, 0};
}

QString BacklightErrorText(int code)
{
    QString text = QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(code);
    switch (code) {
    case 7:
    case 28:
    case 51:
        text += QStringLiteral("　内部的なエラーです。ソラネコ社へ報告してください。"
                               "エラー場所：frmCtl.Option4_Click()");
        break;
    case 53:
    case 75:
    case 76:
        text += QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
        break;
    case 57:
    case 68:
        text += QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
        break;
    case 481:
        text += QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
        break;
    default:
        break;
    }
    return text;
}

int SwitchBacklight(Form1 &panel, const BacklightSetting &setting, QWidget *messageOwner)
{
    int code = 0;
    // Guards the imgRes index below, but a bad mode is refused for a user panel too.
    if (setting.mode < 0 || setting.mode > 2) {
        code = 9; // no such slot
    } else if (!setting.userPanel) {
        // When the user's file is missing, no branch runs: code stays 0 and no box appears.
        panel.setPicture(panel.imgRes[setting.mode]);
    } else if (FileExists(setting.userPanelFile)) {
        PanelPictureLoad load = LoadPanelPicture(setting.userPanelFile);
        if (load.errorCode == 0)
            panel.setPicture(load.picture);
        code = load.errorCode;
    }
    if (code != 0)
        QMessageBox::critical(messageOwner, QStringLiteral("エラー"), BacklightErrorText(code));

    // Reached after a failure as well, once the modal error box has been closed.
    panel.setTicketNumberColor(ToQColor(setting.labelColor));
    return code;
}

} // namespace panel

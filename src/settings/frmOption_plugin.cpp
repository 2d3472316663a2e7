// Page 6's plug-in: loading its description into the page and telling the console, choosing one
// through the file dialog, and clearing the choice.

#include "frmOption.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include "codec/Cp932.h"
#include "reslib/reslib.h"
#include "ticket/PluginProperties.h"

int frmOption::SetPlgin(const QString &path)
{
    if (path.isEmpty())
        return 0;
    m_pluginTried = path;
    reslib::PluginInfo info;
    if (reslib::KZ4_GetPlgInfo(path, &info) == 0)
        return 0;
    m_pluginPath = path;
    m_pluginInfo = info;
    fillPluginPage();
    emit ticketPluginLoaded(path, info);
    return 2;
}

// Page 6's remarks and property list of the plug-in last loaded, once the page exists.
void frmOption::fillPluginPage()
{
    if (!pagesBuilt() || m_pluginPath.isEmpty())
        return;
    reslib::KZ4_SetPlgComment(m_pluginPath, txtPlginComment);
    List1->clear();
    List1->addItems(ticket::PluginPropertyLines(m_pluginInfo));
}

void frmOption::onChoosePlugin()
{
    static const QByteArray filter =
        codec::toCp932(u"整理券プラグイン(*.4SP)") + '\0' + "*.4SP" + '\0' + '\0';
    const QString path =
        reslib::Kz3FileDlg(this, 0, filter, QString(), codec::toCp932(u"プラグインの選択"));
    if (path.isEmpty())
        return;
    emit ticketPluginChoosing();
    if (SetPlgin(path) != 0) {
        txtSeiriPlgDir->setText(path);
        return;
    }
    // The fixed text first; below it what is wrong and where, so that an author can fix it.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("プラグインロードエラー"),
                    QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"),
                    QMessageBox::Ok, this);
    box.setInformativeText(reslib::KZ4_GetPlgError(path));
    box.exec();
}

void frmOption::ReportPluginRefused(const QString &path)
{
    const QString reason = reslib::KZ4_GetPlgError(path);
    QTimer::singleShot(0, this, [this, path, reason] {
        auto *box =
            new QMessageBox(QMessageBox::Critical, QStringLiteral("プラグインロードエラー"),
                            QStringLiteral("設定の整理券プラグインを読み込めません: ") + path,
                            QMessageBox::Ok, parentWidget());
        box->setInformativeText(reason);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
}

void frmOption::onClearPlugin()
{
    m_pluginPath.clear();
    m_pluginTried.clear();
    txtSeiriPlgDir->clear();
    List1->clear();
    txtPlginComment->clear();
}

#include "Startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "frmCtl.h"
#include "panel/Fonts.h"
#include "panel/Form1.h"
#include "settings/frmOption.h"

Startup::Startup()
{
    InstallPanelFonts();
    m_panel = std::make_unique<Form1>();
    m_options = std::make_unique<frmOption>(m_panel.get());
    m_ctl = std::make_unique<frmCtl>(m_panel.get(), m_options.get());
    m_options->setBacklightHost(m_ctl.get());
    m_ctl->setCloseHandler([this] { return RequestClose(); });
}

Startup::~Startup() = default;

void Startup::Run()
{
    m_panel->setWindowTitle(QStringLiteral("ペルモ - 型番:") + ExeBaseName());
    PlaceWindows();
}

void Startup::PlaceWindows()
{
    m_options->hide();
    m_ctl->show();
    m_ctl->raise();
    const QRect screen = m_panel->screen()->geometry();
    m_panel->move(screen.topLeft());
    const QRect frame = m_ctl->frameGeometry();
    m_ctl->move(screen.right() + 1 - frame.width(), screen.bottom() + 1 - frame.height());
    // Rounded outline over the whole client area, 12 x 12 corner ellipse.
    QPainterPath path;
    path.addRoundedRect(QRectF(m_panel->rect()), 6, 6);
    m_panel->setMask(QRegion(path.toFillPolygon().toPolygon()));
    m_panel->show();
    m_panel->update();
}

bool Startup::RequestClose()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("ペルモの終了確認"),
                    QStringLiteral("ペルモを終了しますか？"), QMessageBox::Yes | QMessageBox::No,
                    m_ctl.get());
    if (box.exec() != QMessageBox::Yes)
        return false;
    Shutdown();
    return true;
}

void Startup::Shutdown()
{
    m_panel->ChimeiCtl->SetChimei(QString());
    // Nothing after this point may ask again or run another handler.
    m_panel->hide();
    m_ctl->hide();
    QCoreApplication::exit(0);
}

#include "Startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "AppSettings.h"
#include "frmCtl.h"
#include "panel/Fonts.h"
#include "panel/Form1.h"
#include "panel/PanelDisplay.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIo.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

Startup::Startup(const QString &settingsPath)
{
    // The digit fonts are registered on the other core while the windows are made.
    StartInstallingPanelFonts();
    m_panel = std::make_unique<Form1>();
    m_panelDisplay = std::make_unique<PanelDisplay>(*m_panel);
    m_displays.Add(*m_panelDisplay);
    m_options = std::make_unique<frmOption>(m_panel.get());
    m_ctl = std::make_unique<frmCtl>(m_panel.get(), m_options.get(), m_displays);
    m_options->setBacklightHost(m_ctl.get());
    m_ctl->setCloseHandler([this] { return RequestClose(); });
    m_settings = std::make_unique<AppSettings>(m_panel.get(), m_ctl.get(), m_options.get());
    m_settingsPath = settingsPath.isEmpty() ? mdlIniIo::SettingsFilePath() : settingsPath;
}

Startup::~Startup()
{
    // A start-up that never ran still leaves no registration going on behind it.
    InstallPanelFonts();
}

void Startup::Run()
{
    ResetAllDegits();
    ApplyStartupDefaults();
    m_panel->setWindowTitle(QStringLiteral("ペルモ - 型番:") + ExeBaseName());
    // Every font in place before anything is shown.
    InstallPanelFonts();
    PlaceWindows();
    // Settings last, so that stored positions win over the placement.
    mdlIniIo::LoadIni(*m_settings, m_settingsPath);
}

void Startup::ResetAllDegits()
{
    for (int n = 1; n <= 72; ++n)
        m_panel->Degit[n]->ResetDegit(false);
}

void Startup::ApplyStartupDefaults()
{
    m_options->setAutoTicketNumbers(true);
    m_options->setTicketNumberColors({0x008000, 0x00C000, 0x00C000});
    m_panel->setPicture(m_panel->imgRes[0]);
    m_panel->imgRes[1] = m_panel->imgRes[0];
    m_panel->imgRes[2] = m_panel->imgRes[0];
    m_options->SetProp();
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
    mdlSndAPI::CloseAllSounds();
    mdlM_Tape::ReleaseSpeech();
    mdlIniIo::SaveIni(*m_settings, m_settingsPath);
    // Nothing after this point may ask again or run another handler.
    m_panel->hide();
    m_ctl->hide();
    if (m_exit)
        m_exit();
    else
        QCoreApplication::exit(0);
}

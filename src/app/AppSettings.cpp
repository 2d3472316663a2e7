#include "AppSettings.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "core/Session.h"
#include "fare/RouteSetting.h"
#include "frmCtl.h"
#include "panel/Form1.h"
#include "panel/PanelAppearance.h"
#include "panel/Twips.h"
#include "settings/OptionRecord.h"
#include "settings/OptionsStore.h"

namespace {

// Window positions are stored in twips; a position may be negative (a screen to the left).
qint32 toTwips(int pixels)
{
    return qint32(std::lround(pixels * double(panel::kTwipsPerPixel)));
}

int toPixels(qint32 twips)
{
    return int(std::lround(twips / double(panel::kTwipsPerPixel)));
}

// A window's outer top-left in twips, and back, kept on a screen.
void storePosition(const QWidget *w, qint32 &left, qint32 &top)
{
    const QPoint pos = w->frameGeometry().topLeft();
    left = toTwips(pos.x());
    top = toTwips(pos.y());
}

// Restored while the windows are hidden; the start-up keeps the frame at this place once the
// window manager has framed the window.
void restorePosition(QWidget *w, qint32 left, qint32 top)
{
    w->move(KeepOnScreen(QPoint(toPixels(left), toPixels(top)), w->frameGeometry().size()));
}

} // namespace

QPoint KeepOnScreen(QPoint topLeft, QSize size)
{
    const QRect wanted(topLeft, size);
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return topLeft;
    QScreen *nearest = screens.first();
    qint64 best = -1;
    for (QScreen *s : screens) {
        const QRect g = s->availableGeometry();
        if (g.intersects(wanted))
            return topLeft;
        const QPoint d = g.center() - wanted.center();
        const qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (best < 0 || dist < best) {
            best = dist;
            nearest = s;
        }
    }
    const QRect g = nearest->availableGeometry();
    const int x =
        std::clamp(topLeft.x(), g.left(), std::max(g.left(), g.right() + 1 - size.width()));
    const int y =
        std::clamp(topLeft.y(), g.top(), std::max(g.top(), g.bottom() + 1 - size.height()));
    return {x, y};
}

AppSettings::AppSettings(Form1 *panel, frmCtl *ctl, settings::OptionsStore &store,
                         core::Session &session)
    : m_panel(panel)
    , m_ctl(ctl)
    , m_store(store)
    , m_session(session)
{}

void AppSettings::GetOptionInfo(settings::SettingsRecord &r)
{
    settings::OptionsToRecord(m_store.options(), r);
}

void AppSettings::SetOptionInfo(const settings::SettingsRecord &r)
{
    // The options dialog follows the store: its controls, its preview cell's digit colours and
    // the ticket plug-in, which it loads.
    m_store.set(settings::OptionsFromRecord(r, m_store.options()));
    // The restored panel pictures take effect at once (the backlight mode switched to again).
    m_session.setBacklight(m_session.backlight());
}

void AppSettings::GetCtrlDataInfo(settings::SettingsRecord &r)
{
    r.EntryFrame = m_session.route().EntryFrame;
    r.HScroll1_0 = m_session.scrollSpeed();
    r.HScroll1_1 = m_session.scrollStartWait();
    r.CtlCheck2 = m_session.controls().lateNight ? 1 : 0;
    r.CtlCheck4 = m_ctl->previewOpen() ? 1 : 0;
    storePosition(m_ctl, r.CtlLeft, r.CtlTop);
}

QString AppSettings::SetCtrlDataInfo(const settings::SettingsRecord &r)
{
    restorePosition(m_ctl, r.CtlLeft, r.CtlTop);
    // The scroll values are held in 16 bits on the console.
    for (int k = 0; k < 2; ++k) {
        const qint32 v = k == 0 ? r.HScroll1_0 : r.HScroll1_1;
        if (v < -32768 || v > 32767)
            return QStringLiteral("オーバーフローしました。スクロールの値 %1 は扱えません。")
                .arg(v);
    }
    m_session.setScroll(r.HScroll1_0, r.HScroll1_1);
    m_session.setEntryFrame(r.EntryFrame != 0 ? 1 : 0);
    m_ctl->setPreviewOpen(r.CtlCheck4 != 0);
    m_session.setLateNight(r.CtlCheck2 != 0);
    return {};
}

void AppSettings::GetFormInfo(settings::SettingsRecord &r)
{
    storePosition(m_panel, r.FormLeft, r.FormTop);
}

void AppSettings::SetFormInfo(const settings::SettingsRecord &r)
{
    restorePosition(m_panel, r.FormLeft, r.FormTop);
}

void AppSettings::GetCellSettings(settings::SettingsRecord &r)
{
    for (int n = 1; n <= 72; ++n) {
        const M_Degit *cell = m_panel->Degit[n];
        r.Cells[n - 1] = {cell->Shift(), cell->ZeroMode(), cell->FillZero()};
    }
}

void AppSettings::ApplyLoadedDisplay(const settings::SettingsRecord &r)
{
    for (int n = 1; n <= 72; ++n) {
        M_Degit *cell = m_panel->Degit[n];
        const settings::DigitCellSetting &s = r.Cells[n - 1];
        cell->setZeroMode(s.ZeroMode);
        cell->setShift(s.Shift);
        cell->setFillZero(s.FillZero);
        cell->setValue(QStringLiteral(" "));
    }
    // The colours as the record holds them; the rest waits for the options.
    panel::PanelAppearance colors;
    colors.digitBackColor = Colorref(r.Command8[0]);
    colors.digitUnlitColor = Colorref(r.Command8[1]);
    colors.digitLitColor = Colorref(r.Command8[2]);
    colors.stopNameBackColor = Colorref(r.Command9[0]);
    colors.stopNameForeColor = Colorref(r.Command9[1]);
    panel::ApplyAppearance(*m_panel, colors, panel::AppearanceParts::Colors);
}

void AppSettings::SetProp()
{
    m_store.apply();
}

QWidget *AppSettings::MessageOwner()
{
    return m_ctl;
}

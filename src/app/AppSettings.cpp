#include "AppSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

#include "fare/RouteSetting.h"
#include "frmCtl.h"
#include "panel/Form1.h"
#include "settings/OptionWidgets.h"
#include "settings/frmOption.h"

namespace {

// Window positions are stored in twips, 15 to a pixel.
qint32 toTwips(int pixels)
{
    return qint32(std::lround(pixels * 15.0));
}

int toPixels(qint32 twips)
{
    return int(std::lround(twips / 15.0));
}

// A window's outer top-left in twips, and back, kept on a screen.
void storePosition(const QWidget *w, qint32 &left, qint32 &top)
{
    const QPoint pos = w->frameGeometry().topLeft();
    left = toTwips(pos.x());
    top = toTwips(pos.y());
}

// A position is restored while the window manager may not have framed the window yet; the
// window then lands with its client area, not its frame, at the stored place, and would
// creep up by a title bar at every start. The frame gives no event when it appears, so look
// again shortly after and put the frame there if the window has not been moved since.
void placeFrameOnceFramed(QWidget *w, QPoint wanted, int attemptsLeft)
{
    QTimer::singleShot(250, w, [w, wanted, attemptsLeft] {
        if (w->geometry().topLeft() != wanted)
            return;
        if (w->frameGeometry().topLeft() != w->geometry().topLeft())
            w->move(wanted);
        else if (attemptsLeft > 1)
            placeFrameOnceFramed(w, wanted, attemptsLeft - 1);
    });
}

void restorePosition(QWidget *w, qint32 left, qint32 top)
{
    const QPoint wanted =
        KeepOnScreen(QPoint(toPixels(left), toPixels(top)), w->frameGeometry().size());
    const bool framed = w->frameGeometry().topLeft() != w->geometry().topLeft();
    w->move(wanted);
    if (!framed && w->isVisible())
        placeFrameOnceFramed(w, wanted, 4);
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
    const int x = std::clamp(topLeft.x(), g.left(), std::max(g.left(), g.right() + 1 - size.width()));
    const int y = std::clamp(topLeft.y(), g.top(), std::max(g.top(), g.bottom() + 1 - size.height()));
    return {x, y};
}

AppSettings::AppSettings(Form1 *panel, frmCtl *ctl, frmOption *options)
    : m_panel(panel)
    , m_ctl(ctl)
    , m_options(options)
{}

namespace {

// Pairs every options control with its field of records 1 to 6, in file order; the one list
// that both directions walk. v.after(n) marks the end of field n for the steps that
// SetOptionInfo runs there.
template<class V>
void VisitOptionControls(frmOption &o, SettingsRecord &r, V &v)
{
    v.text(o.Text2[0], r.Text2_0);
    v.text(o.Text2[1], r.Text2_1);

    v.check(o.Check1, r.Check1);
    for (int i = 0; i < 3; ++i)
        v.color(o.Command5[i], r.Command5[i]);
    v.list(o.Combo2, r.Combo2);
    v.check(o.Check2, r.Check2);
    v.option(o.Option3[0], r.Option3_0);
    v.option(o.Option3[1], r.Option3_1);
    v.option(o.Option3[7], r.Option3_7);
    v.option(o.Option3[6], r.Option3_6);
    v.option(o.Option3[3], r.Option3_3);
    v.option(o.Option3[2], r.Option3_2);
    v.option(o.Option3[4], r.Option3_4);
    v.option(o.Option3[5], r.Option3_5);
    for (int i = 0; i < 3; ++i)
        v.text(o.txtSelectPanel[i], r.txtSelectPanel[i]);
    v.after(19);

    for (int i = 0; i < 3; ++i)
        v.color(o.Command8[i], r.Command8[i]);
    v.check(o.Check3[0], r.Check3_0);
    v.list(o.Combo4[0], r.Combo4_0);
    v.check(o.Check3[4], r.Check3_4);
    v.check(o.Check3[1], r.Check3_1);
    v.list(o.Combo4[1], r.Combo4_1);
    v.check(o.Check3[2], r.Check3_2);
    v.list(o.Combo4[2], r.Combo4_2);
    v.check(o.Check3[3], r.Check3_3);
    v.list(o.Combo4[4], r.Combo4_4);
    v.list(o.Combo4[3], r.Combo4_3);
    v.after(32);

    v.color(o.Command9[0], r.Command9[0]);
    v.color(o.Command9[1], r.Command9[1]);
    v.list(o.Combo3, r.Combo3);
    v.check(o.Check4, r.Check4);

    v.text(o.txtSelectSound[0], r.txtSelectSound0);
    v.text(o.txtSelectSound[1], r.txtSelectSound1);
    v.option(o.Option2[0], r.Option2_0);
    v.option(o.Option2[1], r.Option2_1);
    v.option(o.Option6[0], r.Option6_0);
    v.option(o.Option6[1], r.Option6_1);
    v.text(o.txtSelectSound[7], r.txtSelectSound7);
    v.list(o.Combo1, r.Combo1);
    v.text(o.txtSelectSound[8], r.txtSelectSound8);
    v.text(o.txtSelectSound[9], r.txtSelectSound9);
    v.text(o.txtSelectSound[10], r.txtSelectSound10);
    v.option(o.Option2[2], r.Option2_2);
    v.option(o.Option2[3], r.Option2_3);
    v.option(o.Option7[0], r.Option7_0);
    v.option(o.Option7[1], r.Option7_1);
    v.text(o.txtSelectSound[3], r.txtSelectSound3);
    v.text(o.txtSelectSound[4], r.txtSelectSound4);
    v.text(o.txtSelectSound[5], r.txtSelectSound5);
    v.text(o.txtSelectSound[6], r.txtSelectSound6);

    v.check(o.chkUseSeiriPrev, r.chkUseSeiriPrev);
    v.text(o.txtSeiriPlgDir, r.txtSeiriPlgDir);
    v.option(o.Option4[0], r.Option4_0);
    v.option(o.Option4[1], r.Option4_1);
    v.option(o.Option4[2], r.Option4_2);
    v.label(o.Label10, r.Label10);
    v.after(61);
}

// Controls to record: option buttons -1/0, check boxes 0/1, list positions with -1 for none.
struct ControlReader
{
    void text(const QLineEdit *e, QString &t) { t = e->text(); }
    void label(const QLabel *l, QString &t) { t = l->text(); }
    void check(const QCheckBox *c, qint16 &v) { v = c->isChecked() ? 1 : 0; }
    void option(const QRadioButton *b, qint16 &v) { v = b->isChecked() ? -1 : 0; }
    void list(const QComboBox *c, qint16 &v) { v = qint16(c->currentIndex()); }
    void color(const ColorButton *b, qint32 &v) { v = qint32(b->BackColor()); }
    void after(int) {}
};

// Record to controls, with the steps that follow fields 19, 32 and 61.
struct ControlWriter
{
    frmOption &o;
    frmCtl &ctl;
    const SettingsRecord &r;

    void text(QLineEdit *e, const QString &t) { e->setText(t); }
    void label(NotifyLabel *l, const QString &t) { l->setText(t); }
    void check(QCheckBox *c, qint16 v) { c->setChecked(v != 0); }
    // Selecting an option button deselects the others of its group; "not selected" changes
    // nothing.
    void option(QRadioButton *b, qint16 v)
    {
        if (v != 0)
            b->setChecked(true);
    }
    // A position the list does not have leaves it without a selection.
    void list(QComboBox *c, qint16 v) { c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1); }
    void color(ColorButton *b, qint32 v) { b->setBackColor(Colorref(v)); }
    void after(int field)
    {
        if (field == 19) // the restored panel pictures take effect at once
            ctl.Option4_Click(ctl.SelectedBacklightMode());
        else if (field == 32)
            o.ApplyPreviewColors();
        else if (field == 61)
            o.SetPlgin(r.txtSeiriPlgDir);
    }
};

} // namespace

void AppSettings::GetOptionInfo(SettingsRecord &r)
{
    ControlReader reader;
    VisitOptionControls(*m_options, r, reader);
    const auto &custom = m_options->Options().CustomColors;
    for (size_t i = 0; i < custom.size(); ++i)
        r.CustomColors[i] = qint32(custom[i]);
}

void AppSettings::SetOptionInfo(const SettingsRecord &r)
{
    // The custom colours belong to the dialog but sit after the records; they are in place
    // before anything else is applied.
    reslib::CustomColorTable custom{};
    for (size_t i = 0; i < custom.size(); ++i)
        custom[i] = Colorref(r.CustomColors[i]);
    m_options->setCustomColors(custom);

    SettingsRecord copy = r;
    ControlWriter writer{*m_options, *m_ctl, r};
    VisitOptionControls(*m_options, copy, writer);
}

void AppSettings::GetCtrlDataInfo(SettingsRecord &r)
{
    r.EntryFrame = RouteSetting::EntryFrame;
    r.HScroll1_0 = m_ctl->HScroll1[0]->value();
    r.HScroll1_1 = m_ctl->HScroll1[1]->value();
    r.CtlCheck2 = m_ctl->Check2->isChecked() ? 1 : 0;
    r.CtlCheck4 = m_ctl->Check4->isChecked() ? 1 : 0;
    storePosition(m_ctl, r.CtlLeft, r.CtlTop);
}

QString AppSettings::SetCtrlDataInfo(const SettingsRecord &r)
{
    restorePosition(m_ctl, r.CtlLeft, r.CtlTop);
    // The scroll values are held in 16 bits on the console.
    for (int k = 0; k < 2; ++k) {
        const qint32 v = k == 0 ? r.HScroll1_0 : r.HScroll1_1;
        if (v < -32768 || v > 32767)
            return QStringLiteral("オーバーフローしました。スクロールの値 %1 は扱えません。").arg(v);
    }
    // Their change handling runs even when a value equals the bar's current one.
    for (int k = 0; k < 2; ++k) {
        QScrollBar *bar = m_ctl->HScroll1[k];
        const QSignalBlocker quiet(bar);
        bar->setValue(k == 0 ? r.HScroll1_0 : r.HScroll1_1);
    }
    for (QScrollBar *bar : m_ctl->HScroll1)
        emit bar->valueChanged(bar->value());
    m_ctl->Frame1_DblClick(r.EntryFrame != 0 ? 1 : 0);
    m_ctl->Check4->setChecked(r.CtlCheck4 != 0);
    m_ctl->Check2->setChecked(r.CtlCheck2 != 0);
    return {};
}

void AppSettings::GetFormInfo(SettingsRecord &r)
{
    storePosition(m_panel, r.FormLeft, r.FormTop);
}

void AppSettings::SetFormInfo(const SettingsRecord &r)
{
    restorePosition(m_panel, r.FormLeft, r.FormTop);
}

void AppSettings::GetCellSettings(SettingsRecord &r)
{
    for (int n = 1; n <= 72; ++n) {
        const M_Degit *cell = m_panel->Degit[n];
        r.Cells[n - 1] = {cell->Shift(), cell->ZeroMode(), cell->FillZero()};
    }
}

void AppSettings::ApplyLoadedDisplay(const SettingsRecord &r)
{
    for (int n = 1; n <= 72; ++n) {
        M_Degit *cell = m_panel->Degit[n];
        const DigitCellSetting &s = r.Cells[n - 1];
        cell->setZeroMode(s.ZeroMode);
        cell->setShift(s.Shift);
        cell->setFillZero(s.FillZero);
        cell->setBackColor(Colorref(r.Command8[0]));
        cell->setBaseForeColor(Colorref(r.Command8[1]));
        cell->setDegitForeColor(Colorref(r.Command8[2]));
        cell->setValue(QStringLiteral(" "));
    }
    for (M_Degit *clock : m_panel->TimeDegit) {
        clock->setBackColor(Colorref(r.Command8[0]));
        clock->setBaseForeColor(Colorref(r.Command8[1]));
        clock->setDegitForeColor(Colorref(r.Command8[2]));
    }
    m_panel->ChimeiCtl->setBackColor(Colorref(r.Command9[0]));
    m_panel->ChimeiCtl->setForeColor(Colorref(r.Command9[1]));
}

void AppSettings::SetProp()
{
    m_options->SetProp();
}

QWidget *AppSettings::MessageOwner()
{
    return m_ctl;
}

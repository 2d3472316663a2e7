#include "AppSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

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

// Option buttons are stored -1/0, check boxes 0/1, list positions with -1 for none.
qint16 optionValue(const QRadioButton *b)
{
    return b->isChecked() ? -1 : 0;
}

qint16 checkValue(const QCheckBox *c)
{
    return c->isChecked() ? 1 : 0;
}

// Selecting an option button deselects the others of its group; "not selected" changes
// nothing.
void setOption(QRadioButton *b, qint16 v)
{
    if (v != 0)
        b->setChecked(true);
}

void setCheck(QCheckBox *c, qint16 v)
{
    c->setChecked(v != 0);
}

// A position the list does not have leaves it without a selection.
void setList(QComboBox *c, qint16 v)
{
    c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1);
}

} // namespace

void AppSettings::GetOptionInfo(SettingsRecord &r)
{
    frmOption &o = *m_options;
    r.Text2_0 = o.Text2[0]->text();
    r.Text2_1 = o.Text2[1]->text();

    r.Check1 = checkValue(o.Check1);
    for (int i = 0; i < 3; ++i)
        r.Command5[i] = qint32(o.Command5[i]->BackColor());
    r.Combo2 = qint16(o.Combo2->currentIndex());
    r.Check2 = checkValue(o.Check2);
    r.Option3_0 = optionValue(o.Option3[0]);
    r.Option3_1 = optionValue(o.Option3[1]);
    r.Option3_7 = optionValue(o.Option3[7]);
    r.Option3_6 = optionValue(o.Option3[6]);
    r.Option3_3 = optionValue(o.Option3[3]);
    r.Option3_2 = optionValue(o.Option3[2]);
    r.Option3_4 = optionValue(o.Option3[4]);
    r.Option3_5 = optionValue(o.Option3[5]);
    for (int i = 0; i < 3; ++i)
        r.txtSelectPanel[i] = o.txtSelectPanel[i]->text();

    for (int i = 0; i < 3; ++i)
        r.Command8[i] = qint32(o.Command8[i]->BackColor());
    r.Check3_0 = checkValue(o.Check3[0]);
    r.Combo4_0 = qint16(o.Combo4[0]->currentIndex());
    r.Check3_4 = checkValue(o.Check3[4]);
    r.Check3_1 = checkValue(o.Check3[1]);
    r.Combo4_1 = qint16(o.Combo4[1]->currentIndex());
    r.Check3_2 = checkValue(o.Check3[2]);
    r.Combo4_2 = qint16(o.Combo4[2]->currentIndex());
    r.Check3_3 = checkValue(o.Check3[3]);
    r.Combo4_4 = qint16(o.Combo4[4]->currentIndex());
    r.Combo4_3 = qint16(o.Combo4[3]->currentIndex());

    r.Command9[0] = qint32(o.Command9[0]->BackColor());
    r.Command9[1] = qint32(o.Command9[1]->BackColor());
    r.Combo3 = qint16(o.Combo3->currentIndex());
    r.Check4 = checkValue(o.Check4);

    r.txtSelectSound0 = o.txtSelectSound[0]->text();
    r.txtSelectSound1 = o.txtSelectSound[1]->text();
    r.Option2_0 = optionValue(o.Option2[0]);
    r.Option2_1 = optionValue(o.Option2[1]);
    r.Option6_0 = optionValue(o.Option6[0]);
    r.Option6_1 = optionValue(o.Option6[1]);
    r.txtSelectSound7 = o.txtSelectSound[7]->text();
    r.Combo1 = qint16(o.Combo1->currentIndex());
    r.txtSelectSound8 = o.txtSelectSound[8]->text();
    r.txtSelectSound9 = o.txtSelectSound[9]->text();
    r.txtSelectSound10 = o.txtSelectSound[10]->text();
    r.Option2_2 = optionValue(o.Option2[2]);
    r.Option2_3 = optionValue(o.Option2[3]);
    r.Option7_0 = optionValue(o.Option7[0]);
    r.Option7_1 = optionValue(o.Option7[1]);
    r.txtSelectSound3 = o.txtSelectSound[3]->text();
    r.txtSelectSound4 = o.txtSelectSound[4]->text();
    r.txtSelectSound5 = o.txtSelectSound[5]->text();
    r.txtSelectSound6 = o.txtSelectSound[6]->text();

    r.chkUseSeiriPrev = checkValue(o.chkUseSeiriPrev);
    r.txtSeiriPlgDir = o.txtSeiriPlgDir->text();
    r.Option4_0 = optionValue(o.Option4[0]);
    r.Option4_1 = optionValue(o.Option4[1]);
    r.Option4_2 = optionValue(o.Option4[2]);
    r.Label10 = o.Label10->text();

    const auto &custom = o.Options().CustomColors;
    for (size_t i = 0; i < custom.size(); ++i)
        r.CustomColors[i] = qint32(custom[i]);
}

void AppSettings::SetOptionInfo(const SettingsRecord &r)
{
    frmOption &o = *m_options;
    o.Text2[0]->setText(r.Text2_0);
    o.Text2[1]->setText(r.Text2_1);

    setCheck(o.Check1, r.Check1);
    for (int i = 0; i < 3; ++i)
        o.Command5[i]->setBackColor(Colorref(r.Command5[i]));
    setList(o.Combo2, r.Combo2);
    setCheck(o.Check2, r.Check2);
    setOption(o.Option3[0], r.Option3_0);
    setOption(o.Option3[1], r.Option3_1);
    setOption(o.Option3[7], r.Option3_7);
    setOption(o.Option3[6], r.Option3_6);
    setOption(o.Option3[3], r.Option3_3);
    setOption(o.Option3[2], r.Option3_2);
    setOption(o.Option3[4], r.Option3_4);
    setOption(o.Option3[5], r.Option3_5);
    for (int i = 0; i < 3; ++i)
        o.txtSelectPanel[i]->setText(r.txtSelectPanel[i]);
    // The restored panel pictures take effect at once.
    m_ctl->Option4_Click(m_ctl->SelectedBacklightMode());

    for (int i = 0; i < 3; ++i)
        o.Command8[i]->setBackColor(Colorref(r.Command8[i]));
    setCheck(o.Check3[0], r.Check3_0);
    setList(o.Combo4[0], r.Combo4_0);
    setCheck(o.Check3[4], r.Check3_4);
    setCheck(o.Check3[1], r.Check3_1);
    setList(o.Combo4[1], r.Combo4_1);
    setCheck(o.Check3[2], r.Check3_2);
    setList(o.Combo4[2], r.Combo4_2);
    setCheck(o.Check3[3], r.Check3_3);
    setList(o.Combo4[4], r.Combo4_4);
    setList(o.Combo4[3], r.Combo4_3);
    o.ApplyPreviewColors();

    o.Command9[0]->setBackColor(Colorref(r.Command9[0]));
    o.Command9[1]->setBackColor(Colorref(r.Command9[1]));
    setList(o.Combo3, r.Combo3);
    setCheck(o.Check4, r.Check4);

    o.txtSelectSound[0]->setText(r.txtSelectSound0);
    o.txtSelectSound[1]->setText(r.txtSelectSound1);
    setOption(o.Option2[0], r.Option2_0);
    setOption(o.Option2[1], r.Option2_1);
    setOption(o.Option6[0], r.Option6_0);
    setOption(o.Option6[1], r.Option6_1);
    o.txtSelectSound[7]->setText(r.txtSelectSound7);
    setList(o.Combo1, r.Combo1);
    o.txtSelectSound[8]->setText(r.txtSelectSound8);
    o.txtSelectSound[9]->setText(r.txtSelectSound9);
    o.txtSelectSound[10]->setText(r.txtSelectSound10);
    setOption(o.Option2[2], r.Option2_2);
    setOption(o.Option2[3], r.Option2_3);
    setOption(o.Option7[0], r.Option7_0);
    setOption(o.Option7[1], r.Option7_1);
    o.txtSelectSound[3]->setText(r.txtSelectSound3);
    o.txtSelectSound[4]->setText(r.txtSelectSound4);
    o.txtSelectSound[5]->setText(r.txtSelectSound5);
    o.txtSelectSound[6]->setText(r.txtSelectSound6);

    setCheck(o.chkUseSeiriPrev, r.chkUseSeiriPrev);
    o.txtSeiriPlgDir->setText(r.txtSeiriPlgDir);
    setOption(o.Option4[0], r.Option4_0);
    setOption(o.Option4[1], r.Option4_1);
    setOption(o.Option4[2], r.Option4_2);
    o.Label10->setText(r.Label10);

    reslib::CustomColorTable custom{};
    for (size_t i = 0; i < custom.size(); ++i)
        custom[i] = Colorref(r.CustomColors[i]);
    o.setCustomColors(custom);

    o.SetPlgin(r.txtSeiriPlgDir);
}

void AppSettings::GetCtrlDataInfo(SettingsRecord &r)
{
    r.EntryFrame = RouteSetting::EntryFrame;
    r.HScroll1_0 = m_ctl->HScroll1[0]->value();
    r.HScroll1_1 = m_ctl->HScroll1[1]->value();
    r.CtlCheck2 = m_ctl->Check2->isChecked() ? 1 : 0;
    r.CtlCheck4 = m_ctl->Check4->isChecked() ? 1 : 0;
    const QPoint pos = m_ctl->frameGeometry().topLeft();
    r.CtlLeft = toTwips(pos.x());
    r.CtlTop = toTwips(pos.y());
}

QString AppSettings::SetCtrlDataInfo(const SettingsRecord &r)
{
    const QPoint stored(toPixels(r.CtlLeft), toPixels(r.CtlTop));
    m_ctl->move(KeepOnScreen(stored, m_ctl->frameGeometry().size()));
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
    const QPoint pos = m_panel->frameGeometry().topLeft();
    r.FormLeft = toTwips(pos.x());
    r.FormTop = toTwips(pos.y());
}

void AppSettings::SetFormInfo(const SettingsRecord &r)
{
    const QPoint stored(toPixels(r.FormLeft), toPixels(r.FormTop));
    m_panel->move(KeepOnScreen(stored, m_panel->frameGeometry().size()));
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

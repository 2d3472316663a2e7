// The console's ticket preview area: opening and closing it, the company list kept below a
// box that takes the plug-in's size, and the right-button menu that copies the ticket.

#include "frmCtl.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>

#include "panel/Twips.h"
#include "reslib/reslib.h"

namespace {

// Outer widths of the console; the window frame takes 90 twips of them.
constexpr int kFrameTwips = 90;
constexpr int kOpenTwips = 9000;
constexpr int kClosedTwips = 5385;
constexpr int kGap = 4;
constexpr int kMargin = 6;

// Resizes and right-button presses of the preview box. Owned by the console, not the box:
// the box's children are where its picture is looked up.
class PreviewBoxEvents : public QObject
{
public:
    PreviewBoxEvents(QObject *owner, QWidget *box, std::function<void()> resized,
                     std::function<void(QPoint)> menu)
        : QObject(owner)
        , m_box(box)
        , m_resized(std::move(resized))
        , m_menu(std::move(menu))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box)
            return false;
        if (event->type() == QEvent::Resize) {
            m_resized();
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::RightButton) {
                m_menu(me->globalPosition().toPoint());
                return true;
            }
        }
        return false;
    }

private:
    QWidget *m_box;
    std::function<void()> m_resized;
    std::function<void(QPoint)> m_menu;
};

} // namespace

void frmCtl::setupPreview()
{
    m_closedHeight = height();
    // The picture is drawn from the top left corner, whatever size the box has.
    picSeirikenPrev->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    new PreviewBoxEvents(
        this, picSeirikenPrev, [this] { layoutPreview(); },
        [this](QPoint global) { MnuHide->exec(global); });
    connect(Check4, &QCheckBox::toggled, this, [this] { Check4_Click(); });
    if (QAction *copy = MnuHide->actions().value(0))
        connect(copy, &QAction::triggered, this, [this] { MnuHideCopy_Click(); });
    layoutPreview();
}

void frmCtl::showTicketPlugin(const QString &path, const reslib::PluginInfo &info)
{
    picSeirikenPrev->resize(info.PreviewWidth, info.PreviewHeight);
    if (info.CompanyCount >= 1)
        reslib::KZ4_SetCorpAddList(path, Combo1);
}

void frmCtl::clearCompanies()
{
    Combo1->clear();
}

void frmCtl::Check4_Click()
{
    const bool open = Check4->isChecked();
    Check4->setText(open ? QStringLiteral("<<") : QStringLiteral(">>"));
    Check4->setToolTip(open ? QStringLiteral("整理券プレビューを隠します")
                            : QStringLiteral("整理券プレビューを開きます"));
    layoutPreview();
}

bool frmCtl::previewOpen() const
{
    return Check4->isChecked();
}

void frmCtl::setPreviewOpen(bool open)
{
    Check4->setChecked(open);
}

int frmCtl::reserveBottomRow(int height)
{
    const int top = m_closedHeight;
    m_closedHeight += height;
    layoutPreview();
    return top;
}

void frmCtl::layoutPreview()
{
    const QRect box = picSeirikenPrev->geometry();
    Combo1->move(box.left(), box.bottom() + 1 + kGap);
    int w = panel::px(kClosedTwips - kFrameTwips);
    int h = m_closedHeight;
    if (Check4->isChecked()) {
        // A ticket larger than the area widens and deepens the console instead of being cut.
        w = std::max(panel::px(kOpenTwips - kFrameTwips), box.right() + 1 + kMargin);
        h = std::max(h, Combo1->geometry().bottom() + 1 + kMargin);
    }
    setFixedSize(w, h);
}

void frmCtl::MnuHideCopy_Click()
{
    QImage bitmap(picSeirikenPrev->size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    if (const QImage *picture = TicketPreviewImage(); picture && !picture->isNull()) {
        QPainter p(&bitmap);
        p.drawImage(0, 0, *picture);
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(bitmap);
}

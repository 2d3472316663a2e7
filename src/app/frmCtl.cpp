/*
 * Builds the console window: the route entry area, the display and tape controls, the backlight
 * and scroll settings, and a ticket preview placed to the right of them. setupLayout() makes the
 * widgets at fixed places, and later steps of the constructor work on what it made, so it has to
 * run first. Two entry frames share one place, the keypad in front and the digit lists behind; the
 * lists themselves are made only when ensureDigitLists() is called, and they report changes to the
 * session. Closing the window is decided by a handler, if one is set.
 */
#include "frmCtl.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "fare/RouteSetting.h"
#include "panel/Fonts.h"
#include "panel/Twips.h"

using panel::px;

namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");

// A push button whose caption wraps onto more lines when it does not fit, as the console's
// narrow stepping buttons need.
class WrappingButton : public QPushButton
{
public:
    WrappingButton(const QString &text, QWidget *parent)
        : QPushButton(text, parent)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        // The style draws the button without text, since its own caption would not wrap; the
        // caption saved above is then drawn over it. It may break anywhere, as it has no spaces to
        // break at.
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
        p.drawText(rect().adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWrapAnywhere, caption);
    }
};

// Option buttons and check boxes in the console's graphical style: drawn as push buttons
// that stay pressed in while selected.
template<class Base> class PushLike : public Base
{
public:
    PushLike(const QString &text, QWidget *parent)
        : Base(text, parent)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.features = QStyleOptionButton::None;
        // Members of Base are reached through this-> because Base is a template parameter and its
        // names are not looked up otherwise. A button held down looks sunken at once; the darker
        // fill and the shifted caption below wait until it is checked.
        if (this->isChecked() || this->isDown())
            option.state |= QStyle::State_Sunken | QStyle::State_On;
        else
            option.state |= QStyle::State_Raised;
        p.drawPrimitive(QStyle::PE_PanelButtonCommand, option);
        QRect r = this->rect();
        if (this->isChecked()) {
            // Pressed in: clearly darker than a raised button, as the console's toggles look.
            p.fillRect(r.adjusted(2, 2, -2, -2), QColor(0, 0, 0, 56));
            r.translate(1, 1);
        }
        p.setPen(this->palette().color(this->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | Qt::TextWrapAnywhere, this->text());
    }
    // The stock check box and option button take clicks only on the mark and its text; here the
    // whole rectangle looks like a button, so all of it must react.
    bool hitButton(const QPoint &pos) const override { return this->rect().contains(pos); }
};

// Takes fractional points, which setPointSize() could not hold: at 96 dpi, 8.25 points is 11
// pixels and 14.25 is 19.
QFont uiFont(const QString &family, double points, bool bold = false)
{
    QFont f(panel::SystemFace(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

frmCtl::frmCtl(const settings::OptionsStore &options, core::Session &session, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_options(options)
    , m_session(session)
{
    setObjectName(QStringLiteral("frmCtl"));
    setWindowTitle(QStringLiteral("集中操作盤"));
    setFont(uiFont(kPGothic, 9));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    // At 15 twips to the pixel this is 353 pixels wide, so the preview widgets, which start at x =
    // 362, lie outside until the window is widened.
    setFixedSize(px(5295), px(2595));
    setupLayout();
    setupEntryFrames();
    setupKeypadRegions();
    setupBacklight();
    setupRoute();
    setupConsole();
    setupKeys();
    setupPreview();
}

void frmCtl::setupLayout()
{
    // Buttons keep the platform look on the black console; frames and labels are black.
    setStyleSheet(QStringLiteral(
        "QFrame#Frame1_0, QFrame#Frame1_1, QFrame#Frame6 { background: black;"
        "  border: 1px solid #5a5a5a; }"
        "QGroupBox { color: white; border: 1px solid #5a5a5a; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"
        "QGroupBox:disabled { color: #808080; }"
        "QPushButton.keypad { background: #d4d4d4; color: black; border: 1px solid #808080; }"
        "QPushButton.keypad:pressed { background: #a8a8a8; }"
        "QPushButton.keypad:disabled { background: #9a9a9a; color: #6a6a6a; }"
        "QPushButton.yellow { background: #ffff80; color: black; border: 1px solid #808080;"
        "  border-radius: 2px; }"
        "QPushButton.yellow:pressed { background: #d8d860; }"
        "QPushButton.yellow:disabled { background: #b8b890; color: #707070; }"
        "QPushButton.plain { background: #e0e0e0; color: black; border: 1px solid #808080;"
        "  border-radius: 2px; }"
        "QPushButton.plain:pressed { background: #b8b8b8; }"
        "QPushButton.plain:disabled { color: #909090; }"
        "QListWidget { background: white; color: black; border: 1px solid #808080; }"
        "QListWidget::item { padding: 0; }"
        "QListWidget::item:selected { background: #000080; color: white; }"
        "QLabel.readout { color: #ffc080; background: black; border: 1px solid #a0a0a0; }"));

    auto makeFrame = [this](const char *name) {
        auto *f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        // Both frames get the same rectangle, so one covers the other. The negative top puts the
        // upper border above the window's edge, out of sight.
        f->setGeometry(twipsRect(30, -60, 1995, 2625));
        return f;
    };
    Frame1[0] = makeFrame("Frame1_0");
    Frame1[1] = makeFrame("Frame1_1");

    // Keypad frame: route and section displays on top, 7-8-9 / 4-5-6 / 1-2-3 / 0 系統 区間.
    QFrame *pad = Frame1[1];
    const QFont displayFont = uiFont(kGothic, 14.25);
    const QColor orange(255, 160, 64);
    const int displayTop = 14;
    // Route digits run up to the separator, section digits start after it: "00045 - 002".
    const int displayX[3] = {6, 70, 84};
    const int displayW[3] = {62, 12, 40};
    const Qt::Alignment displayAlign[3] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter,
                                           Qt::AlignLeft | Qt::AlignVCenter};
    for (int i = 0; i < 3; ++i) {
        Label2[i] = new QLabel(pad);
        Label2[i]->setFont(displayFont);
        QPalette lp = Label2[i]->palette();
        lp.setColor(QPalette::WindowText, orange);
        Label2[i]->setPalette(lp);
        Label2[i]->setGeometry(displayX[i], displayTop, displayW[i], 20);
        Label2[i]->setAlignment(displayAlign[i]);
    }
    Label2[1]->setText(QStringLiteral("-"));

    const int colX[3] = {14, 52, 90};
    const int rowY[4] = {40, 67, 94, 121};
    // Gives each grid place its index in CommandButton1: 0 to 9 are the digits themselves, 10 is
    // 系統 and 11 is 区間. Row 1, column 2 is key 6, at x 90 and y 67.
    const int digitAt[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {0, 10, 11}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int k = digitAt[r][c];
            auto *b = new QPushButton(pad);
            // The .keypad rules of the style sheet match this property. It is set before the
            // button is first shown; a later change would not restyle it by itself.
            b->setProperty("class", QStringLiteral("keypad"));
            b->setFocusPolicy(Qt::NoFocus);
            b->setGeometry(colX[c], rowY[r], 30, 26);
            if (k < 10) {
                b->setText(QString::number(k));
                b->setFont(uiFont(kPGothic, 15.75, true));
            } else {
                b->setText(k == 10 ? QStringLiteral("系統") : QStringLiteral("区間"));
                b->setFont(uiFont(kPGothic, 8.25));
                // A widget's own sheet wins over its parent's whatever the selectors say, so this
                // yellow would also hide the keypad's disabled grey; a disabled colour is
                // therefore given here.
                b->setStyleSheet(QStringLiteral("QPushButton { background: #ffff40; }"
                                                "QPushButton:disabled { background: #a8a860; }"));
            }
            CommandButton1[k] = b;
        }
    }
    Command1[1] = new QPushButton(QStringLiteral("リセット"), pad);
    Command1[1]->setProperty("class", QStringLiteral("plain"));
    Command1[1]->setGeometry(twipsRect(330, 2250, 1380, 315));

    // Digit-list frame.
    QFrame *lists = Frame1[0];
    auto whiteLabel = [](const QString &text, QWidget *parent, QRect geometry) {
        auto *l = new QLabel(text, parent);
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(lp);
        l->setGeometry(geometry);
        return l;
    };
    Label5 = whiteLabel(QStringLiteral("系統設定"), lists, QRect(8, 12, 100, 16));
    // The two headings start at the same x as the first route list and the first section list, 90
    // and 1230 twips in ensureDigitLists(); move them together.
    Label6 = whiteLabel(QStringLiteral("系　統"), lists, QRect(px(90), 44, 60, 14));
    Label7 = whiteLabel(QStringLiteral("区間"), lists, QRect(px(1230), 44, 40, 14));
    Command1[0] = new QPushButton(QStringLiteral("リセット"), lists);
    Command1[0]->setProperty("class", QStringLiteral("plain"));
    Command1[0]->setGeometry(twipsRect(105, 1455, 1845, 315));

    // Display clear and stepping.
    Check1 = new PushLike<QCheckBox>(QStringLiteral("表示消去"), this);
    Check1->setGeometry(twipsRect(2130, 75, 1275, 375));
    Check1->setEnabled(false);
    Command2[0] = new WrappingButton(QStringLiteral("データ戻し"), this);
    Command2[1] = new WrappingButton(QStringLiteral("データ送り"), this);
    Command2[0]->setGeometry(twipsRect(2070, 495, 645, 705));
    Command2[1]->setGeometry(twipsRect(2730, 495, 645, 705));
    for (QPushButton *b : Command2) {
        b->setProperty("class", QStringLiteral("yellow"));
        b->setFont(uiFont(kPGothic, 8.25));
        b->setEnabled(false);
    }

    // Announcement tape.
    grpM_Tape = new QGroupBox(QStringLiteral("音合使用不可"), this);
    grpM_Tape->setGeometry(twipsRect(2085, 1260, 1290, 1275));
    grpM_Tape->setFont(uiFont(kPGothic, 8.25));
    auto tapeButton = [this](const QString &text, int x, int y) {
        auto *b = new QPushButton(text, grpM_Tape);
        b->setProperty("class", QStringLiteral("plain"));
        b->setGeometry(x, y, 38, 30);
        b->setEnabled(false);
        return b;
    };
    cmdTapeBack = tapeButton(QStringLiteral("戻し"), 4, 16);
    cmdTapeNext = tapeButton(QStringLiteral("送り"), 44, 16);
    cmdTapeStop = tapeButton(QStringLiteral("■"), 4, 49);
    cmdTapeSet = tapeButton(QStringLiteral("調整"), 44, 49);
    // The group and its buttons are disabled separately: enabling the group alone leaves the
    // buttons dead, and a button enabled alone stays dead while the group is disabled.
    grpM_Tape->setEnabled(false);

    // Backlight.
    Frame2 = new QGroupBox(QStringLiteral("バックライト"), this);
    Frame2->setGeometry(px(3465), px(60), 96, 46);
    const char *captions[3] = {"OFF", "ON1", "ON2"};
    const QColor textColors[3] = {Qt::black, QColor(255, 0, 0), QColor(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        Option4[i] = new PushLike<QRadioButton>(QString::fromLatin1(captions[i]), Frame2);
        Option4[i]->setGeometry(4 + 30 * i, 17, 29, 24);
        Option4[i]->setFont(uiFont(kPGothic, 8.25, true));
        QPalette bp = Option4[i]->palette();
        // PushLike writes its caption in ButtonText, so that role carries the colour. No colour
        // group is named, so a disabled button keeps it too.
        bp.setColor(QPalette::ButtonText, textColors[i]);
        Option4[i]->setPalette(bp);
    }
    Option4[0]->setChecked(true);

    // Scroll settings and late-night fare.
    Frame6 = new QFrame(this);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    Frame6->setGeometry(twipsRect(3450, 780, 1725, 1410));
    for (int k = 0; k < 2; ++k) {
        Label3[k] = whiteLabel(k == 0 ? QStringLiteral("ｽｸﾛｰﾙ速度") : QStringLiteral("ｽｸﾛｰﾙ間隔"),
                               Frame6, QRect(5, 4 + 30 * k, 60, 14));
        Label1[k] = new QLabel(Frame6);
        Label1[k]->setProperty("class", QStringLiteral("readout"));
        Label1[k]->setGeometry(70, 3 + 30 * k, 40, 15);
        Label1[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        HScroll1[k] = new QScrollBar(Qt::Horizontal, Frame6);
        HScroll1[k]->setGeometry(5, 19 + 30 * k, 105, 13);
    }
    // The left end is the slow end: speed runs 2000 down to 1, the interval 3000 down to 0.
    HScroll1[0]->setRange(core::Session::kScrollSpeedMin, core::Session::kScrollSpeedMax);
    // Puts the largest value at the left. The controls are inverted with it, so that the left
    // arrow key raises the value and the thumb still moves left.
    HScroll1[0]->setInvertedAppearance(true);
    HScroll1[0]->setInvertedControls(true);
    HScroll1[0]->setValue(1);
    HScroll1[1]->setRange(core::Session::kScrollStartWaitMin, core::Session::kScrollStartWaitMax);
    HScroll1[1]->setInvertedAppearance(true);
    HScroll1[1]->setInvertedControls(true);
    HScroll1[1]->setValue(0);
    Label1[0]->setText(QStringLiteral("1"));
    Label1[1]->setText(QStringLiteral("0"));
    Check2 = new QCheckBox(QStringLiteral("深夜料金"), Frame6);
    Check2->setGeometry(5, 68, 105, 20);
    Check2->setStyleSheet(
        QStringLiteral("QCheckBox { color: #ffffc0; background: #000080; padding-left: 3px; }"));

    Command4 = new QPushButton(QStringLiteral("設定..."), this);
    Command4->setProperty("class", QStringLiteral("plain"));
    Command4->setGeometry(px(3450), px(2250), 54, 21);
    Command8 = new QPushButton(QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), this);
    Command8->setProperty("class", QStringLiteral("plain"));
    Command8->setGeometry(px(4290), px(2250), 56, 21);

    // Ticket preview area: only the toggle shows until it is opened.
    Check4 = new PushLike<QCheckBox>(QStringLiteral(">>"), this);
    // Lines up with the backlight group: 98 leaves 2 pixels after its width of 96, and 7 is the
    // group's top margin in the style sheet, so a height of 46 - 7 = 39 ends at the same bottom.
    Check4->setGeometry(px(3465) + 98, px(60) + 7, 20, 39);
    Check4->setToolTip(QStringLiteral("整理券プレビューを開きます"));
    Label4 = whiteLabel(QStringLiteral("整理券プレビュー"), this, QRect(362, 4, 200, 14));
    picSeirikenPrev = new QLabel(this);
    picSeirikenPrev->setGeometry(362, 20, px(3300), px(1395));
    // A label paints no background by default; without this the white set below would not show.
    picSeirikenPrev->setAutoFillBackground(true);
    QPalette pp = picSeirikenPrev->palette();
    pp.setColor(QPalette::Window, Qt::white);
    picSeirikenPrev->setPalette(pp);
    Combo1 = new QComboBox(this);
    Combo1->setGeometry(362, 20 + px(1395) + 4, px(3000), 20);
    MnuHide = new QMenu(this);
    MnuHide->addAction(QStringLiteral("コピー(&C)"));
}

// Makes the five route lists and three section lists on the first call and fits them into the
// frame and the tab order. Later calls return at once: List2[0] stands for all eight, which are
// made together.
void frmCtl::ensureDigitLists()
{
    if (List2[0])
        return;
    QFrame *lists = Frame1[0];
    QWidget *before = Command1[0]->previousInFocusChain();
    auto makeDigitList = [lists](int leftTwips) {
        auto *l = new QListWidget(lists);
        for (int d = 0; d <= 9; ++d)
            l->addItem(QString::number(d));
        l->setGeometry(px(leftTwips), px(915), 13, 34);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setFont(uiFont(kGothic, 8));
        // One digit is as tall as another: the list measures one item, not ten, as it shows.
        l->setUniformItemSizes(true);
        // No digit is chosen at first. This comes before the signals are connected below, so the
        // session hears nothing of it.
        l->setCurrentRow(-1);
        // A child added to a frame that is already visible stays hidden until shown.
        l->show();
        return l;
    };
    for (int i = 0; i < 5; ++i) {
        // The lists start 195 twips apart, at 90, 285, 480, 675 and 870; at 15 twips to the pixel
        // that is 13 pixels, just their width, so they touch without overlapping.
        List2[i] = makeDigitList(90 + 195 * i);
        // The signal also fires when code changes the selection, and the call passes no digit,
        // only that something changed.
        connect(List2[i], &QListWidget::itemSelectionChanged, this,
                [this] { m_session.routeListChanged(); });
    }
    for (int i = 0; i < 3; ++i) {
        List3[i] = makeDigitList(1230 + 240 * i);
        connect(List3[i], &QListWidget::itemSelectionChanged, this,
                [this] { m_session.sectionListChanged(); });
    }
    // In the tab order where they would be had they been made with the frame.
    QWidget *previous = before;
    // setTabOrder() puts its second widget right after its first, so the chain is built from the
    // front: the widget before, the route lists, the section lists, and the reset button last.
    for (QListWidget *l : List2) {
        setTabOrder(previous, l);
        previous = l;
    }
    for (QListWidget *l : List3) {
        setTabOrder(previous, l);
        previous = l;
    }
    setTabOrder(previous, Command1[0]);
}

void frmCtl::setupEntryFrames()
{
    // The keypad frame starts in front. The frame behind is covered whole, so it is also
    // hidden: it then costs neither polishing nor painting.
    Frame1[0]->lower();
    // Bringing this frame to the front again takes show() as well as raise(), which does not
    // reveal a hidden widget.
    Frame1[0]->hide();
    Frame1[1]->raise();
}

void frmCtl::setupKeypadRegions()
{
    // Trim each key to a rounded rectangle (2,2)-(28,25) with a 2 x 2 corner, as the console's
    // keys are cut.
    QBitmap mask(30, 26);
    // Everything starts cut away; what is drawn in color1 stays visible and clickable. The mask's
    // 30 by 26 must match the key size set in setupLayout().
    mask.fill(Qt::color0);
    {
        // The painter lives in its own block so that it has finished with the bitmap before
        // setMask() reads it.
        QPainter p(&mask);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::color1);
        // With no pen to widen it, the shape ends at 2 + 26 = 28 and 2 + 23 = 25. The radius of 1
        // makes the 2 x 2 corner.
        p.drawRoundedRect(QRect(2, 2, 26, 23), 1, 1);
    }
    for (QPushButton *b : CommandButton1)
        b->setMask(mask);
}

// Without a handler the window just closes. A handler that returns false keeps it open, as the
// ignored event stops Qt from hiding it.
void frmCtl::closeEvent(QCloseEvent *event)
{
    if (m_closeHandler && !m_closeHandler())
        event->ignore();
    else
        event->accept();
}

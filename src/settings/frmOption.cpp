#include "frmOption.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

#include "OptionFields.h"
#include "OptionWidgets.h"
#include "codec/Cp932.h"
#include "panel/Fonts.h"
#include "panel/Form1.h"
#include "panel/M_Degit.h"

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips)
{
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

constexpr int kClientWidth = 9570;
constexpr int kClientHeight = 5610;
constexpr int kPageButtonWidth = 1250;
constexpr int kPageButtonHeight = 833;
constexpr int kPageWidth = 8000;
constexpr int kPageHeight = 5000;
constexpr int kMargin = 8;     // pixels around the page buttons and frames
constexpr int kBoxHeight = 20; // text boxes, lists and their "..." buttons, kept compact

struct PageCaption
{
    const char16_t *button;
    const char16_t *frame;
};
constexpr PageCaption kPages[6] = {
    {u"運賃データと　放送用データ", u"運賃データと放送用データ"},
    {u"パネルと整理券番号表示", u"パネルと整理券番号表示"},
    {u"デジタル部品と情報用数字", u"デジタル部品と情報用数字"},
    {u"停名の設定", u"停名の設定"},
    {u"サウンド", u"サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）"},
    {u"　　整理券　　　プレビュー", u"整理券プレビュー"},
};

// Numbering styles: the fixed text and the highest number the labels then show.
struct StyleCaption
{
    const char16_t *text;
    int highest;
};
constexpr StyleCaption kStyles[12] = {
    {u"1,2,3...", 72},           {u"0,1,2...", 71},           {u"「なし」、1,2...", 71},
    {u"「なし」、2,3...", 72},   {u"「無券」、1,2...", 71},   {u"「無券」、2,3...", 72},
    {u"「券なし」、1,2...", 71}, {u"「券なし」、2,3...", 72}, {u"「券無し」、1,2...", 71},
    {u"「券無し」、2,3...", 72}, {u"(無地)、1,2...", 71},     {u"(無地)、2,3...", 72},
};

constexpr const char16_t *kFontModes[5] = {
    u"ゴシック体",
    u"明朝体",
    u"漢字はゴシック、それ以外は明朝",
    u"漢字は明朝、それ以外はゴシック",
    u"英数字はゴシック、それ以外は明朝",
};

QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Description and pattern pairs, each ended by a NUL, the list by one more.
QByteArray FilterList(std::initializer_list<const char16_t *> items)
{
    QByteArray list;
    for (const char16_t *item : items) {
        list += codec::toCp932(S(item));
        list += '\0';
    }
    list += '\0';
    return list;
}

QLabel *NoteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton *EllipsisButton(QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setAutoDefault(false);
    button->setFixedWidth(26);
    return button;
}

// A text box with its "..." button on one line.
QHBoxLayout *FileRow(QLineEdit *&box, QPushButton *&button, QWidget *parent)
{
    box = new QLineEdit(parent);
    box->setFixedHeight(kBoxHeight);
    box->setMinimumWidth(40);
    button = EllipsisButton(parent);
    button->setFixedHeight(kBoxHeight);
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    row->addWidget(box, 1);
    row->addWidget(button);
    return row;
}

QVBoxLayout *PageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(5);
    return layout;
}

QButtonGroup *Group(QObject *parent, std::initializer_list<QAbstractButton *> buttons)
{
    auto *group = new QButtonGroup(parent);
    for (QAbstractButton *b : buttons)
        group->addButton(b);
    return group;
}

// The option fields onto the dialog's controls.
struct ToControls
{
    const OptionState &o;
    frmOption &d;

    static void select(QComboBox *box, int index)
    {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    }
    void text(auto state, auto control, auto) { control(d)->setText(state(o)); }
    void label(auto state, auto control, auto) { control(d)->setText(state(o)); }
    void check(auto state, auto control, auto) { control(d)->setChecked(state(o)); }
    void color(auto state, auto control, auto) { control(d)->setBackColor(state(o)); }
    void list(auto state, auto control, auto, int) { select(control(d), state(o)); }
    // Cells and columns count from 1; 0 is a list without selection.
    void cell(auto state, auto control, auto, int) { select(control(d), state(o) - 1); }
    void choice(auto state, auto first, auto, bool firstMeans, auto second, auto)
    {
        (state(o) == firstMeans ? first(d) : second(d))->setChecked(true);
    }
    // A number the buttons do not have selects the first.
    void mode(auto state, auto control, auto, int index, int count)
    {
        const int v = state(o);
        if (v == index || (index == 0 && (v < 0 || v >= count)))
            control(d)->setChecked(true);
    }
};

// The dialog's controls into the option fields.
struct FromControls
{
    const frmOption &d;
    OptionState &o;

    void text(auto state, auto control, auto) { state(o) = control(d)->text(); }
    void label(auto state, auto control, auto) { state(o) = control(d)->text(); }
    void check(auto state, auto control, auto) { state(o) = control(d)->isChecked(); }
    void color(auto state, auto control, auto) { state(o) = control(d)->BackColor(); }
    void list(auto state, auto control, auto, int)
    {
        state(o) = qint16(control(d)->currentIndex());
    }
    void cell(auto state, auto control, auto, int)
    {
        state(o) = qint16(control(d)->currentIndex() + 1);
    }
    void choice(auto state, auto first, auto, bool firstMeans, auto second, auto)
    {
        state(o) = firstMeans ? first(d)->isChecked() : second(d)->isChecked();
    }
    // The first button's number unless a later one is selected.
    void mode(auto state, auto control, auto, int index, int)
    {
        if (index == 0 || control(d)->isChecked())
            state(o) = qint16(index);
    }
};

// Each control's change signal to the dialog's handler.
struct WireControls
{
    frmOption &d;
    std::function<void()> changed;

    void text(auto, auto control, auto)
    {
        QObject::connect(control(d), &QLineEdit::textChanged, &d, changed);
    }
    void label(auto, auto control, auto)
    {
        QObject::connect(control(d), &NotifyLabel::textChanged, &d, changed);
    }
    void check(auto, auto control, auto)
    {
        QObject::connect(control(d), &QCheckBox::toggled, &d, changed);
    }
    void color(auto, auto control, auto)
    {
        QObject::connect(control(d), &ColorButton::BackColorChanged, &d, changed);
    }
    void list(auto, auto control, auto, int)
    {
        QObject::connect(control(d), &QComboBox::currentIndexChanged, &d, changed);
    }
    void cell(auto, auto control, auto, int)
    {
        QObject::connect(control(d), &QComboBox::currentIndexChanged, &d, changed);
    }
    void choice(auto, auto first, auto, bool, auto second, auto)
    {
        QObject::connect(first(d), &QRadioButton::toggled, &d, changed);
        QObject::connect(second(d), &QRadioButton::toggled, &d, changed);
    }
    void mode(auto, auto control, auto, int, int)
    {
        QObject::connect(control(d), &QRadioButton::toggled, &d, changed);
    }
};

} // namespace

frmOption::frmOption(Form1 *panel, QWidget *parent)
    : QDialog(parent)
    , m_panel(panel)
{
    setWindowTitle(QStringLiteral("オプション"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont uiFont(SystemFace(QStringLiteral("ＭＳ Ｐゴシック")));
    uiFont.setPointSize(9);
    setFont(uiFont);
    setFixedSize(px(kClientWidth), px(kClientHeight));
    // The load handler's date for the fixed-date box.
    m_options.TicketFixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

void frmOption::ensurePages()
{
    if (pagesBuilt())
        return;
    InstallPanelFonts();
    // The state stays as it is while the controls are made; then it goes onto them.
    m_writing = true;
    setupPages();
    setupWiring();
    Form_Load();
    m_writing = false;
    writeControls();
    fillPluginPage();
    ApplyPreviewColors();
}

void frmOption::setVisible(bool visible)
{
    if (visible)
        ensurePages();
    QDialog::setVisible(visible);
}

void frmOption::setOptions(const OptionState &options)
{
    m_options = options;
    if (pagesBuilt())
        writeControls();
}

frmOption::~frmOption() = default;

void frmOption::setupPages()
{
    m_pages = new QStackedWidget(this);
    m_pages->setGeometry(kMargin + px(kPageButtonWidth) + kMargin, kMargin, px(kPageWidth),
                         px(kPageHeight));
    m_pageGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        Option1[i] = new PageButton(S(kPages[i].button), this);
        const int top = kMargin + px(i * kPageButtonHeight);
        const int bottom = kMargin + px((i + 1) * kPageButtonHeight);
        Option1[i]->setGeometry(kMargin, top, px(kPageButtonWidth), bottom - top);
        m_pageGroup->addButton(Option1[i], i);
        fraPage[i] = new QGroupBox(S(kPages[i].frame), m_pages);
        fraPage[i]->setObjectName(QStringLiteral("fraPage%1").arg(i));
        m_pages->addWidget(fraPage[i]);
    }
    setupPage1();
    setupPage2();
    setupPage3();
    setupPage4();
    setupPage5();
    setupPage6();
    Option1[0]->setChecked(true);

    for (QComboBox *list : findChildren<QComboBox *>())
        list->setFixedHeight(kBoxHeight);

    Command4 = new QPushButton(QStringLiteral("OK"), this);
    Command4->setDefault(true);
    const QSize ok(88, 24);
    Command4->setGeometry(m_pages->geometry().right() + 1 - ok.width(),
                          height() - kMargin + 2 - ok.height(), ok.width(), ok.height());
}

void frmOption::setupPage1()
{
    QGroupBox *page = fraPage[0];
    auto *layout = PageLayout(page);
    layout->addSpacing(4);
    const char16_t *labels[2] = {u"運賃データ(*.hy3)のあるフォルダー：",
                                 u"放送用データ(*****Tp.csv)のあるフォルダー："};
    const char16_t *open[2] = {u"上記運賃データの場所をエクスプローラで開く",
                               u"上記放送用データの場所をエクスプローラで開く"};
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            layout->addSpacing(14);
        layout->addWidget(new QLabel(S(labels[i]), page));
        layout->addLayout(FileRow(Text2[i], Command3[i], page));
        Command10[i] = new QPushButton(S(open[i]), page);
        Command10[i]->setAutoDefault(false);
        auto *row = new QHBoxLayout;
        if (i == 0) {
            cmdGtfsImport = new QPushButton(QStringLiteral("GTFS-JP から取り込む..."), page);
            cmdGtfsImport->setAutoDefault(false);
            row->addWidget(cmdGtfsImport);
        }
        row->addStretch(1);
        row->addWidget(Command10[i]);
        layout->addLayout(row);
    }
    layout->addStretch(1);
}

void frmOption::setupPage2()
{
    QGroupBox *page = fraPage[1];
    const OptionState initial;
    auto *layout = PageLayout(page);

    Check1 = new QCheckBox(QStringLiteral("整理券番号自動表示機能を使用"), page);
    layout->addWidget(Check1);

    fraTicketNumbers = new QFrame(page);
    fraTicketNumbers->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *group = new QVBoxLayout(fraTicketNumbers);
    group->setContentsMargins(10, 4, 10, 4);
    group->setSpacing(3);
    Label15 = NoteLabel(S(u"※ユーザーパネルに直接番号をデザインしている場合には上記チェックを"
                          u"OFFにしてください。"),
                        fraTicketNumbers);
    group->addWidget(Label15);
    auto *colours = new QHBoxLayout;
    colours->setSpacing(4);
    colours->addWidget(new QLabel(S(u"整理券番号のバックライトカラー(文字色)"), fraTicketNumbers));
    const char16_t *modes[3] = {u"OFF：", u"ON1：", u"ON2："};
    for (int i = 0; i < 3; ++i) {
        colours->addSpacing(i == 0 ? 12 : 8);
        colours->addWidget(new QLabel(S(modes[i]), fraTicketNumbers));
        Command5[i] = new ColorButton(initial.TicketNumberColors[i], fraTicketNumbers);
        Command5[i]->setFixedSize(36, kBoxHeight);
        colours->addWidget(Command5[i]);
    }
    colours->addStretch(1);
    group->addLayout(colours);
    auto *styleRow = new QHBoxLayout;
    styleRow->setSpacing(6);
    styleRow->addWidget(new QLabel(S(u"整理券番号表示設定"), fraTicketNumbers));
    Combo2 = new QComboBox(fraTicketNumbers);
    Combo2->setMinimumWidth(210);
    styleRow->addWidget(Combo2);
    styleRow->addStretch(1);
    group->addLayout(styleRow);
    Check2 = new QCheckBox(S(u"数字が1桁の番号は頭に0を付け足す"), fraTicketNumbers);
    group->addWidget(Check2);
    layout->addWidget(fraTicketNumbers);

    fraPanel = new QGroupBox(S(u"本体パネル"), page);
    auto *panel = new QVBoxLayout(fraPanel);
    panel->setContentsMargins(4, 2, 4, 5);
    panel->setSpacing(4);
    auto *how = new QHBoxLayout;
    how->setContentsMargins(6, 0, 0, 0);
    Option3[0] = new QRadioButton(S(u"内蔵しているパネルを自動で割り当てる"), fraPanel);
    Option3[1] = new QRadioButton(S(u"個別に設定する"), fraPanel);
    how->addWidget(Option3[0]);
    how->addSpacing(16);
    how->addWidget(Option3[1]);
    how->addStretch(1);
    panel->addLayout(how);
    Group(this, {Option3[0], Option3[1]});
    Option3[0]->setChecked(true);

    // Per mode: the frame caption and the indexes of its built-in and user options.
    struct ModeFrame
    {
        const char16_t *caption;
        int builtIn, user;
    };
    constexpr ModeFrame frames[3] = {
        {u"バックライトOFF時の画像：", 7, 6},
        {u"ON1の画像：", 3, 2},
        {u"ON2の画像：", 4, 5},
    };
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(4);
    for (int m = 0; m < 3; ++m) {
        auto *frame = new QGroupBox(S(frames[m].caption), fraPanel);
        fraPanelMode[m] = frame;
        QSizePolicy keep = frame->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        frame->setSizePolicy(keep);
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(4, 2, 4, 5);
        v->setSpacing(3);
        v->setSpacing(0);
        Option3[frames[m].builtIn] = new QRadioButton(S(u"内蔵"), frame);
        Option3[frames[m].user] = new QRadioButton(S(u"ユーザーパネル"), frame);
        v->addWidget(Option3[frames[m].builtIn]);
        v->addWidget(Option3[frames[m].user]);
        v->addSpacing(2);
        v->addLayout(FileRow(txtSelectPanel[m], Command6[m], frame));
        Group(this, {Option3[frames[m].builtIn], Option3[frames[m].user]});
        Option3[frames[m].builtIn]->setChecked(true);
        modeRow->addWidget(frame, 1);
    }
    panel->addLayout(modeRow);
    layout->addWidget(fraPanel);

    Label12 = new QLabel(page);
    Label12->setAutoFillBackground(true);
    QPalette bar = Label12->palette();
    bar.setColor(QPalette::Window, QColor(255, 255, 128));
    Label12->setPalette(bar);
    auto *barLayout = new QVBoxLayout(Label12);
    barLayout->setContentsMargins(6, 2, 6, 2);
    Label5_1 = NoteLabel(S(u"※ユーザーパネルには、現在の機種に対応の画像をご使用ください。"
                           u"大きいパネルの場合、はみ出た部分（右・下）が切り取られます。"
                           u"逆に小さいパネルの場合は左上から表示され、余白部分はグレーになります"
                           u"のでご注意ください。"),
                         Label12);
    barLayout->addWidget(Label5_1);
    layout->addWidget(Label12);
    layout->addStretch(1);
}

void frmOption::setupPage3()
{
    QGroupBox *page = fraPage[2];
    const OptionState initial;
    auto *layout = PageLayout(page);

    fraDigitColors = new QGroupBox(
        S(u"デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"), page);
    auto *colours = new QHBoxLayout(fraDigitColors);
    colours->setContentsMargins(12, 6, 12, 8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    const char16_t *labels[3] = {u"背景色：", u"未発光時の文字色：", u"発光時の文字色："};
    const Colorref faces[3] = {initial.DigitBackColor, initial.DigitUnlitColor,
                               initial.DigitLitColor};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(S(labels[i]), fraDigitColors), i, 0, Qt::AlignRight);
        Command8[i] = new ColorButton(faces[i], fraDigitColors);
        Command8[i]->setFixedSize(48, 20);
        grid->addWidget(Command8[i], i, 1);
    }
    colours->addLayout(grid);
    colours->addSpacing(40);
    auto *preview = new QVBoxLayout;
    preview->addStretch(1);
    preview->addWidget(new QLabel(S(u"プレビュー"), fraDigitColors), 0, Qt::AlignHCenter);
    M_Degit1 = new M_Degit(fraDigitColors);
    M_Degit1->setUserSet(false);
    M_Degit1->setValue(QStringLiteral("123"));
    preview->addWidget(M_Degit1, 0, Qt::AlignHCenter);
    preview->addStretch(1);
    colours->addLayout(preview);
    colours->addStretch(1);
    layout->addWidget(fraDigitColors);

    fraInfoDigits = new QGroupBox(S(u"情報用数字の設定"), page);
    auto *info = new QVBoxLayout(fraInfoDigits);
    info->setContentsMargins(12, 6, 12, 8);
    info->setSpacing(5);
    for (int i = 0; i < 5; ++i) {
        Combo4[i] = new QComboBox(fraInfoDigits);
        Combo4[i]->setMinimumWidth(i == 4 ? 60 : 52);
        Combo4[i]->setMaxVisibleItems(20);
    }
    auto row = [&](std::initializer_list<QWidget *> widgets) {
        auto *h = new QHBoxLayout;
        h->setSpacing(4);
        for (QWidget *w : widgets)
            h->addWidget(w);
        h->addStretch(1);
        info->addLayout(h);
        return h;
    };
    auto text = [&](const char16_t *t) { return new QLabel(S(t), fraInfoDigits); };
    Check3[0] = new QCheckBox(S(u"停留所の順番（区間・個数）を、"), fraInfoDigits);
    Check3[4] = new QCheckBox(S(u"0から数える"), fraInfoDigits);
    Check3[1] = new QCheckBox(S(u"整理券番号を、"), fraInfoDigits);
    Check3[2] = new QCheckBox(S(u"系統番号を、"), fraInfoDigits);
    Check3[3] = new QCheckBox(S(u"データの"), fraInfoDigits);
    QHBoxLayout *first = row({Check3[0], Combo4[0], text(u"コマ目に表示する。")});
    first->insertSpacing(3, 18);
    first->insertWidget(4, Check3[4]);
    row({Check3[1], Combo4[1], text(u"コマ目に表示する。")});
    row({Check3[2], Combo4[2], text(u"コマ目に表示する。")});
    row({Check3[3], Combo4[4], text(u"列目の値を、"), Combo4[3], text(u"コマ目に表示する。")});
    info->addSpacing(4);
    Label7 =
        NoteLabel(S(u"デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして"
                    u"設定してください。また、これら情報用数字は運賃の表示よりも優先されます。"),
                  fraInfoDigits);
    info->addWidget(Label7);
    layout->addWidget(fraInfoDigits);
    layout->addStretch(1);
}

void frmOption::setupPage4()
{
    QGroupBox *page = fraPage[3];
    const OptionState initial;
    auto *layout = PageLayout(page);
    layout->addSpacing(4);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(S(u"背景色："), page), 0, 0, Qt::AlignRight);
    grid->addWidget(new QLabel(S(u"文字色："), page), 1, 0, Qt::AlignRight);
    Command9[0] = new ColorButton(initial.StopNameBackColor, page);
    Command9[1] = new ColorButton(initial.StopNameForeColor, page);
    for (int i = 0; i < 2; ++i) {
        Command9[i]->setFixedSize(48, 20);
        grid->addWidget(Command9[i], i, 1, Qt::AlignLeft);
    }
    grid->addWidget(new QLabel(S(u"フォントオプション："), page), 2, 0, Qt::AlignRight);
    Combo3 = new QComboBox(page);
    Combo3->setMinimumWidth(250);
    grid->addWidget(Combo3, 2, 1, Qt::AlignLeft);
    Check4 = new QCheckBox(S(u"太字（表示の不具合はサポート対象外）"), page);
    grid->addWidget(Check4, 3, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
}

void frmOption::setupPage5()
{
    QGroupBox *page = fraPage[4];
    auto *layout = PageLayout(page);
    layout->setSpacing(4);

    // The sub-page buttons stand at the right of the two sound rows, over their sub-frames.
    auto *top = new QGridLayout;
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(4);
    top->addWidget(new QLabel(S(u"系統設定時のサウンド："), page), 0, 0);
    top->addLayout(FileRow(txtSelectSound[0], cmdSelectSound[0], page), 0, 1);
    top->addWidget(new QLabel(S(u"リセット時のサウンド："), page), 1, 0);
    top->addLayout(FileRow(txtSelectSound[1], cmdSelectSound[1], page), 1, 1);
    Option5[1] = new QPushButton(S(u"送り・戻し時のサウンド..."), page);
    Option5[0] = new QPushButton(S(u"放送前のサウンド..."), page);
    for (int i : {1, 0}) {
        Option5[i]->setCheckable(true);
        Option5[i]->setAutoDefault(false);
        Option5[i]->setFixedSize(150, kBoxHeight);
        top->addWidget(Option5[i], i == 1 ? 0 : 1, 2);
    }
    top->setColumnMinimumWidth(2, 150);
    layout->addLayout(top);
    Group(this, {Option5[0], Option5[1]});

    stkSound = new QStackedWidget(page);
    fraStepSound = new QGroupBox(S(u"送り・戻し時のサウンド"), stkSound);
    fraPreSound = new QGroupBox(
        S(u"放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。"),
        stkSound);

    // The two sub-frames share one shape: play mode, an "always" sound, a sound chosen by a
    // value 1..3.
    struct SoundFrame
    {
        QGroupBox *frame;
        std::array<QRadioButton *, 2> *play;
        const char16_t *sync;
        const char16_t *async;
        int always;    // Option2 index of "always"; +1 is "by value"
        int alwaysBox; // txtSelectSound index
        int firstByValue;
        const char16_t *byValue;
    };
    const SoundFrame frames[2] = {
        {fraStepSound, &Option6, u"同期再生(サウンドが完全に再生された後で運賃切り替え)",
         u"非同期再生(サウンドを再生しながら運賃切り替え)", 0, 7, 8,
         u"運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす"
         u"（指定した列のデータの内容が1～3以外の場合はサウンドは鳴りません）"},
        {fraPreSound, &Option7, u"同期再生(サウンドが完全に再生された後で放送開始)",
         u"非同期再生(サウンドを再生しながら放送開始)", 2, 3, 4,
         u"放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす"
         u"（フラグの内容が1～3以外の場合はサウンドは鳴りません）"},
    };
    for (const SoundFrame &f : frames) {
        auto *v = new QVBoxLayout(f.frame);
        v->setContentsMargins(8, 2, 8, 5);
        v->setSpacing(3);
        auto *play = new QGroupBox(S(u"再生方法"), f.frame);
        auto *pv = new QVBoxLayout(play);
        pv->setContentsMargins(8, 0, 8, 2);
        pv->setSpacing(0);
        (*f.play)[0] = new QRadioButton(S(f.sync), play);
        (*f.play)[1] = new QRadioButton(S(f.async), play);
        pv->addWidget((*f.play)[0]);
        pv->addWidget((*f.play)[1]);
        Group(this, {(*f.play)[0], (*f.play)[1]});
        v->addWidget(play);

        auto *always = new QHBoxLayout;
        always->setSpacing(6);
        Option2[f.always] = new QRadioButton(S(u"常に右記のサウンドを鳴らす"), f.frame);
        always->addWidget(Option2[f.always]);
        always->addLayout(
            FileRow(txtSelectSound[f.alwaysBox], cmdSelectSound[f.alwaysBox], f.frame), 1);
        v->addLayout(always);
        Option2[f.always + 1] = new WrapRadioButton(S(f.byValue), f.frame);
        v->addWidget(Option2[f.always + 1]);
        Group(this, {Option2[f.always], Option2[f.always + 1]});
        Option2[f.always]->setChecked(true);

        auto *values = new QHBoxLayout;
        values->setContentsMargins(20, 0, 0, 0);
        values->setSpacing(10);
        auto *lead = new QHBoxLayout;
        lead->setSpacing(3);
        if (f.frame == fraStepSound) {
            Combo1 = new QComboBox(f.frame);
            Combo1->setMinimumWidth(60);
            Combo1->setMaxVisibleItems(20);
            lead->setSpacing(0);
            lead->addWidget(new QLabel(S(u"運賃データの"), f.frame));
            lead->addSpacing(3);
            lead->addWidget(Combo1);
            lead->addSpacing(3);
            lead->addWidget(new QLabel(S(u"列目"), f.frame));
            lead->addWidget(new QLabel(S(u"のデータが、"), f.frame));
        }
        values->addLayout(lead);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(2);
        const char16_t *cases[3] = {u"「1」の場合", u"「2」の場合", u"「3」の場合"};
        for (int k = 0; k < 3; ++k) {
            const int box = f.firstByValue + k;
            grid->addWidget(new QLabel(S(cases[k]), f.frame), k, 0);
            grid->addLayout(FileRow(txtSelectSound[box], cmdSelectSound[box], f.frame), k, 1);
        }
        values->addLayout(grid, 1);
        v->addLayout(values);
        v->addStretch(1);
    }
    Option6[1]->setChecked(true);
    Option7[0]->setChecked(true);
    stkSound->addWidget(fraStepSound);
    stkSound->addWidget(fraPreSound);
    layout->addWidget(stkSound, 1);
    Option5[1]->setChecked(true);

    Label1_7 = NoteLabel(S(u"「放送前のサウンド」再生時は、停名のスクロールが停止することがあります"
                           u"ので、あらかじめご了承ください。"),
                         page);
    layout->addWidget(Label1_7);
}

void frmOption::setupPage6()
{
    QGroupBox *page = fraPage[5];
    auto *layout = PageLayout(page);

    chkUseSeiriPrev = new QCheckBox(S(u"整理券プレビュー機能を使用する"), page);
    layout->addWidget(chkUseSeiriPrev);

    fraPlugin = new QGroupBox(S(u"整理券プラグイン設定"), page);
    auto *plugin = new QVBoxLayout(fraPlugin);
    plugin->setContentsMargins(10, 4, 10, 8);
    plugin->setSpacing(4);
    plugin->addWidget(NoteLabel(
        S(u"整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）："),
        fraPlugin));
    auto *pathRow = FileRow(txtSeiriPlgDir, Command1, fraPlugin);
    Command11 = new QPushButton(S(u"×"), fraPlugin);
    Command11->setAutoDefault(false);
    Command11->setFixedSize(Command1->width(), Command1->height());
    pathRow->addWidget(Command11);
    plugin->addLayout(pathRow);
    auto *lists = new QHBoxLayout;
    lists->setSpacing(10);
    auto *props = new QVBoxLayout;
    props->setSpacing(2);
    props->addWidget(new QLabel(S(u"上記プラグインのプロパティ："), fraPlugin));
    List1 = new QListWidget(fraPlugin);
    props->addWidget(List1);
    auto *notes = new QVBoxLayout;
    notes->setSpacing(2);
    notes->addWidget(new QLabel(S(u"上記プラグインの特記事項："), fraPlugin));
    txtPlginComment = new QPlainTextEdit(fraPlugin);
    txtPlginComment->setReadOnly(true);
    txtPlginComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette grey = txtPlginComment->palette();
    grey.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    txtPlginComment->setPalette(grey);
    notes->addWidget(txtPlginComment);
    lists->addLayout(props, 1);
    lists->addLayout(notes, 1);
    plugin->addLayout(lists, 1);
    layout->addWidget(fraPlugin, 1);

    fraDate = new QGroupBox(
        S(u"日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"), page);
    auto *date = new QVBoxLayout(fraDate);
    date->setContentsMargins(10, 4, 10, 8);
    date->setSpacing(3);
    Option4[0] = new QRadioButton(
        S(u"システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"), fraDate);
    Option4[1] =
        new QRadioButton(S(u"システムの日付を使用（系統設定した時点の日付を保持）"), fraDate);
    Option4[2] = new QRadioButton(S(u"右記の日付に固定"), fraDate);
    Group(this, {Option4[0], Option4[1], Option4[2]});
    Option4[0]->setChecked(true);
    date->addWidget(Option4[0]);
    date->addWidget(Option4[1]);
    Label14 = NoteLabel(S(u"系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定"
                          u"するまで整理券の日付変更を行いません。"),
                        fraDate);
    Label14->setContentsMargins(20, 0, 0, 2);
    date->addWidget(Label14);
    auto *fixed = new QHBoxLayout;
    fixed->setSpacing(8);
    fixed->addWidget(Option4[2]);
    Label10 = new NotifyLabel(fraDate);
    Label10->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label10->setAlignment(Qt::AlignCenter);
    Label10->setFixedWidth(96);
    fixed->addWidget(Label10);
    Command7 = new QPushButton(S(u"日付選択..."), fraDate);
    Command7->setAutoDefault(false);
    fixed->addWidget(Command7);
    fixed->addStretch(1);
    date->addLayout(fixed);
    layout->addWidget(fraDate);
    for (QGroupBox *frame : {fraPlugin, fraDate}) {
        QSizePolicy keep = frame->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        frame->setSizePolicy(keep);
    }
}

void frmOption::setupWiring()
{
    connect(m_pageGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_pages->setCurrentIndex(id);
    });
    connect(Option5[1], &QPushButton::toggled, this,
            [this](bool on) { stkSound->setCurrentWidget(on ? fraStepSound : fraPreSound); });

    // Every control lands in the option state and the enabling rules, however it changed.
    WireControls wire{*this, [this] { onControlChanged(); }};
    VisitOptionFields(wire);

    // Buttons.
    for (int i = 0; i < 2; ++i) {
        connect(Command3[i], &QPushButton::clicked, this, [this, i] { chooseFolder(i); });
        connect(Command10[i], &QPushButton::clicked, this, [this, i] { openFolder(i); });
    }
    for (int i = 0; i < 3; ++i)
        connect(Command6[i], &QPushButton::clicked, this, [this, i] { choosePanelFile(i); });
    for (ColorButton *b : Command5)
        connect(b, &QPushButton::clicked, this, [this, b] { GetBtnColor(b); });
    for (ColorButton *b : Command9)
        connect(b, &QPushButton::clicked, this, [this, b] { GetBtnColor(b); });
    for (ColorButton *b : Command8)
        connect(b, &QPushButton::clicked, this, [this, b] {
            GetBtnColor(b);
            ApplyPreviewColors();
        });
    for (int i = 0; i < int(cmdSelectSound.size()); ++i)
        if (cmdSelectSound[i])
            connect(cmdSelectSound[i], &QPushButton::clicked, this,
                    [this, i] { chooseSoundFile(i); });
    connect(Command1, &QPushButton::clicked, this, &frmOption::onChoosePlugin);
    connect(Command11, &QPushButton::clicked, this, &frmOption::onClearPlugin);
    connect(Command7, &QPushButton::clicked, this, &frmOption::chooseFixedDate);
    connect(cmdGtfsImport, &QPushButton::clicked, this, &frmOption::gtfsImportRequested);
    connect(Command4, &QPushButton::clicked, this, [this] {
        SetProp();
        accept();
    });
}

// The load handler: lists filled with their first entries selected. Today's fixed date is
// the state's from the dialog's making on.
void frmOption::Form_Load()
{
    M_Degit1->setDegitSize(0);
    for (int i = 0; i < 4; ++i) {
        for (int n = 1; n <= 72; ++n)
            Combo4[i]->addItem(QString::number(n));
        Combo4[i]->setCurrentIndex(0);
    }
    for (QComboBox *list : {Combo1, Combo4[4]}) {
        for (int n = 1; n <= 150; ++n)
            list->addItem(QString::number(n));
        list->setCurrentIndex(0);
    }
    AddComboItem();
    for (const char16_t *mode : kFontModes)
        Combo3->addItem(S(mode));
    Combo3->setCurrentIndex(-1);
}

QString frmOption::TicketNumberStyleCaption(int index)
{
    if (index < 0 || index >= 12)
        return {};
    QString caption = S(kStyles[index].text) + u' ' + QString::number(kStyles[index].highest);
    if (index == 0)
        caption += QStringLiteral(" （既定の表示）");
    return caption;
}

void frmOption::AddComboItem()
{
    // Without the pages there is no list; building them fills it.
    if (!pagesBuilt())
        return;
    Combo2->clear();
    for (int i = 0; i < 12; ++i)
        Combo2->addItem(TicketNumberStyleCaption(i));
    Combo2->setCurrentIndex(0);
}

void frmOption::onControlChanged()
{
    if (m_writing)
        return;
    readControls();
    applyRules();
}

void frmOption::writeControls()
{
    const OptionState o = m_options;
    m_writing = true;
    ToControls v{o, *this};
    VisitOptionFields(v);
    m_writing = false;

    // What the controls hold is the state from here on (a box keeps at most its maximum
    // length, a list only positions it has).
    readControls();
    applyRules();
}

void frmOption::readControls()
{
    FromControls v{*this, m_options};
    VisitOptionFields(v);
}

void frmOption::applyRules()
{
    fraTicketNumbers->setEnabled(Check1->isChecked());

    const bool individual = Option3[1]->isChecked();
    for (QGroupBox *frame : fraPanelMode) {
        frame->setVisible(individual);
        frame->setEnabled(individual);
    }

    Combo4[0]->setEnabled(Check3[0]->isChecked());
    Check3[4]->setEnabled(Check3[0]->isChecked());
    Combo4[1]->setEnabled(Check3[1]->isChecked());
    Combo4[2]->setEnabled(Check3[2]->isChecked());
    Combo4[3]->setEnabled(Check3[3]->isChecked());
    Combo4[4]->setEnabled(Check3[3]->isChecked());

    const bool preview = chkUseSeiriPrev->isChecked();
    for (QGroupBox *frame : {fraPlugin, fraDate}) {
        frame->setVisible(preview);
        frame->setEnabled(preview);
    }
}

int frmOption::currentPage() const
{
    return m_pages ? m_pages->currentIndex() : 0;
}

void frmOption::showPage(int index)
{
    Option1[index]->setChecked(true);
}

void frmOption::setAutoTicketNumbers(bool on)
{
    OptionState o = m_options;
    o.AutoTicketNumbers = on;
    setOptions(o);
}

void frmOption::setTicketNumberColors(const std::array<Colorref, 3> &colors)
{
    OptionState o = m_options;
    o.TicketNumberColors = colors;
    setOptions(o);
}

void frmOption::setCustomColors(const reslib::CustomColorTable &colors)
{
    m_options.CustomColors = colors;
}

void frmOption::SetProp()
{
    if (!m_panel)
        return;
    const OptionState &o = m_options;
    for (int n = 1; n <= 72; ++n)
        m_panel->lblSeiriNum[n]->setVisible(o.AutoTicketNumbers);
    m_panel->SeirikenNumSet(o.TicketNumberStyle, o.PadSingleDigit ? 1 : 0);

    const int mode = m_backlightHost ? m_backlightHost->SelectedBacklightMode() : -1;
    const Colorref labelColor = (mode >= 0 && mode <= 2) ? o.TicketNumberColors[mode] : 0;
    m_panel->setTicketNumberColor(ToQColor(labelColor));

    const auto paint = [&o](M_Degit *cell) {
        cell->setBackColor(o.DigitBackColor);
        cell->setBaseForeColor(o.DigitUnlitColor);
        cell->setDegitForeColor(o.DigitLitColor);
    };
    for (int n = 1; n <= 72; ++n)
        paint(m_panel->Degit[n]);
    for (M_Degit *clock : m_panel->TimeDegit)
        paint(clock);

    ChimeiCtl_A *name = m_panel->ChimeiCtl;
    name->setBackColor(o.StopNameBackColor);
    name->setForeColor(o.StopNameForeColor);
    name->setFontMode(o.StopNameFontMode);
    name->setFontBold(o.StopNameBold);

    // The switch takes OFF, then ON1, and ON2 for anything else.
    if (m_backlightHost)
        m_backlightHost->Option4_Click(mode == 0 ? 0 : mode == 1 ? 1 : 2);
}

QString frmOption::GetPathString()
{
    return codec::fromCp932(
        reslib::Kz3FolderDlg(this, codec::toCp932(QStringLiteral("フォルダーを選択してください"))));
}

void frmOption::GetBtnColor(ColorButton *button)
{
    Colorref color = button->BackColor();
    if (reslib::Kz3ChooseColor(this, &color, &m_options.CustomColors) != 0)
        button->setBackColor(color);
}

void frmOption::ApplyPreviewColors()
{
    if (!pagesBuilt())
        return;
    M_Degit1->setBackColor(Command8[0]->BackColor());
    M_Degit1->setBaseForeColor(Command8[1]->BackColor());
    M_Degit1->setDegitForeColor(Command8[2]->BackColor());
}

void frmOption::chooseFolder(int index)
{
    const QString folder = GetPathString();
    if (!folder.isEmpty())
        Text2[index]->setText(folder);
}

void frmOption::openFolder(int index)
{
    // Handed to the desktop as a file URL, never through a command line; a failure is not
    // reported, as the folder may simply not exist yet.
    const QString folder = Text2[index]->text();
    if (folder.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}

void frmOption::choosePanelFile(int index)
{
    static const QByteArray filter =
        FilterList({u"ビットマップ(*.bmp)", u"*.bmp", u"GIF画像(*.gif)", u"*.gif",
                    u"JPEG画像(*.jpg)", u"*.jpg"});
    const QByteArray path =
        reslib::Kz3FileDlg(this, 0, filter, QByteArray(), codec::toCp932(u"パネル画像の選択"));
    if (!path.isEmpty())
        txtSelectPanel[index]->setText(codec::fromCp932(path));
}

void frmOption::chooseSoundFile(int index)
{
    static const QByteArray filter =
        FilterList({u"Waveサウンド(*.wav)", u"*.wav", u"MP3サウンド(*.mp3)", u"*.mp3",
                    u"MIDIシーケンス(*.mid)", u"*.mid"});
    const QByteArray path =
        reslib::Kz3FileDlg(this, 0, filter, QByteArray(), codec::toCp932(u"サウンドの選択"));
    if (!path.isEmpty())
        txtSelectSound[index]->setText(codec::fromCp932(path));
}

void frmOption::chooseFixedDate()
{
    reslib::SystemTime date;
    if (reslib::Call_dlg111(this, &date) == 0)
        return;
    Label10->setText(QStringLiteral("%1/%2/%3")
                         .arg(date.wYear)
                         .arg(date.wMonth, 2, 10, QLatin1Char('0'))
                         .arg(date.wDay, 2, 10, QLatin1Char('0')));
}

void frmOption::reject() {}

void frmOption::showEvent(QShowEvent *event)
{
    // Kept off the task bar: a dialog window that belongs to the window it was opened from.
    if (!parentWidget() && windowHandle() && !windowHandle()->transientParent()) {
        QWidget *opener = QApplication::activeWindow();
        if (opener && opener != this && opener->windowHandle())
            windowHandle()->setTransientParent(opener->windowHandle());
    }
    QDialog::showEvent(event);
}

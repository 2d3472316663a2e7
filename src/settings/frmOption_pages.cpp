// The six pages of the options dialog, one builder each. Each makes its page's controls
// inside the page frame, with the defaults of a fresh option state; the dialog then puts the
// state onto them.
#include "frmOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include "OptionPageKit.h"
#include "OptionWidgets.h"
#include "panel/DotFont.h"
#include "panel/M_Degit.h"

using namespace settings::optionpagekit;

// Builds page 1 as two like blocks, one per data folder: index 0 is the fare data (*.hy3), index 1
// the announcement data. The same index serves Text2, Command3 and Command10, so the two label
// arrays must keep that order. fraPage[0] must exist before the call; nothing is connected to a
// signal here.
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
        // In a QDialog a push button is auto-default unless told otherwise, and Enter in a path
        // box could then press it and open a file manager.
        Command10[i]->setAutoDefault(false);
        auto *row = new QHBoxLayout;
        // One import button serves both folders, so it is made in the first pass alone and stands
        // at the left of that row.
        if (i == 0) {
            cmdGtfsImport = new QPushButton(QStringLiteral("GTFS-JP から取り込む..."), page);
            cmdGtfsImport->setAutoDefault(false);
            row->addWidget(cmdGtfsImport);
        }
        // The stretch comes before Command10, which keeps the button at the right edge in both
        // rows, with or without the import button on the left.
        row->addStretch(1);
        row->addWidget(Command10[i]);
        layout->addLayout(row);
    }
    // Takes up the spare height, so the rows stay together at the top of the page.
    layout->addStretch(1);
}

// Builds page 2: the ticket-number frame, the panel pictures and the way into the display style's
// dialog. Combo2 leaves here without entries; until it is filled, selecting an index on it has no
// effect.
void frmOption::setupPage2()
{
    QGroupBox *page = fraPage[1];
    // Read for the three label colours alone. The radio button defaults further down are written
    // out by hand, so a changed default in OptionState does not reach them.
    const settings::OptionState initial;
    auto *layout = PageLayout(page);

    // A child of the page and not of fraTicketNumbers: disabling a frame disables its children
    // too, and inside it the box could not be checked again once it was cleared.
    Check1 = new QCheckBox(QStringLiteral("整理券番号自動表示機能を使用"), page);
    layout->addWidget(Check1);

    // All the controls it governs are made as its children, so enabling or disabling this one
    // frame carries over to them.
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
    // The index is the backlight mode, 0 OFF, 1 ON1, 2 ON2, in the captions, in Command5 and in
    // TicketNumberColors alike.
    for (int i = 0; i < 3; ++i) {
        colours->addSpacing(i == 0 ? 12 : 8);
        colours->addWidget(new QLabel(S(modes[i]), fraTicketNumbers));
        Command5[i] = new settings::ColorButton(initial.TicketNumberColors[i], fraTicketNumbers);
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
    // The eight Option3 buttons form four separate choices: this pair and one pair in each mode
    // frame below. Each pair is grouped by itself, because a choice in one must not clear another.
    Group(this, {Option3[0], Option3[1]});
    Option3[0]->setChecked(true);

    // Per mode: the frame caption and the indexes of its built-in and user options.
    struct ModeFrame
    {
        const char16_t *caption;
        // Indexes into Option3.
        int builtIn, user;
    };
    // The indexes follow no formula, hence the table: the built-in option is one above the user
    // option for OFF (7, 6) and ON1 (3, 2) but one below it for ON2 (4, 5). Together with 0 and 1
    // they use each index from 0 to 7 once; a repeated number would overwrite a button and leave
    // another slot null.
    constexpr ModeFrame frames[3] = {
        {u"バックライトOFF時の画像：", 7, 6},
        {u"ON1の画像：", 3, 2},
        {u"ON2の画像：", 4, 5},
    };
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(4);
    // m is the mode in the order OFF, ON1, ON2, and also the index of fraPanelMode, txtSelectPanel
    // and Command6. For m = 2 the built-in button is Option3[4], the user button Option3[5] and
    // the file box txtSelectPanel[2].
    for (int m = 0; m < 3; ++m) {
        auto *frame = new QGroupBox(S(frames[m].caption), fraPanel);
        fraPanelMode[m] = frame;
        // These frames are hidden while panels are assigned automatically. Retaining the size
        // keeps their place free, so the rest of the page does not jump. sizePolicy() returns a
        // copy, which has to be set again to take effect.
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
        // The file row is made inside the mode frame, so it is hidden and shown together with the
        // two buttons.
        v->addLayout(FileRow(txtSelectPanel[m], Command6[m], frame));
        Group(this, {Option3[frames[m].builtIn], Option3[frames[m].user]});
        Option3[frames[m].builtIn]->setChecked(true);
        modeRow->addWidget(frame, 1);
    }
    panel->addLayout(modeRow);
    layout->addWidget(fraPanel);

    Label12 = new QLabel(page);
    // Without this the label would not paint the Window colour set below. Label12 has no text of
    // its own; it is the coloured ground on which Label5_1 lies.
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
    // The display style and the LCD's settings live in a file of their own; their dialog opens
    // from here.
    auto *displayStyleRow = new QHBoxLayout;
    displayStyleRow->addStretch(1);
    cmdDisplayStyle = new QPushButton(QStringLiteral("表示方式（LED・LCD）の設定..."), page);
    cmdDisplayStyle->setAutoDefault(false);
    displayStyleRow->addWidget(cmdDisplayStyle);
    layout->addLayout(displayStyleRow);
    layout->addStretch(1);
}

// Builds page 3: the digit colours beside a preview cell, then one row for each kind of
// information digit. The combo boxes are made empty here.
void frmOption::setupPage3()
{
    QGroupBox *page = fraPage[2];
    const settings::OptionState initial;
    auto *layout = PageLayout(page);

    fraDigitColors = new QGroupBox(
        S(u"デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"), page);
    auto *colours = new QHBoxLayout(fraDigitColors);
    colours->setContentsMargins(12, 6, 12, 8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    const char16_t *labels[3] = {u"背景色：", u"未発光時の文字色：", u"発光時の文字色："};
    // In the order of Command8 and of the labels: back, unlit, lit. The three must stay in step,
    // since the loop joins them by index.
    const Colorref faces[3] = {initial.DigitBackColor, initial.DigitUnlitColor,
                               initial.DigitLitColor};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(S(labels[i]), fraDigitColors), i, 0, Qt::AlignRight);
        Command8[i] = new settings::ColorButton(faces[i], fraDigitColors);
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
    // Gives the preview some digits to show. Its colours are not set here, so it matches the
    // buttons beside it only after ApplyPreviewColors().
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
    // The combo boxes are made before the rows because the rows do not take them in index order:
    // the last one needs Combo4[4] ahead of Combo4[3].
    for (int i = 0; i < 5; ++i) {
        Combo4[i] = new QComboBox(fraInfoDigits);
        Combo4[i]->setMinimumWidth(i == 4 ? 60 : 52);
        Combo4[i]->setMaxVisibleItems(20);
    }
    // Lays the widgets out from left to right, closes the row with a stretch and adds it to the
    // frame's layout, which then owns it. The row is returned so that more can be inserted;
    // whatever is inserted must go before the stretch.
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
    // The row holds three widgets at 0 to 2 and its stretch at 3. The gap goes in at 3 and pushes
    // the stretch to 4; Check3[4] then goes in at 4 and pushes it to 5. Appended instead, the box
    // would land behind the stretch, at the far right.
    first->insertSpacing(3, 18);
    first->insertWidget(4, Check3[4]);
    row({Check3[1], Combo4[1], text(u"コマ目に表示する。")});
    row({Check3[2], Combo4[2], text(u"コマ目に表示する。")});
    // Follows the Japanese sentence: first the data column to read (Combo4[4]), then the cell that
    // shows its value (Combo4[3]). One check box, Check3[3], belongs to both.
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

// Builds page 4 as one grid, captions in column 0 and controls in column 1. Combo3 gets no entries
// here.
void frmOption::setupPage4()
{
    QGroupBox *page = fraPage[3];
    const settings::OptionState initial;
    auto *layout = PageLayout(page);
    layout->addSpacing(4);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(S(u"背景色："), page), 0, 0, Qt::AlignRight);
    grid->addWidget(new QLabel(S(u"文字色："), page), 1, 0, Qt::AlignRight);
    Command9[0] = new settings::ColorButton(initial.StopNameBackColor, page);
    Command9[1] = new settings::ColorButton(initial.StopNameForeColor, page);
    // i is also the grid row, so Command9[0] stands beside the background caption and Command9[1]
    // beside the text caption.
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
    chkBitmapFace =
        new QCheckBox(S(u"16ドットのビットマップ書体で表示する（ない文字は上の書体）"), page);
    // The choice is kept either way: installed later, the faces are used.
    if (!panel::dotfont::StopNameFaces::Installed().fullWidthLoaded()) {
        // Only the caption and the tooltip change; the box stays enabled. The test runs while the
        // page is built, and nothing in this builder takes the note off again.
        chkBitmapFace->setText(chkBitmapFace->text() + S(u"　※書体が見つかりません"));
        chkBitmapFace->setToolTip(
            S(u"16ドットの書体（Debian の xfonts-shinonome）が見つかりません。"
              u"入っていない間は上の書体で表示します。"));
    }
    grid->addWidget(chkBitmapFace, 4, 1);
    // Column 2 is empty and takes the spare width, which keeps captions and controls close
    // together at the left.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
}

// Builds page 5: two sounds with a row of their own, then two sub-frames in a stack, chosen by the
// Option5 buttons. The sound boxes get indexes 0 and 1 from the rows, 7 to 10 from the step frame
// and 3 to 6 from the pre-announcement frame; code that walks the arrays must pass over the null
// at 2.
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
    // The index runs against the rows: Option5[1], the step sounds, goes to row 0 and Option5[0],
    // the pre-announcement sounds, to row 1.
    for (int i : {1, 0}) {
        Option5[i]->setCheckable(true);
        Option5[i]->setAutoDefault(false);
        Option5[i]->setFixedSize(150, kBoxHeight);
        top->addWidget(Option5[i], i == 1 ? 0 : 1, 2);
    }
    top->setColumnMinimumWidth(2, 150);
    layout->addLayout(top);
    // Checkable push buttons do not exclude each other by themselves, as radio buttons under one
    // parent do, so this pair depends on the group.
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
        // Points at the dialog's own array, Option6 or Option7, so the buttons made in the loop
        // are stored in the members and not in a copy.
        std::array<QRadioButton *, 2> *play;
        const char16_t *sync;
        const char16_t *async;
        int always;    // Option2 index of "always"; +1 is "by value"
        int alwaysBox; // txtSelectSound index
        // First of three boxes in a row, for the values 1, 2 and 3: value v belongs to box
        // firstByValue + v - 1.
        int firstByValue;
        const char16_t *byValue;
    };
    // The frame pointers are copied into the table, so both frames have to be made before it.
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
        // The play mode has a group box of its own as parent. Directly in f.frame its two buttons
        // would share a parent with the Option2 pair, and Qt makes ungrouped radio buttons of one
        // parent exclude each other.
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
        // Gives Option2[1] for the step frame and Option2[3] for the pre-announcement frame. The
        // caption is a long sentence, and a plain QRadioButton does not wrap its text.
        Option2[f.always + 1] = new settings::WrapRadioButton(S(f.byValue), f.frame);
        v->addWidget(Option2[f.always + 1]);
        Group(this, {Option2[f.always], Option2[f.always + 1]});
        Option2[f.always]->setChecked(true);

        auto *values = new QHBoxLayout;
        values->setContentsMargins(20, 0, 0, 0);
        values->setSpacing(10);
        auto *lead = new QHBoxLayout;
        lead->setSpacing(3);
        // Only the step sounds are chosen by a fare data column, so Combo1 is made in this one
        // pass. The pre-announcement sounds go by a flag in the announcement data, and their lead
        // layout stays empty.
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
            // For the pre-announcement frame, k = 2 gives box 4 + 2 = 6, beside the caption for
            // the value 3; for the step frame it gives box 10.
            const int box = f.firstByValue + k;
            grid->addWidget(new QLabel(S(cases[k]), f.frame), k, 0);
            grid->addLayout(FileRow(txtSelectSound[box], cmdSelectSound[box], f.frame), k, 1);
        }
        values->addLayout(grid, 1);
        v->addLayout(values);
        v->addStretch(1);
    }
    // Set after the loop because the two defaults differ: step sounds start asynchronous (1),
    // pre-announcement sounds synchronous (0).
    Option6[1]->setChecked(true);
    Option7[0]->setChecked(true);
    // The order of adding gives the stack index: 0 for the step sounds, 1 for the pre-announcement
    // sounds. That is the reverse of the Option5 indexes, so an Option5 index must not be used as
    // a stack index.
    stkSound->addWidget(fraStepSound);
    stkSound->addWidget(fraPreSound);
    layout->addWidget(stkSound, 1);
    // Agrees with the stack, which shows the first widget added to it, the step frame.
    Option5[1]->setChecked(true);

    Label1_7 = NoteLabel(S(u"「放送前のサウンド」再生時は、停名のスクロールが停止することがあります"
                           u"ので、あらかじめご了承ください。"),
                         page);
    layout->addWidget(Label1_7);
}

// Builds page 6: the preview switch, the plug-in with its description, and the date to print.
// List1 and txtPlginComment stay empty here, and Label10 has no date yet.
void frmOption::setupPage6()
{
    QGroupBox *page = fraPage[5];
    auto *layout = PageLayout(page);

    // A child of the page, outside both frames below, so it stays within reach when they are
    // hidden.
    chkUseSeiriPrev = new QCheckBox(S(u"整理券プレビュー機能を使用する"), page);
    layout->addWidget(chkUseSeiriPrev);

    fraPlugin = new QGroupBox(S(u"整理券プラグイン設定"), page);
    auto *plugin = new QVBoxLayout(fraPlugin);
    plugin->setContentsMargins(10, 4, 10, 8);
    plugin->setSpacing(4);
    plugin->addWidget(NoteLabel(
        S(u"整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）："),
        fraPlugin));
    // Has to come before Command11, which takes its size from the Command1 made here.
    auto *pathRow = FileRow(txtSeiriPlgDir, Command1, fraPlugin);
    Command11 = new QPushButton(S(u"×"), fraPlugin);
    Command11->setAutoDefault(false);
    // The page has not been laid out yet, so width() and height() give what was set on Command1
    // beforehand. Command1 must therefore have its size by the time FileRow returns; otherwise the
    // cross would copy Qt's preliminary widget size.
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
    // Read-only rather than disabled: a long remark can still be scrolled, selected and copied.
    txtPlginComment->setReadOnly(true);
    txtPlginComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette grey = txtPlginComment->palette();
    // Base is the colour behind the text in an edit field; the grey shows that nothing can be
    // typed here.
    grey.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    txtPlginComment->setPalette(grey);
    notes->addWidget(txtPlginComment);
    lists->addLayout(props, 1);
    lists->addLayout(notes, 1);
    plugin->addLayout(lists, 1);
    // The one item of the page with a stretch factor, so the plug-in frame takes the spare height
    // and no closing stretch is needed.
    layout->addWidget(fraPlugin, 1);

    fraDate = new QGroupBox(
        S(u"日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"), page);
    auto *date = new QVBoxLayout(fraDate);
    date->setContentsMargins(10, 4, 10, 8);
    date->setSpacing(3);
    // By the captions, 0 takes the system date at each printing, 1 keeps the date on which the
    // route was set, and 2 uses the fixed date. With a route set at 23:50 and a ticket printed at
    // 00:10, option 0 gives the new day and option 1 the old one.
    Option4[0] = new QRadioButton(
        S(u"システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"), fraDate);
    Option4[1] =
        new QRadioButton(S(u"システムの日付を使用（系統設定した時点の日付を保持）"), fraDate);
    Option4[2] = new QRadioButton(S(u"右記の日付に固定"), fraDate);
    Group(this, {Option4[0], Option4[1], Option4[2]});
    Option4[0]->setChecked(true);
    date->addWidget(Option4[0]);
    date->addWidget(Option4[1]);
    // Explains Option4[1] and is therefore added right after it; the left margin of 20 sets it in
    // beneath that button.
    Label14 = NoteLabel(S(u"系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定"
                          u"するまで整理券の日付変更を行いません。"),
                        fraDate);
    Label14->setContentsMargins(20, 0, 0, 2);
    date->addWidget(Label14);
    auto *fixed = new QHBoxLayout;
    fixed->setSpacing(8);
    fixed->addWidget(Option4[2]);
    Label10 = new settings::NotifyLabel(fraDate);
    Label10->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label10->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the button beside it in place whatever date is shown.
    Label10->setFixedWidth(96);
    fixed->addWidget(Label10);
    Command7 = new QPushButton(S(u"日付選択..."), fraDate);
    Command7->setAutoDefault(false);
    fixed->addWidget(Command7);
    fixed->addStretch(1);
    date->addLayout(fixed);
    layout->addWidget(fraDate);
    // Either frame keeps its place in the layout while it is hidden, so the rest of the page does
    // not move.
    for (QGroupBox *frame : {fraPlugin, fraDate}) {
        QSizePolicy keep = frame->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        frame->setSizePolicy(keep);
    }
}

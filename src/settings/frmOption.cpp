/*
 * Runs the options dialog, keeping six pages of controls in step with the option state in a store.
 * VisitOptionFields() pairs fields with controls, and three visitors use it to write the controls,
 * read them and connect their signals. A user's edit goes through onControlChanged() and
 * readControls() into the store; a change made elsewhere comes back through the store's changed()
 * signal, setOptions() and writeControls(). m_writing shuts the first path while the second runs.
 * The pages are built on the first show, and until then options pass straight to the store.
 */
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
#include "OptionPageKit.h"
#include "OptionWidgets.h"
#include "codec/Cp932.h"
#include "panel/Fonts.h"
#include "panel/M_Degit.h"
#include "panel/TicketNumbering.h"
#include "panel/Twips.h"

using namespace settings::optionpagekit;

namespace {

// These sizes go through panel::px() before use, whereas kMargin is already in pixels.
constexpr int kClientWidth = 9570;
constexpr int kClientHeight = 5610;
constexpr int kPageButtonWidth = 1250;
constexpr int kPageButtonHeight = 833;
constexpr int kPageWidth = 8000;
constexpr int kPageHeight = 5000;
constexpr int kMargin = 8; // pixels around the page buttons and frames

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

constexpr const char16_t *kFontModes[5] = {
    u"ゴシック体",
    u"明朝体",
    u"漢字はゴシック、それ以外は明朝",
    u"漢字は明朝、それ以外はゴシック",
    u"英数字はゴシック、それ以外は明朝",
};

// Description and pattern pairs, each ended by a NUL, the list by one more.
QByteArray FilterList(std::initializer_list<const char16_t *> items)
{
    // The items "A" and "*.a" give A, NUL, *.a, NUL, NUL. The NULs are appended one by one because
    // they are part of the data.
    QByteArray list;
    for (const char16_t *item : items) {
        list += codec::toCp932(S(item));
        list += '\0';
    }
    list += '\0';
    return list;
}

// The option fields onto the dialog's controls.
struct ToControls
{
    const settings::OptionState &o;
    frmOption &d;

    static void select(QComboBox *box, int index)
    {
        // A position the list does not have, such as 12 in a list of 12 entries, becomes -1 and
        // leaves nothing selected.
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    }
    void text(auto state, auto control, auto) { control(d)->setText(state(o)); }
    void label(auto state, auto control, auto) { control(d)->setText(state(o)); }
    void check(auto state, auto control, auto) { control(d)->setChecked(state(o)); }
    void color(auto state, auto control, auto) { control(d)->setBackColor(state(o)); }
    void list(auto state, auto control, auto, int) { select(control(d), state(o)); }
    // Cells and columns count from 1; 0 is a list without selection.
    void cell(auto state, auto control, auto, int) { select(control(d), state(o) - 1); }
    // firstMeans is the state value that the first button stands for. With firstMeans false, a
    // false state checks the first button and a true one the second.
    void choice(auto state, auto first, auto, bool firstMeans, auto second, auto)
    {
        (state(o) == firstMeans ? first(d) : second(d))->setChecked(true);
    }
    // A number the buttons do not have selects the first.
    void mode(auto state, auto control, auto, int index, int count)
    {
        // With three buttons, a state of 7 or -1 matches none of them, so the button at index 0 is
        // checked in its place.
        const int v = state(o);
        if (v == index || (index == 0 && (v < 0 || v >= count)))
            control(d)->setChecked(true);
    }
};

// The dialog's controls into the option fields.
struct FromControls
{
    const frmOption &d;
    settings::OptionState &o;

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
        // The reverse of ToControls::cell(): position 0 is stored as 1, and a list without
        // selection (-1) as 0.
        state(o) = qint16(control(d)->currentIndex() + 1);
    }
    void choice(auto state, auto first, auto, bool firstMeans, auto second, auto)
    {
        // Asks the button that stands for true, so the field becomes false when neither button is
        // checked.
        state(o) = firstMeans ? first(d)->isChecked() : second(d)->isChecked();
    }
    // The first button's number unless a later one is selected.
    void mode(auto state, auto control, auto, int index, int)
    {
        // Index 0 is stored unconditionally and a later checked button overwrites it, so the
        // buttons have to be visited with index 0 first.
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
        QObject::connect(control(d), &settings::NotifyLabel::textChanged, &d, changed);
    }
    void check(auto, auto control, auto)
    {
        QObject::connect(control(d), &QCheckBox::toggled, &d, changed);
    }
    void color(auto, auto control, auto)
    {
        QObject::connect(control(d), &settings::ColorButton::BackColorChanged, &d, changed);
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
        // Both buttons are connected, so one switch can run the handler twice; the second run
        // reads an equal state and the store then emits nothing.
        QObject::connect(first(d), &QRadioButton::toggled, &d, changed);
        QObject::connect(second(d), &QRadioButton::toggled, &d, changed);
    }
    void mode(auto, auto control, auto, int, int)
    {
        QObject::connect(control(d), &QRadioButton::toggled, &d, changed);
    }
};

} // namespace

// Without a store from the caller the dialog makes and owns one. m_store takes its pointer from
// m_ownStore, so m_ownStore has to be declared first.
frmOption::frmOption(settings::OptionsStore *store, QWidget *parent)
    : QDialog(parent)
    , m_ownStore(store ? nullptr : std::make_unique<settings::OptionsStore>())
    , m_store(store ? store : m_ownStore.get())
{
    setWindowTitle(QStringLiteral("オプション"));
    // CustomizeWindowHint drops the default title bar buttons, and only the title itself is asked
    // for again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont uiFont(panel::SystemFace(QStringLiteral("ＭＳ Ｐゴシック")));
    uiFont.setPointSize(9);
    setFont(uiFont);
    setFixedSize(panel::px(kClientWidth), panel::px(kClientHeight));
    // The load handler's date for the fixed-date box.
    m_options = m_store->options();
    m_options.TicketFixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    // Stored before the connections below exist, so the dialog does not react to its own date.
    m_store->set(m_options);
    // Set by another client (the settings file): the controls and the preview cell follow, and
    // a plug-in named anew is loaded into page 6 (one refused is said once).
    connect(m_store, &settings::OptionsStore::changed, this, [this] {
        // The dialog's own edits update m_options before they reach the store, so they compare
        // equal here and are not written back onto the controls.
        if (m_store->options() == m_options)
            return;
        setOptions(m_store->options());
        ApplyPreviewColors();
        const QString plugin = m_options.TicketPluginFile;
        // A plug-in equal to m_pluginTried is skipped, so unrelated option changes do not load it
        // again. SetPlgin() comes last in the condition because it does the loading.
        if (!plugin.isEmpty() && plugin != m_pluginTried && SetPlgin(plugin) == 0)
            ReportPluginRefused(plugin);
    });
    // Options applied while the dialog is open are taken, whoever applied them (its OK, an
    // importer's "set this route now"): the dialog is done with them.
    connect(m_store, &settings::OptionsStore::applied, this, [this] {
        // A hidden dialog has nothing to close, so options applied while it is not shown leave it
        // alone.
        if (isVisible())
            accept();
    });
}

void frmOption::ensurePages()
{
    if (pagesBuilt())
        return;
    panel::InstallPanelFonts();
    // The state stays as it is while the controls are made; then it goes onto them.
    m_writing = true;
    setupPages();
    setupWiring();
    // Fills the lists before writeControls() runs, since ToControls::select() would find no
    // position in an empty list and clear the selection. The signals sent while filling are
    // ignored because m_writing is set.
    Form_Load();
    m_writing = false;
    writeControls();
    fillPluginPage();
    ApplyPreviewColors();
}

void frmOption::setVisible(bool visible)
{
    // Only showing needs the pages; hiding a dialog that was never shown does not build them.
    if (visible)
        ensurePages();
    QDialog::setVisible(visible);
}

void frmOption::setOptions(const settings::OptionState &options)
{
    m_options = options;
    // With pages, the options go through the controls, which may narrow them before readControls()
    // stores the result. Without pages there is nothing to narrow them, so they are stored as
    // given.
    if (pagesBuilt())
        writeControls();
    else
        m_store->set(m_options);
}

frmOption::~frmOption() = default;

void frmOption::setupPages()
{
    m_pages = new QStackedWidget(this);
    m_pages->setGeometry(kMargin + panel::px(kPageButtonWidth) + kMargin, kMargin,
                         panel::px(kPageWidth), panel::px(kPageHeight));
    m_pageGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        Option1[i] = new settings::PageButton(S(kPages[i].button), this);
        // Each height is the difference between two converted edges, so one button ends exactly
        // where the next begins and rounding does not add up down the column.
        const int top = kMargin + panel::px(i * kPageButtonHeight);
        const int bottom = kMargin + panel::px((i + 1) * kPageButtonHeight);
        Option1[i]->setGeometry(kMargin, top, panel::px(kPageButtonWidth), bottom - top);
        // The id equals the page's index in the stack; setupWiring() passes it straight to
        // setCurrentIndex().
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
    // The group's signal is not connected yet, but the stack already shows the first page added to
    // it.
    Option1[0]->setChecked(true);

    // Has to follow the page set-up, as it reaches only the combo boxes that exist by now.
    for (QComboBox *list : findChildren<QComboBox *>())
        list->setFixedHeight(kBoxHeight);

    Command4 = new QPushButton(QStringLiteral("OK"), this);
    Command4->setDefault(true);
    const QSize ok(88, 24);
    // QRect::right() is left + width - 1, hence the + 1: a stack at 100 with a width of 500 gives
    // 599, and the button's right edge belongs at 600.
    Command4->setGeometry(m_pages->geometry().right() + 1 - ok.width(),
                          height() - kMargin + 2 - ok.height(), ok.width(), ok.height());
}

void frmOption::setupWiring()
{
    // A page change toggles one button off and another on; only the one switched on chooses the
    // page.
    connect(m_pageGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_pages->setCurrentIndex(id);
    });
    connect(Option5[1], &QPushButton::toggled, this,
            [this](bool on) { stkSound->setCurrentWidget(on ? fraStepSound : fraPreSound); });

    // Every control lands in the option state and the enabling rules, however it changed.
    WireControls wire{*this, [this] { onControlChanged(); }};
    settings::VisitOptionFields(wire);
    // This box is handled by hand here, in writeControls() and in readControls(), so a change to
    // one of the three places has to be matched in the others.
    connect(chkBitmapFace, &QCheckBox::toggled, this, [this] { onControlChanged(); });

    // Buttons.
    for (int i = 0; i < 2; ++i) {
        connect(Command3[i], &QPushButton::clicked, this, [this, i] { chooseFolder(i); });
        connect(Command10[i], &QPushButton::clicked, this, [this, i] { openFolder(i); });
    }
    for (int i = 0; i < 3; ++i)
        connect(Command6[i], &QPushButton::clicked, this, [this, i] { choosePanelFile(i); });
    for (settings::ColorButton *b : Command5)
        connect(b, &QPushButton::clicked, this, [this, b] { GetBtnColor(b); });
    for (settings::ColorButton *b : Command9)
        connect(b, &QPushButton::clicked, this, [this, b] { GetBtnColor(b); });
    // These three colours also show in the preview cell, which is refreshed once the colour dialog
    // has closed.
    for (settings::ColorButton *b : Command8)
        connect(b, &QPushButton::clicked, this, [this, b] {
            GetBtnColor(b);
            ApplyPreviewColors();
        });
    // Some slots may hold no button; the index is kept because chooseSoundFile() uses it to find
    // the matching text box.
    for (int i = 0; i < int(cmdSelectSound.size()); ++i)
        if (cmdSelectSound[i])
            connect(cmdSelectSound[i], &QPushButton::clicked, this,
                    [this, i] { chooseSoundFile(i); });
    connect(Command1, &QPushButton::clicked, this, &frmOption::onChoosePlugin);
    connect(Command11, &QPushButton::clicked, this, &frmOption::onClearPlugin);
    connect(Command7, &QPushButton::clicked, this, &frmOption::chooseFixedDate);
    connect(cmdGtfsImport, &QPushButton::clicked, this, &frmOption::gtfsImportRequested);
    connect(cmdDisplayStyle, &QPushButton::clicked, this, &frmOption::displayStyleRequested);
    connect(Command4, &QPushButton::clicked, this, &frmOption::Command4_Click);
}

void frmOption::Command4_Click()
{
    // The store's applied() closes the dialog.
    SetProp();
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
    // Adding to an empty combo box selects its first entry, so the selection has to be cleared
    // afterwards.
    Combo3->setCurrentIndex(-1);
}

QString frmOption::TicketNumberStyleCaption(int index)
{
    return panel::SeirikenNumStyleCaption(index);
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
    // Without this check, the first control changed by writeControls() would trigger a read of all
    // the controls, and the old values of those not yet written would replace the new ones in
    // m_options.
    if (m_writing)
        return;
    readControls();
    applyRules();
}

void frmOption::writeControls()
{
    const settings::OptionState o = m_options;
    m_writing = true;
    ToControls v{o, *this};
    settings::VisitOptionFields(v);
    chkBitmapFace->setChecked(o.StopNameBitmapFace);
    m_writing = false;

    // What the controls hold is the state from here on (a box keeps at most its maximum
    // length, a list only positions it has).
    readControls();
    applyRules();
}

void frmOption::readControls()
{
    // Updates m_options in place, so a value that has no control, such as CustomColors, is carried
    // along unchanged.
    FromControls v{*this, m_options};
    settings::VisitOptionFields(v);
    m_options.StopNameBitmapFace = chkBitmapFace->isChecked();
    m_store->set(m_options);
}

void frmOption::applyRules()
{
    // Only visibility and enabling change here. A disabled or hidden control keeps its value, and
    // readControls() still stores it, so switching an option off and on again brings its details
    // back.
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
    // Check3[3] governs two lists, just as Check3[0] above governs a list and a further check box.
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
    // Answers 0, the page shown first, while the pages are not built yet.
    return m_pages ? m_pages->currentIndex() : 0;
}

void frmOption::showPage(int index)
{
    // Needs the pages to be built and an index from 0 to 5. Checking the button turns the page
    // through the group's signal, so button and page stay together.
    Option1[index]->setChecked(true);
}

void frmOption::setAutoTicketNumbers(bool on)
{
    // Edits a copy and passes it through setOptions(), so that the check box and the enabling
    // rules follow as well as the store.
    settings::OptionState o = m_options;
    o.AutoTicketNumbers = on;
    setOptions(o);
}

void frmOption::setTicketNumberColors(const std::array<Colorref, 3> &colors)
{
    settings::OptionState o = m_options;
    o.TicketNumberColors = colors;
    setOptions(o);
}

void frmOption::setCustomColors(const reslib::CustomColorTable &colors)
{
    // No control shows the custom colours, so they go straight to the store without a pass through
    // the controls.
    m_options.CustomColors = colors;
    m_store->set(m_options);
}

void frmOption::SetProp()
{
    m_store->apply();
}

QString frmOption::GetPathString()
{
    return reslib::Kz3FolderDlg(this,
                                codec::toCp932(QStringLiteral("フォルダーを選択してください")));
}

void frmOption::GetBtnColor(settings::ColorButton *button)
{
    Colorref color = button->BackColor();
    // The chooser works on a local copy of the colour but directly on the custom colour table in
    // m_options, which is why the store is updated next.
    const bool chosen = reslib::Kz3ChooseColor(this, &color, &m_options.CustomColors) != 0;
    // The custom colours are kept whatever the answer.
    m_store->set(m_options);
    // Needs no store call of its own: a different colour emits BackColorChanged, which leads to
    // onControlChanged() and the store.
    if (chosen)
        button->setBackColor(color);
}

void frmOption::ApplyPreviewColors()
{
    if (!pagesBuilt())
        return;
    // Reads the buttons, not m_options, so after a change of options it has to be called once
    // writeControls() has run.
    M_Degit1->setBackColor(Command8[0]->BackColor());
    M_Degit1->setBaseForeColor(Command8[1]->BackColor());
    M_Degit1->setDegitForeColor(Command8[2]->BackColor());
}

void frmOption::chooseFolder(int index)
{
    // An empty result leaves the old folder in place; a new one reaches the option state through
    // the text box's change signal.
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
    // A relative folder is resolved against the working directory first, as a local file URL needs
    // an absolute path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}

void frmOption::choosePanelFile(int index)
{
    // Built on the first call and kept for later ones; each description is followed by its
    // pattern, in the order FilterList() expects.
    static const QByteArray filter =
        FilterList({u"ビットマップ(*.bmp)", u"*.bmp", u"GIF画像(*.gif)", u"*.gif",
                    u"JPEG画像(*.jpg)", u"*.jpg"});
    const QString path =
        reslib::Kz3FileDlg(this, 0, filter, QString(), codec::toCp932(u"パネル画像の選択"));
    if (!path.isEmpty())
        txtSelectPanel[index]->setText(path);
}

void frmOption::chooseSoundFile(int index)
{
    static const QByteArray filter =
        FilterList({u"Waveサウンド(*.wav)", u"*.wav", u"MP3サウンド(*.mp3)", u"*.mp3",
                    u"MIDIシーケンス(*.mid)", u"*.mid"});
    const QString path =
        reslib::Kz3FileDlg(this, 0, filter, QString(), codec::toCp932(u"サウンドの選択"));
    if (!path.isEmpty())
        txtSelectSound[index]->setText(path);
}

void frmOption::chooseFixedDate()
{
    reslib::SystemTime date;
    if (reslib::Call_dlg111(this, &date) == 0)
        return;
    // Pads month and day to two digits, so 2024, 3 and 5 give 2024/03/05, the same form as the
    // date set in the constructor. Label10 reports the new text, which carries it into the option
    // state.
    Label10->setText(QStringLiteral("%1/%2/%3")
                         .arg(date.wYear)
                         .arg(date.wMonth, 2, 10, QLatin1Char('0'))
                         .arg(date.wDay, 2, 10, QLatin1Char('0')));
}

// QDialog sends both Escape and a close request to reject(). Doing nothing here keeps the dialog
// open, so it is left through accept() once the options are applied.
void frmOption::reject() {}

void frmOption::showEvent(QShowEvent *event)
{
    // Kept off the task bar: a dialog window that belongs to the window it was opened from.
    if (!parentWidget() && windowHandle() && !windowHandle()->transientParent()) {
        QWidget *opener = QApplication::activeWindow();
        // The active window may be this dialog itself or have no native window handle; in both
        // cases no transient parent is set.
        if (opener && opener != this && opener->windowHandle())
            windowHandle()->setTransientParent(opener->windowHandle());
    }
    QDialog::showEvent(event);
}

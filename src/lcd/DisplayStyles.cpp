/*
 * Shows one display either as the LED panel, with a zoom window beside it when enlarged, or as an
 * LCD window, and runs the menu, settings and recording both share. Settings changes go through
 * setSettings, which saves them, hands them to the LCD and rearranges the windows when style or
 * zoom changed; no window is arranged before start(). Repaints of the panel are gathered and
 * handled once from the event loop, and both styles end in pictureChanged, which feeds the zoom
 * window and the recorder. While a stop's update is under way the recorder is held back, so it
 * gets the finished picture.
 */
#include "DisplayStyles.h"

#include "LcdLog.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

#include "LcdDisplay.h"
#include "LcdPanel.h"
#include "StopRequest.h"
#include "codec/Colorref.h"
#include "codec/FileNames.h"
#include "fare/FareDisplay.h"
#include "panel/ChimeiCtl_A.h"
#include "reslib/FileDialogs.h"

namespace lcd {
namespace {

// In the order of the language index: entry l names the check box for LcdSettings::languages[l].
constexpr const char16_t *kLanguageNames[kLanguages] = {u"漢字", u"ひらがな", u"英語", u"中国語",
                                                        u"韓国語"};
// In the order of Theme's values, since menu and dialog cast the position to a Theme.
constexpr const char16_t *kThemeNames[3] = {u"白", u"黒", u"夜間"};

QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The LCD's settings in a dialog of their own; true when the user took them. The zooms offered
// are those that fit the screen, for the style chosen.
bool EditSettings(QWidget *parent, LcdSettings &s, const std::function<int(DisplayStyle)> &largest)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("表示方式の設定"));
    auto *form = new QFormLayout(&dialog);
    auto *style = new QComboBox(&dialog);
    style->addItems({QStringLiteral("LED"), QStringLiteral("LCD")});
    style->setCurrentIndex(int(s.style));
    form->addRow(QStringLiteral("表示方式"), style);
    auto *zoom = new QComboBox(&dialog);
    // Refills the list with 1 to the largest zoom that fits and keeps the old choice as far as
    // possible: a current zoom of 4 where 2 is the most selects the second entry.
    const auto offerZooms = [zoom, &largest](DisplayStyle st, int current) {
        zoom->clear();
        const int most = largest(st);
        for (int z = 1; z <= most; ++z)
            zoom->addItem(QStringLiteral("%1倍").arg(z));
        zoom->setCurrentIndex(std::clamp(current, 1, most) - 1);
    };
    offerZooms(s.style, s.zoom);
    // The chosen zoom is read as an argument, before offerZooms clears the list it comes from.
    QObject::connect(style, &QComboBox::currentIndexChanged, zoom,
                     [=](int i) { offerZooms(DisplayStyle(i), zoom->currentIndex() + 1); });
    form->addRow(QStringLiteral("表示倍率"), zoom);
    std::array<QCheckBox *, kLanguages> languages{};
    auto *row = new QWidget(&dialog);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    for (int l = 0; l < kLanguages; ++l) {
        languages[size_t(l)] = new QCheckBox(S(kLanguageNames[l]), row);
        languages[size_t(l)]->setChecked(s.languages[size_t(l)]);
        rowLayout->addWidget(languages[size_t(l)]);
    }
    form->addRow(QStringLiteral("停名の言語"), row);
    auto *interval = new QSpinBox(&dialog);
    interval->setRange(1, 20);
    interval->setSuffix(QStringLiteral(" 秒"));
    // Whole seconds only: 2500 ms shows as 2, and accepting the dialog then stores 2000. The range
    // is set first because the spin box holds its value to it.
    interval->setValue(s.intervalMs / 1000);
    form->addRow(QStringLiteral("言語の切替間隔"), interval);
    auto *theme = new QComboBox(&dialog);
    for (const char16_t *t : kThemeNames)
        theme->addItem(S(t));
    theme->setCurrentIndex(int(s.theme));
    form->addRow(QStringLiteral("テーマ"), theme);
    auto *night = new QCheckBox(QStringLiteral("バックライトを点けると夜間テーマにする"), &dialog);
    night->setChecked(s.nightFollowsBacklight);
    form->addRow(QString(), night);
    auto *notice =
        new QCheckBox(QStringLiteral("右側に次の停留所でなくお知らせを表示する"), &dialog);
    notice->setChecked(s.showNotice);
    form->addRow(QString(), notice);
    auto *noticeText = new QPlainTextEdit(s.notice, &dialog);
    noticeText->setFixedHeight(70);
    form->addRow(QStringLiteral("お知らせ"), noticeText);
    auto *chime = new QLineEdit(s.stopChime, &dialog);
    form->addRow(QStringLiteral("降車ボタンの音"), chime);
    auto *pages = new QSpinBox(&dialog);
    pages->setRange(2, 30);
    pages->setSuffix(QStringLiteral(" 秒"));
    pages->setValue(s.pageIntervalMs / 1000);
    form->addRow(QStringLiteral("運賃表のページ切替間隔"), pages);
    auto *child = new QCheckBox(
        QStringLiteral("こども運賃の段を表示する（おとなの半額、10円未満切上げ）"), &dialog);
    child->setChecked(s.childRow);
    form->addRow(QString(), child);
    auto *numbering = new QComboBox(&dialog);
    numbering->addItems({QStringLiteral("表示器の設定どおり"), QStringLiteral("「無券」、2,3..."),
                         QStringLiteral("0,1,2...")});
    // The position is the enum's value, here and in the other lists that are cast back below, so
    // the entries must keep the enum's order.
    numbering->setCurrentIndex(int(s.numbering));
    form->addRow(QStringLiteral("整理券番号"), numbering);
    auto *sixNine = new QComboBox(&dialog);
    sixNine->addItems({QStringLiteral("区別しない"), QStringLiteral("6と9に下線"),
                       QStringLiteral("六と九"), QStringLiteral("9を飛ばす")});
    sixNine->setCurrentIndex(int(s.sixNine));
    form->addRow(QStringLiteral("6と9"), sixNine);
    auto *shortForm = new QCheckBox(
        QStringLiteral("英語・中国語・韓国語は停名の前に続けて表示する（Next: …）"), &dialog);
    shortForm->setChecked(s.shortForm);
    form->addRow(QString(), shortForm);
    // Written as the text the loop after the dialog reads back: one route=codes entry for each
    // route, joined with semicolons.
    QStringList routes;
    for (auto it = s.routeLanguages.begin(); it != s.routeLanguages.end(); ++it) {
        QStringList codes;
        for (int l : it.value())
            codes.append(LanguageCode(l));
        routes.append(it.key() + u'=' + codes.join(u','));
    }
    auto *routeLanguages = new QLineEdit(routes.join(QStringLiteral("; ")), &dialog);
    routeLanguages->setPlaceholderText(QStringLiteral("例: 16=ja,hira,en; 5=ja,en,zh,ko"));
    form->addRow(QStringLiteral("系統ごとの言語"), routeLanguages);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Nothing is written to s before this point, so a cancelled dialog leaves the settings as they
    // were.
    s.style = DisplayStyle(style->currentIndex());
    s.zoom = zoom->currentIndex() + 1;
    for (int l = 0; l < kLanguages; ++l)
        s.languages[size_t(l)] = languages[size_t(l)]->isChecked();
    s.intervalMs = interval->value() * 1000;
    s.theme = Theme(theme->currentIndex());
    s.nightFollowsBacklight = night->isChecked();
    s.showNotice = notice->isChecked();
    s.notice = noticeText->toPlainText();
    s.stopChime = chime->text();
    s.pageIntervalMs = pages->value() * 1000;
    s.childRow = child->isChecked();
    s.numbering = TicketNumbering(numbering->currentIndex());
    s.sixNine = SixNine(sixNine->currentIndex());
    s.shortForm = shortForm->isChecked();
    s.routeLanguages.clear();
    // For "16=ja,en" eq is 2, the route is 16 and the codes are read from "ja,en". An entry
    // without an equals sign, without a route or with no codes recognised is dropped without a
    // message. When a route is given twice, the later entry replaces the earlier one.
    for (const QString &entry : routeLanguages->text().split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(u'=');
        const QString route = entry.left(eq).trimmed();
        const QList<int> order = ParseLanguageCodes(entry.mid(eq + 1));
        if (eq > 0 && !route.isEmpty() && !order.isEmpty())
            s.routeLanguages.insert(route, order);
    }
    return true;
}

// The calls of the route operation as they reach the displays: a stop's update begins with
// its first cell (or a new route) and ends when it is shown whole, with the lamp test, or
// with a clear.
class UpdateWatch final : public fare::FareDisplayFollower
{
public:
    UpdateWatch(std::function<void()> begun, std::function<void()> done)
        : m_begun(std::move(begun))
        , m_done(std::move(done))
    {}
    // Called for each cell of a stop; the first call opens the update and updateBegun ignores the
    // rest.
    void SetFareCell(int, qint16) override { m_begun(); }
    void SetInfoCell(int, const QVariant &) override { m_begun(); }
    void LampTest() override { m_done(); }
    void ClearAll() override { m_done(); }
    void RouteSet(const fare::RouteView &) override { m_begun(); }
    void RowShown(const fare::RouteView &, qint16, bool) override { m_done(); }
    void RouteCleared() override { m_done(); }

private:
    std::function<void()> m_begun;
    std::function<void()> m_done;
};

// An update that never ends (a step shown by a call nested in it) holds pictures no longer.
constexpr int kLongestUpdateMs = 1000;

} // namespace

int LargestFittingZoom(QSize base, QSize available)
{
    // From the largest down, both sides having to fit. A base of 800 x 480 on 1920 x 1040 fails at
    // 4 and 3 and fits at 2 as 1600 x 960. A base too large even unscaled still gets 1.
    for (int z = 4; z > 1; --z) {
        if (base.width() * z <= available.width() && base.height() * z <= available.height())
            return z;
    }
    return 1;
}

QPoint FirstLcdPlace(QPoint panel, QSize lcd, QRect console, QRect available)
{
    const auto free = [&](QPoint at) {
        const QRect r(at, lcd);
        return !r.intersects(console);
    };
    // The panel's own place is taken whenever the console leaves it free, even if the window would
    // reach past the screen. An empty console rectangle intersects nothing, so it leads here as
    // well.
    if (free(panel))
        return panel;
    // Pulled in so the whole width is on the screen: with 1920 pixels from 0, a panel at 1500 and
    // an LCD 800 wide, left is 1120. The inner max keeps the upper bound from falling below the
    // lower one when the LCD is wider than the screen, which std::clamp does not allow.
    const int left = std::clamp(panel.x(), available.left(),
                                std::max(available.left(), available.right() + 1 - lcd.width()));
    const int top = std::clamp(panel.y(), available.top(),
                               std::max(available.top(), available.bottom() + 1 - lcd.height()));
    // Tried in this order: below the console, above it, to its right, to its left. If none is both
    // on the screen and clear of the console, the panel's place is used after all.
    const QPoint candidates[] = {
        {left, console.bottom() + 1},
        {left, console.top() - lcd.height()},
        {console.right() + 1, top},
        {console.left() - lcd.width(), top},
    };
    for (const QPoint at : candidates) {
        if (available.contains(QRect(at, lcd)) && free(at))
            return at;
    }
    return panel;
}

DisplayStyles::DisplayStyles(QWidget &panel, fare::FareDisplayFanOut &displays, Hooks hooks,
                             QString settingsPath)
    : m_panel(panel)
    , m_displays(displays)
    , m_hooks(std::move(hooks))
    , m_settingsPath(settingsPath.isEmpty() ? DefaultSettingsPath() : std::move(settingsPath))
    , m_settings(LoadSettings(m_settingsPath))
    , m_stop(std::make_unique<StopRequest>())
    , m_lcd(std::make_unique<LcdPanel>())
    , m_zoomView(std::make_unique<ZoomView>())
{
    m_display = std::make_unique<LcdDisplay>(*m_lcd, *m_stop, [this](int n) {
        // Asked anew for each label, so a change of the hook's answer or of the numbering setting
        // needs no new function. Without the hook the label is made with style 0 and no padding.
        auto [style, pad] =
            m_hooks.ticketStyle ? m_hooks.ticketStyle() : std::pair<qint16, bool>{0, false};
        // The LCD's own convention, where it has one, in place of the panel's style.
        if (m_settings.numbering == TicketNumbering::NoTicketFirst)
            style = 5;
        else if (m_settings.numbering == TicketNumbering::FromZero)
            style = 1;
        return TicketLabel(style, n, pad);
    });
    m_displays.Add(*m_display);
    m_updateWatch =
        std::make_unique<UpdateWatch>([this] { updateBegun(); }, [this] { updateDone(); });
    m_displays.Add(*m_updateWatch);
    // The recorder emits this on its worker's thread; with this as the receiver the box is opened
    // on the object's own thread.
    connect(&m_recorder, &Recorder::failed, this, [this](const QString &message) {
        QMessageBox::warning(m_hooks.owner, QStringLiteral("録画"),
                             QStringLiteral("録画を止めました。書き込めません: ") + message);
    });
    setupStopRequest();
    connect(m_lcd.get(), &LcdPanel::contextMenuAsked, this, &DisplayStyles::showMenu);
    connect(m_zoomView.get(), &ZoomView::contextMenuAsked, this, &DisplayStyles::showMenu);
    // The LCD may change while the LED style is shown; such a change must not reach the zoom
    // window or a recording.
    connect(m_lcd.get(), &LcdPanel::frameChanged, this, [this] {
        if (m_settings.style == DisplayStyle::Lcd)
            pictureChanged();
    });
    m_lcd->setLanguages(m_settings.languages);
    m_lcd->setInterval(m_settings.intervalMs);
    m_lcd->setPageInterval(m_settings.pageIntervalMs);
    m_display->setOptions(
        {m_settings.childRow, m_settings.sixNine, m_settings.shortForm, m_settings.routeLanguages});
    applyTheme();
}

DisplayStyles::~DisplayStyles()
{
    // Its owner's, when it has one still.
    delete m_menu;
    // Waits until the frames already taken are written.
    m_recorder.stop();
    // Both were added to a fan-out passed in from outside, so they are taken out before their
    // owning pointers destroy them.
    m_displays.Remove(*m_updateWatch);
    m_displays.Remove(*m_display);
}

void DisplayStyles::setupStopRequest()
{
    connect(m_stop.get(), &StopRequest::changed, this, [this](bool lit) {
        // The windows' lamps first: the pictures below are taken with them.
        emit stopLampChanged(lit);
        m_display->refresh();
        // In the LCD style the changed picture is left to frameChanged.
        if (m_settings.style == DisplayStyle::Led)
            pictureChanged();
    });
    connect(m_stop.get(), &StopRequest::lamped, this, [this] {
        if (!m_hooks.chime || m_settings.stopChime.isEmpty())
            return;
        // Not from the working folder alone: the program may be started from anywhere.
        const QString found =
            codec::FindNamedFile(m_settings.stopChime, QFileInfo(m_settingsPath).absolutePath());
        // A name that was not found is passed on as it was written.
        m_hooks.chime(found.isEmpty() ? m_settings.stopChime : found);
    });
}

bool DisplayStyles::stopLampLit() const
{
    return m_stop->lit();
}

void DisplayStyles::pressStopButton()
{
    m_stop->press(m_display->currentRow());
}

void DisplayStyles::setupMenu()
{
    m_menu = new QMenu(m_hooks.owner);
    auto *styles = new QActionGroup(m_menu);
    for (int i = 0; i < 2; ++i) {
        QAction *a =
            m_menu->addAction(i == 0 ? QStringLiteral("LED表示") : QStringLiteral("LCD表示"));
        a->setCheckable(true);
        // These strings are how refreshMenu recognises the actions; a change here must be made
        // there too.
        a->setData(QStringLiteral("style%1").arg(i));
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] {
            // A menu choice changes one field of a copy and takes the same way as the dialog, so
            // it is saved and applied alike.
            LcdSettings s = m_settings;
            s.style = DisplayStyle(i);
            setSettings(s);
        });
    }
    QMenu *zoom = m_menu->addMenu(QStringLiteral("拡大"));
    auto *zooms = new QActionGroup(zoom);
    for (int z = 1; z <= 4; ++z) {
        QAction *a = zoom->addAction(QStringLiteral("%1倍").arg(z));
        a->setCheckable(true);
        a->setData(QStringLiteral("zoom%1").arg(z));
        zooms->addAction(a);
        connect(a, &QAction::triggered, this, [this, z] {
            LcdSettings s = m_settings;
            s.zoom = z;
            setSettings(s);
        });
    }
    QMenu *theme = m_menu->addMenu(QStringLiteral("テーマ"));
    auto *themes = new QActionGroup(theme);
    for (int t = 0; t < 3; ++t) {
        QAction *a = theme->addAction(S(kThemeNames[t]));
        a->setCheckable(true);
        a->setData(QStringLiteral("theme%1").arg(t));
        themes->addAction(a);
        connect(a, &QAction::triggered, this, [this, t] {
            LcdSettings s = m_settings;
            s.theme = Theme(t);
            setSettings(s);
        });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("コピー")), &QAction::triggered, this,
            &DisplayStyles::copyPicture);
    connect(m_menu->addAction(QStringLiteral("PNGで保存...")), &QAction::triggered, this, [this] {
        const QString path = reslib::FileDialog(m_hooks.owner, reslib::FileDialogMode::Save,
                                                QStringLiteral("PNGで保存"), QString(),
                                                {QStringLiteral("PNG (*.png)")});
        if (path.isEmpty())
            return;
        if (const QString error = savePicture(path); !error.isEmpty())
            QMessageBox::warning(m_hooks.owner, QStringLiteral("PNGで保存"),
                                 QStringLiteral("保存できませんでした: ") + error);
    });
    QAction *record = m_menu->addAction(QStringLiteral("録画"));
    record->setCheckable(true);
    record->setData(QStringLiteral("record"));
    connect(record, &QAction::triggered, this, [this, record](bool on) {
        if (!on) {
            stopRecording();
            return;
        }
        const QString folder = reslib::FileDialog(m_hooks.owner, reslib::FileDialogMode::Folder,
                                                  QStringLiteral("録画の保存先"));
        // The dash only stands for a cancelled choice: it is not empty, so the check mark is taken
        // back below, and it is not shown because the folder is empty.
        const QString error = folder.isEmpty() ? QStringLiteral("-") : startRecording(folder);
        if (!error.isEmpty()) {
            // Qt has already checked the action by the time it is triggered. setChecked does not
            // emit triggered, so this does not come back here as a stop.
            record->setChecked(false);
            if (!folder.isEmpty())
                QMessageBox::warning(m_hooks.owner, QStringLiteral("録画"), error);
        }
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("表示方式の設定...")), &QAction::triggered, this,
            [this] { editSettings(m_hooks.owner); });
    // The marks are worked out at each opening, because the dialog, a narrower screen or a failed
    // write can change what they show while the menu is closed.
    connect(m_menu, &QMenu::aboutToShow, this, &DisplayStyles::refreshMenu);
}

void DisplayStyles::refreshMenu()
{
    // The search goes down into the submenus, so the zoom and theme actions are found too. Actions
    // without data match none of the cases and are left alone.
    const auto all = m_menu->findChildren<QAction *>();
    for (QAction *a : all) {
        const QString d = a->data().toString();
        if (d.startsWith(u"style"))
            a->setChecked(d == QStringLiteral("style%1").arg(int(m_settings.style)));
        else if (d.startsWith(u"zoom")) {
            a->setChecked(d == QStringLiteral("zoom%1").arg(m_settings.zoom));
            // Only the zooms whose window fits the screen.
            a->setVisible(d.mid(4).toInt() <= largestZoom(m_settings.style));
        } else if (d.startsWith(u"theme"))
            a->setChecked(d == QStringLiteral("theme%1").arg(int(m_settings.theme)));
        else if (d == u"record")
            a->setChecked(m_recorder.recording());
    }
}

void DisplayStyles::editSettings(QWidget *parent)
{
    LcdSettings s = m_settings;
    if (EditSettings(parent, s, [this](DisplayStyle st) { return largestZoom(st); }))
        setSettings(s);
}

void DisplayStyles::showMenu(const QPoint &globalPos)
{
    // Made at the first right click: start-up has no use for it.
    if (!m_menu)
        setupMenu();
    m_menu->popup(globalPos);
}

void DisplayStyles::ledPainted(QWidget *element, const QRect &rect)
{
    // Only while someone looks: the zoom window or a recording. Its own copies are not changes.
    if (m_grabbing || m_settings.style != DisplayStyle::Led ||
        !(m_zoomView->isVisible() || m_recorder.recording()))
        return;
    // A repaint wholly within a stop name's inside is noted by its control, to be drawn from its
    // canvas later; other repaints go into the dirty rectangle.
    auto *name = qobject_cast<ChimeiCtl_A *>(element);
    if (name && name->inside().contains(rect)) {
        if (!m_namesMoved.contains(name))
            m_namesMoved.append(name);
    } else {
        // Kept in the panel's coordinates, so an element other than the panel must lie within it.
        // The union is the enclosing rectangle: 10 x 10 at (0, 0) and 10 x 10 at (90, 40) make 100
        // x 50.
        m_ledDirty |= element == &m_panel
                          ? rect
                          : QRect(element->mapTo(&m_panel, rect.topLeft()), rect.size());
    }
    if (m_capturePending)
        return;
    // One capture serves all repaints reported until the event loop runs it, and it draws the
    // panel outside the call that reported them.
    m_capturePending = true;
    QTimer::singleShot(0, this, [this] {
        m_capturePending = false;
        pictureChanged();
    });
}

QImage DisplayStyles::ledPicture() const
{
    auto *self = const_cast<DisplayStyles *>(this);
    // grab() paints the panel, and the paints come back through ledPainted. Without the flag each
    // capture would ask for the next, without end.
    self->m_grabbing = true;
    const QImage picture = m_panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    self->m_grabbing = false;
    return picture;
}

namespace {

// Whether a visible widget stacked above w, within `top`, covers any of `area` (in w's
// coordinates).
bool Covered(const QWidget &w, QRect area, const QWidget &top)
{
    // Climbs from w to top, moving the area into each parent's coordinates on the way: x = 2 in a
    // widget at x = 10 becomes 12. Siblings are stacked in the order of children(), so those after
    // c lie above it.
    for (const QWidget *c = &w; c != &top && c->parentWidget(); c = c->parentWidget()) {
        area.translate(c->pos());
        bool above = false;
        for (const QObject *o : c->parentWidget()->children()) {
            if (o == c) {
                above = true;
                continue;
            }
            if (!above || !o->isWidgetType())
                continue;
            const auto *sibling = static_cast<const QWidget *>(o);
            // A child that is a window of its own has a position on the screen, not in its parent,
            // and covers nothing here.
            if (!sibling->isWindow() && sibling->isVisible() &&
                sibling->geometry().intersects(area))
                return true;
        }
    }
    return false;
}

} // namespace

void DisplayStyles::updateZoomView()
{
    // A stop name that only scrolled is drawn from its canvas: the inside shows nothing else.
    QList<QPointer<ChimeiCtl_A>> names;
    // Swapped out, so the list is empty for repaints reported from now on.
    names.swap(m_namesMoved);
    for (auto it = names.begin(); it != names.end();) {
        ChimeiCtl_A *name = *it;
        // Visible and uncovered names keep the quick way from the canvas. For the others the
        // inside joins the dirty rectangle and is grabbed with everything that lies over it; a
        // control deleted meanwhile is only dropped from the list.
        if (name && name->isVisible() && !Covered(*name, name->inside(), m_panel)) {
            ++it;
            continue;
        }
        if (name)
            m_ledDirty |=
                QRect(name->mapTo(&m_panel, name->inside().topLeft()), name->inside().size());
        it = names.erase(it);
    }
    const QRect part = m_ledDirty.intersected(m_panel.rect());
    m_ledDirty = QRect();
    for (ChimeiCtl_A *name : std::as_const(names)) {
        const QRect inside = name->inside();
        const QPoint at = name->mapTo(&m_panel, QPoint());
        // The canvas's top may lie between pixels and is rounded: a control at (40, 10) with its
        // origin at (3, 2) and a top of -5.4 gives (43, 7).
        const QPoint canvasAt =
            at + name->canvasOrigin() + QPoint(0, int(std::lround(name->canvasTop())));
        m_zoomView->setImagePart(inside.translated(at), codec::ToArgb(name->BackColor()),
                                 name->canvas(), canvasAt);
    }
    // True at the first picture and after the panel changed its size; the whole panel is then
    // grabbed in place of the dirty part.
    if (m_zoomView->picture().size() != m_panel.size()) {
        m_zoomView->setPicture(ledPicture());
    } else if (!part.isEmpty()) {
        m_grabbing = true;
        const QImage piece = m_panel.grab(part).toImage();
        m_grabbing = false;
        m_zoomView->setPart(piece, part.topLeft());
    }
}

QImage DisplayStyles::currentPicture() const
{
    if (m_settings.style == DisplayStyle::Lcd)
        return m_lcd->frame();
    // Grabbed anew and scaled at each call, so copying, saving and recording do not depend on the
    // zoom window being open.
    return ScaleCrisp(ledPicture(), m_settings.zoom);
}

void DisplayStyles::pictureChanged()
{
    if (m_settings.style == DisplayStyle::Led && m_zoomView->isVisible())
        updateZoomView();
    if (!m_recorder.recording())
        return;
    // In the middle of an update the picture is half old and half new. It is only noted here, and
    // updateDone records the finished one, once for however many changes came between. The zoom
    // window is not held back.
    if (m_updating)
        m_frameHeld = true;
    else
        m_recorder.add(currentPicture());
}

void DisplayStyles::updateBegun()
{
    if (m_updating)
        return;
    m_updating = true;
    // The number ties the timer to its own update. If update 7 is done and 8 begins 900 ms after 7
    // did, the timer of 7 fires 100 ms into 8, finds another number and leaves it running.
    const quint64 update = ++m_updates;
    QTimer::singleShot(kLongestUpdateMs, this, [this, update] {
        if (m_updating && m_updates == update)
            updateDone();
    });
}

void DisplayStyles::updateDone()
{
    // Cleared before pictureChanged is called, which would otherwise hold the frame again. A call
    // with no update open, such as a lamp test on its own, finds no held frame and records
    // nothing.
    m_updating = false;
    if (m_frameHeld) {
        m_frameHeld = false;
        pictureChanged();
    }
}

void DisplayStyles::copyPicture() const
{
    QApplication::clipboard()->setImage(currentPicture());
}

QString DisplayStyles::savePicture(const QString &path) const
{
    return SavePng(currentPicture(), path);
}

QString DisplayStyles::startRecording(const QString &folder)
{
    const QString error = m_recorder.start(folder);
    // The picture shown now becomes the first frame; otherwise the recording would stay empty
    // until the display changed.
    if (error.isEmpty())
        m_recorder.add(currentPicture());
    return error;
}

void DisplayStyles::stopRecording()
{
    m_recorder.stop();
}

void DisplayStyles::start()
{
    // Until this is set applyStyle returns at once, so settings can be changed beforehand without
    // a window appearing.
    m_started = true;
    m_lcd->setWindowTitle(QStringLiteral("LCD - ") + m_panel.windowTitle());
    applyStyle();
}

void DisplayStyles::hideAll()
{
    m_recorder.stop();
    // Looked at before the window is hidden. The file is written only for an LCD that is visible
    // and has moved, or whose place was not kept before.
    if (m_lcd->isVisible() && (!m_settings.lcdPlaced || m_settings.lcdPosition != m_lcd->pos())) {
        m_settings.lcdPlaced = true;
        m_settings.lcdPosition = m_lcd->pos();
        saveSettings(true);
    }
    m_lcd->hide();
    m_zoomView->hide();
}

void DisplayStyles::saveSettings(bool atExit)
{
    const QString error = SaveSettings(m_settings, m_settingsPath);
    if (!error.isEmpty())
        qCWarning(lcLcd).noquote() << "display styles not saved:" << error;
    // Each reason once: a setting changed again on the same full disk says nothing new.
    if (error.isEmpty() || error == m_saveErrorShown)
        return;
    m_saveErrorShown = error;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("表示方式の設定"),
                                QStringLiteral("表示方式の設定を保存できませんでした: ") + error,
                                QMessageBox::Ok, m_hooks.owner);
    // The box is not kept anywhere and, unless the program is ending, show() returns while it is
    // still open; it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // At exit the program ends after the box; otherwise the console goes on meanwhile.
    if (atExit) {
        box->exec();
        return;
    }
    box->setModal(false);
    box->show();
}

void DisplayStyles::setSettings(const LcdSettings &settings)
{
    // Compared before m_settings is replaced. Other changes need only a redraw, so the windows are
    // left as they are.
    const bool styleChanged =
        settings.style != m_settings.style || settings.zoom != m_settings.zoom;
    // Replaced before anything is redrawn, since the ticket labels read the numbering from
    // m_settings.
    m_settings = settings;
    saveSettings(false);
    m_lcd->setLanguages(m_settings.languages);
    m_lcd->setInterval(m_settings.intervalMs);
    m_lcd->setPageInterval(m_settings.pageIntervalMs);
    m_display->setOptions(
        {m_settings.childRow, m_settings.sixNine, m_settings.shortForm, m_settings.routeLanguages});
    applyTheme();
    m_display->refresh();
    if (styleChanged)
        applyStyle();
}

void DisplayStyles::setBacklightMode(int mode)
{
    m_backlight = mode;
    applyTheme();
}

void DisplayStyles::ticketStyleChanged()
{
    m_display->refresh();
}

void DisplayStyles::applyTheme()
{
    // Any mode but 0 counts as lit. The theme chosen in the settings is not touched, so it returns
    // when the mode goes back to 0.
    const bool night = m_settings.nightFollowsBacklight && m_backlight != 0;
    m_lcd->setTheme(night ? Theme::Night : m_settings.theme);
    // Handed over here because the constructor and setSettings both come through this method.
    m_display->setNotice(m_settings.showNotice, m_settings.notice);
}

QPoint DisplayStyles::lcdPlace() const
{
    // Where it stood last, while that is on a screen.
    if (m_settings.lcdPlaced) {
        // Overlapping one screen at all is enough, so a window left half outside keeps its place.
        // If the screen it stood on is gone, a first place is looked for instead.
        const QRect window(m_settings.lcdPosition, m_lcd->size());
        for (const QScreen *screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().intersects(window))
                return m_settings.lcdPosition;
        }
    }
    return firstPlace(m_lcd->size());
}

QPoint DisplayStyles::firstPlace(QSize size) const
{
    const QScreen *screen = m_panel.screen() ? m_panel.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return m_panel.pos();
    // Without the hook the area to keep clear is empty, and the panel's own position is the
    // result.
    return FirstLcdPlace(m_panel.pos(), size, m_hooks.keepClear ? m_hooks.keepClear() : QRect(),
                         screen->availableGeometry());
}

int DisplayStyles::largestZoom(DisplayStyle style) const
{
    const QWidget *window =
        style == DisplayStyle::Lcd ? static_cast<const QWidget *>(m_lcd.get()) : &m_panel;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen to measure against, all four zooms are allowed.
    if (!screen)
        return 4;
    // Both sizes are those at zoom 1; the LED base is the panel's present size.
    const QSize base =
        style == DisplayStyle::Lcd ? QSize(LcdLayout::kWidth, LcdLayout::kHeight) : m_panel.size();
    return LargestFittingZoom(base, screen->availableGeometry().size());
}

void DisplayStyles::applyStyle()
{
    if (!m_started)
        return;
    // A zoom kept from a larger screen is held to what fits this one.
    const int most = largestZoom(m_settings.style);
    // The lowered zoom is saved, so it stays lowered on a larger screen until the user picks
    // another.
    if (m_settings.zoom > most) {
        m_settings.zoom = most;
        saveSettings(false);
    }
    if (m_settings.style == DisplayStyle::Lcd) {
        // Before lcdPlace, which works with the window's size. An LCD already on the screen is not
        // moved, so changing the zoom leaves it where the user put it.
        m_lcd->setZoom(m_settings.zoom);
        if (!m_lcd->isVisible())
            m_lcd->move(lcdPlace());
        m_zoomView->hide();
        m_panel.hide();
        m_lcd->show();
        m_lcd->raise();
    } else {
        m_lcd->hide();
        m_panel.show();
        // At zoom 1 the panel itself is the display, and no second window is needed.
        if (m_settings.zoom > 1) {
            m_zoomView->setZoom(m_settings.zoom);
            // Drawn whole: the panel may have changed while nobody looked.
            m_ledDirty = QRect();
            m_zoomView->setPicture(ledPicture());
            // Its first place keeps off the console, as the LCD's does.
            if (!m_zoomPlaced) {
                // Placed once for the life of this object; later changes leave the window where
                // the user moved it. The size asked for here is right because setZoom and
                // setPicture have already fixed it.
                m_zoomPlaced = true;
                m_zoomView->move(firstPlace(m_zoomView->size()));
            }
            m_zoomView->show();
        } else {
            m_zoomView->hide();
        }
    }
    // A recording goes on across a change of style or zoom, so the new picture is offered to it
    // here.
    pictureChanged();
}

} // namespace lcd

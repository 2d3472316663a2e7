#pragma once
// The LCD display window: paints an LcdContent. The screen is drawn at the zoom in two parts,
// the still part (bands, grid, right pane, lamp) and one strip per language of the stop name,
// so that a language change or a step of the scrolling only paints the name pane. Timers run
// only while the name changes language or moves.

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QTime>
#include <QWidget>

#include <functional>

#include "LcdModel.h"
#include "panel/WindowDrag.h"

class QTimer;

namespace lcd {

// The rows of a fare cell, from the top.
enum class Band { Label, Cash, Ic, Child, ChildIc };

// Where the parts of the screen lie, in pixels of the screen at 1×.
struct LcdLayout
{
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 400;
    // A cell never gets smaller than this at 1×: a fare band keeps 24 pixels, a cell 64 in
    // width. A table that does not fit pages instead.
    static constexpr int kMinCellWidth = 64;
    static constexpr int kMinFareBand = 24;

    QRect nextLabel; // 「次は」
    QRect terminal;  // 終点 beside the label, when shown
    bool terminalShown = false;
    QRect pane;     // the stop name
    QRect grid;     // the cells
    QRect rowHeads; // 整理券, 現金, IC
    QRect right;    // the right pane
    QRect stopLamp; // 次とまります
    QRect header;   // the route number and destination
    GridShape shape;
    int rowsPerCell = 2; // label and cash, plus IC, child and child IC where shown
    QList<Band> bands;

    // Paging: the left grid and, when the table is larger than it, the right pane in place of
    // the next stops hold a page each; past the two, the pairs take turns.
    bool paged = false;
    QRect rightGrid;
    QRect rightHeads;
    GridShape rightShape;
    QRect pageMark; // the page indicator below the left grid
    int pages = 1;  // pairs of pages
    int page = 0;   // the pair shown
    int cellCount = 0;
    // Whether the pair shown has cells for the right grid; a last pair that fits the left
    // screen leaves the right pane to the next stops.
    bool rightInUse() const;

    // A flat-fare route: the fare in large type and a clock in place of the grid.
    bool flat = false;
    QRect flatFares;
    QRect clock;

    // Cell i (0-based) of the table and its band (an index into bands); an empty rectangle
    // for a cell not on the page shown.
    QRect cellBand(int i, int band) const;
    QRect cell(int i) const;
    bool onRightGrid(int i) const;
    int perPair() const;
    Band bandKind(int band) const { return bands.value(band, Band::Label); }
    // Row r (0..2) of the right pane: the stop's name and its fares.
    QRect nextStopName(int r) const;
    QRect nextStopFares(int r) const;
};
LcdLayout LayOut(const LcdContent &content, int page = 0);

struct Palette
{
    QColor back, text, band, bandText, gridLine, labelBack, labelText, cashText, icText, lampOn,
        lampOnText, lampOff, terminalBack, terminalText, rightBack, rightText;
};
Palette ThemePalette(Theme theme);

// Fonts of the screen at 1×; the panel scales them by its zoom.
QFont NameFont(int language, int pixelSize);
QFont CellFont(int pixelSize);
// The font size of a band in the grid that holds cell (the left one for -1).
int CellFontPixels(const LcdLayout &layout, int band, int cell = -1);

// Draws a number or a short word one character to a fixed pitch, centred in rect, so that
// cells line up column by column.
void DrawPitched(QPainter &p, const QRect &rect, const QString &text, const QFont &font, int pitch);
int CellPitch(const QFont &font);

// What the name pane shows in a language: the name, or in the short form the label and name.
QString PaneText(const LcdContent &content, int language);
// The label before the stop name for a running state, in a language of the name pane.
QString StateWord(fare::RunningState state, int language);
// A language's name strip at the zoom: the text as drawText lays it out in a box height high,
// on the band's colour. It makes its own font, so any thread may draw one.
QImage DrawNameStrip(int language, const QString &text, int height, int zoom, const QColor &band,
                     const QColor &ink);
// Draws a label centred in rect, in the language's face, as large as fits (at most pixelSize).
void DrawLabel(QPainter &p, const QRect &rect, int language, const QString &text, int pixelSize);

class LcdPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LcdPanel(QWidget *parent = nullptr);
    ~LcdPanel() override;

    void setContent(const LcdContent &content);
    // The stops likely shown next, most likely first: the strip each shows first is drawn
    // while the program is idle, and so are the other languages of the stop shown, so that
    // showing them copies a strip instead of laying out glyphs 272 pixels high.
    void expectNext(const QList<LcdContent> &next);
    // Draws the strips still expected at once, for tests.
    void finishAhead();
    const LcdContent &content() const { return m_content; }

    void setLanguages(const std::array<bool, kLanguages> &on);
    void setInterval(int ms);
    void setTheme(Theme theme);
    // How long a pair of fare pages stays before the next, when the table has more than two.
    void setPageInterval(int ms);
    int pageInterval() const { return m_pageIntervalMs; }
    // Shows pair `page` of the fare pages (turning on from there), for the timer and tests.
    void showPage(int page);
    int page() const { return m_page; }
    // The flat-fare screen's clock reads this instead of the system's time, for tests.
    void setTimeSource(std::function<QTime()> now);
    Theme theme() const { return m_theme; }
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }

    const LcdLayout &layout() const { return m_layout; }
    const PaneCycle &cycle() const { return m_cycle; }
    PaneCycle::Frame paneFrame() const { return m_frame; }
    // Shows the name pane as it is ms after the stop was shown, and goes on from there.
    void seekPane(qint64 ms);
    // The pixel width of a language's text in the pane at 1×.
    int textWidth(int language) const { return m_widths[size_t(language)]; }
    static int NamePixels() { return 68; }

    // What the screen shows now, at the zoom.
    QImage frame() const;
    // Whether a timer is waiting to change the pane; never while the window is hidden.
    bool animating() const;

signals:
    // The screen shows something new (content, language, a step of the scrolling, theme).
    void frameChanged();
    void contextMenuAsked(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void rebuild();
    // The pictures are drawn when they are next needed (a paint, frame()): a hidden screen
    // costs a stop shown nothing but its content.
    void ensureRendered() const;
    // The still picture brought up to date: the parts a paint drew straight into the window.
    void ensureBase() const;
    // Draws these parts of the still picture again.
    void renderParts(const QRegion &area) const;
    // Whether the still picture holds nothing but grid cells in r (at 1x).
    bool onlyCells(const QRect &r) const;
    // Draws the stale areas of the still picture again (all of it after a new zoom or theme).
    void renderBase() const;
    // The still picture's drawing, leaving out what lies clear of area.
    void paintBase(QPainter &p, const QRegion &area) const;
    void renderStrip(int language) const;
    // What a strip drawn ahead is known by: the text and all its drawing depends on.
    QString stripKey(int language, const QString &text) const;
    // Marks areas (at 1×) of the still picture to be drawn again and of the window to be
    // painted again.
    void invalidate(const QRegion &area);
    // The areas of the still picture that differ between what was shown and m_content.
    QRegion changedAreas(const LcdContent &before, const LcdLayout &layoutBefore) const;
    void measureNames();
    void restartCycle();
    void tick();
    void schedule();
    // Where the name strip of the frame shown covers the pane, in widget pixels.
    QRect stripCover() const;
    void paintPane(QPainter &p, const QRect &dirty) const;
    // The regions of the still picture, each painting its own background, so that a page
    // turn or a minute repaints its region alone.
    void paintGrids(QPainter &p, const QRegion &area) const;
    void paintHeads(QPainter &p, const QRect &heads, const QRect &grid,
                    const GridShape &shape) const;
    void paintFlatFare(QPainter &p) const;
    void paintClock(QPainter &p) const;
    void paintHeader(QPainter &p, int language) const;
    void schedulePages();
    void minuteTick();
    QTime currentTime() const;
    // DrawPitched through pictures of each character in its place, made once per face,
    // place size, colours and zoom: a stop's 200-odd places are then copies, not layouts.
    void drawPlaces(QPainter &p, const QRect &rect, const QString &text, const QFont &font,
                    int pitch, const QColor &back, const QColor &ink, int role) const;

    LcdContent m_content;
    LcdLayout m_layout;
    Theme m_theme = Theme::White;
    int m_zoom = 1;
    std::array<bool, kLanguages> m_on{true, true, true, true, true};
    int m_intervalMs = 3000;
    std::array<int, kLanguages> m_widths{};
    mutable std::array<QImage, kLanguages> m_strips;
    mutable QImage m_base;
    mutable QHash<quint64, QImage> m_places;
    // The cells' face and pitch by pixel size: measuring the digits costs more than a cell.
    struct CellFace
    {
        QFont font;
        int pitch = 0;
    };
    const CellFace &cellFace(int pixels) const;
    mutable QHash<int, CellFace> m_faces;
    mutable bool m_baseDirty = true;
    // Parts of m_base to draw again, at 1×.
    mutable QRegion m_stale;
    // Each language's strip is drawn when it is first shown.
    mutable std::array<bool, kLanguages> m_stripStale{true, true, true, true, true};
    // Strips drawn ahead by stripKey, and those still to draw, most wanted first. They are
    // drawn on this thread: the font engine's glyphs come out a shade differently in a thread
    // whose caches hold other sizes, and a strip must be the one drawn when it is shown.
    struct AheadStrip
    {
        QString key;
        int language = 0;
        QString text;
    };
    void drawAhead();
    mutable QHash<QString, QImage> m_ahead;
    mutable QList<AheadStrip> m_aheadQueue;
    QTimer *m_aheadTimer = nullptr;
    QTimer *m_baseTimer = nullptr;
    PaneCycle m_cycle;
    PaneCycle::Frame m_frame;
    QElapsedTimer m_clock;
    qint64 m_clockOffset = 0;
    QTimer *m_timer = nullptr;
    QTimer *m_pageTimer = nullptr;
    QTimer *m_minuteTimer = nullptr;
    int m_pageIntervalMs = 5000;
    int m_page = 0;
    std::function<QTime()> m_now;
    panel::WindowDrag m_drag;
};

} // namespace lcd

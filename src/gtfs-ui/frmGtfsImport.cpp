/*
 * Takes a transit feed from its files to one route saved under a number, with the fares shown on
 * the way. loadFeed reads on a pool thread and a future watcher hands the result to onLoaded on
 * the dialog's own thread, which keeps the feed and lists its patterns. Choosing a pattern or
 * changing a build option runs rebuild, which checks and builds the route afresh, and write saves
 * the route that rebuild left in m_built. The matrix model borrows that route by pointer, so a
 * route must be taken out of the model before it is reset or replaced.
 */
#include "frmGtfsImport.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <malloc.h>

#include "check-ui/NoticeView.h"
#include "codec/FileNames.h"
#include "reslib/FileDialogs.h"

namespace gtfsui {

namespace {

const QString kTitle = QStringLiteral("GTFS-JP から取り込む");

// The order must match the header labels set in setupWidgets, and kColumns is the column count.
// Two columns also carry hidden data under Qt::UserRole: kId the pattern's index in the feed,
// kEnds the names of all its stops.
enum PatternColumn { kId, kRoute, kDirection, kStops, kTrips, kName, kEnds, kIc, kColumns };

// Boarding stops down, alighting stops across: the fare the panel would show, and the IC
// fare beside it where the route has one.
} // namespace

// A square, read-only view in which rows and columns both index the records of one route. It
// copies nothing, so the caller must keep the route alive and in place until the next setRoute.
class FareMatrixModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Null empties the table. Notices left out mean an empty span, so marks are passed again with
    // each new route.
    void setRoute(const gtfs::BuiltRoute *route, std::span<const check::Notice> notices = {})
    {
        // The row and column counts change with the route, so the pointer is swapped inside a
        // model reset; otherwise the view would go on using indexes and sizes of the route before.
        beginResetModel();
        m_route = route;
        m_cells.set(notices);
        endResetModel();
    }

    // Cells have no children in a table model, so a valid parent counts as zero rows.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_route ? 0 : int(m_route->records.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return rowCount(parent); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_route || !index.isValid())
            return {};
        const int a = index.row(), b = index.column();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // Answered before the test on a and b below, so a notice can also mark a cell that has no
        // text.
        if (role == Qt::BackgroundRole || role == Qt::ToolTipRole) {
            const checkui::NoticeCells::Cell *c = m_cells.at(a, b);
            if (!c)
                return {};
            return role == Qt::BackgroundRole ? QVariant(checkui::NoticeColor(c->worst))
                                              : QVariant(c->tip);
        }
        // A fare needs an alighting stop after the boarding stop, so the diagonal and everything
        // under it stay blank. With 4 stops, 6 of the 16 cells have text.
        if (role != Qt::DisplayRole || a >= b)
            return {};
        // Fares lie in the alighting stop's record, under the ticket taken at the boarding stop.
        // Tickets count from 1 and the IC fares begin at kMaxTickets, so ticket 3 is read at
        // kMaxTickets + 2.
        const int ticket = m_route->records[size_t(a)].ticketNumber;
        const int cash = gtfs::RecordFare(*m_route, a, b);
        const int ic = m_route->records[size_t(b)].values[size_t(gtfs::kMaxTickets + ticket - 1)];
        // The IC fare is added only when it is set and differs: cash 200 with IC 190 reads "200
        // (190)", while cash 200 with IC 200 or 0 reads "200".
        if (ic != 0 && ic != cash)
            return QStringLiteral("%1 (%2)").arg(cash).arg(ic);
        return QString::number(cash);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (!m_route || section >= rowCount())
            return {};
        // A boarding stop's own notices (its name, reading, zone, a second call) mark its row.
        if (o == Qt::Vertical && (role == Qt::BackgroundRole || role == Qt::ToolTipRole)) {
            const checkui::NoticeCells::Cell *c = m_cells.row(section);
            if (!c)
                return {};
            return role == Qt::BackgroundRole ? QVariant(checkui::NoticeColor(c->worst))
                                              : QVariant(c->tip);
        }
        if (role != Qt::DisplayRole)
            return {};
        const StopRecord &r = m_route->records[size_t(section)];
        // The ticket number is given on the boarding side only, as the fare is looked up by the
        // boarding stop's ticket. Stops sharing a ticket show the same number here.
        if (o == Qt::Vertical)
            return QStringLiteral("%1 [%2]").arg(r.name).arg(r.ticketNumber);
        return r.name;
    }

private:
    const gtfs::BuiltRoute *m_route = nullptr;
    checkui::NoticeCells m_cells;
};

// The widgets must exist before they are connected. Their starting values are also set before
// that, so filling the combo box or the spin box does not call rebuild during construction.
frmGtfsImport::frmGtfsImport(const QString &fareFolder, const QString &announcementFolder,
                             QWidget *parent)
    : QDialog(parent)
    , m_fareFolder(fareFolder)
    , m_announcementFolder(announcementFolder)
{
    setWindowTitle(kTitle);
    setupWidgets();
    setupConnections();
    resize(820, 720);
}

// The future watcher is a child of the dialog and goes with it, so a load that ends later has no
// way back into onLoaded.
frmGtfsImport::~frmGtfsImport()
{
    // A load still running stops at its next row; its result is dropped, nothing waits.
    m_load.cancel();
    // The matrix outlives the route it shows while the widgets are taken down.
    m_matrix->setRoute(nullptr);
    m_built.reset();
    m_feed.reset();
    // A large feed leaves hundreds of megabytes free but held by the allocator: given back
    // once the dialog and its lists are gone, from the event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { malloc_trim(0); });
}

void frmGtfsImport::setupWidgets()
{
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(
        new QLabel(QStringLiteral("フィード（GTFS-JP のフォルダーまたは .zip）："), this));
    auto *feedRow = new QHBoxLayout;
    txtFeed = new QLineEdit(this);
    cmdChooseFolder = new QPushButton(QStringLiteral("フォルダー..."), this);
    cmdChooseZip = new QPushButton(QStringLiteral("zip..."), this);
    cmdLoad = new QPushButton(QStringLiteral("読み込む"), this);
    feedRow->addWidget(txtFeed, 1);
    feedRow->addWidget(cmdChooseFolder);
    feedRow->addWidget(cmdChooseZip);
    feedRow->addWidget(cmdLoad);
    cmdCancelLoad = new QPushButton(QStringLiteral("中止"), this);
    cmdCancelLoad->setAutoDefault(false);
    cmdCancelLoad->setEnabled(false);
    feedRow->addWidget(cmdCancelLoad);
    layout->addLayout(feedRow);
    prgLoad = new QProgressBar(this);
    // A range of 0 to 1 is the resting state, empty at 0 and full at 1. onLoaded returns to it
    // after a load.
    prgLoad->setRange(0, 1);
    prgLoad->setValue(0);
    prgLoad->setTextVisible(false);
    prgLoad->setMaximumHeight(8);
    layout->addWidget(prgLoad);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("系統パターン："), this));
    txtSearch = new QLineEdit(this);
    txtSearch->setPlaceholderText(QStringLiteral("路線名・停留所名・ID で絞り込む"));
    txtSearch->setClearButtonEnabled(true);
    searchRow->addWidget(txtSearch, 1);
    layout->addLayout(searchRow);
    lstPatterns = new QTreeWidget(this);
    lstPatterns->setRootIsDecorated(false);
    lstPatterns->setUniformRowHeights(true);
    lstPatterns->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("route_id"),
                                  QStringLiteral("方向"), QStringLiteral("停留所"),
                                  QStringLiteral("便"), QStringLiteral("路線名"),
                                  QStringLiteral("区間"), QStringLiteral("IC")});
    layout->addWidget(lstPatterns, 2);

    auto *options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("系統番号："), this));
    txtNumber = new QLineEdit(this);
    // At most five digits, so the number write() reads with toInt is 99999 at the largest and
    // cannot overflow. An empty field is not stopped by the validator, so it is tested wherever
    // writing is allowed.
    txtNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,5}")), this));
    txtNumber->setMaximumWidth(70);
    options->addWidget(txtNumber);
    options->addSpacing(12);
    options->addWidget(new QLabel(QStringLiteral("整理券番号："), this));
    cboTickets = new QComboBox(this);
    // rebuild reads the choice by position, with index 1 meaning fare stages, so a new order here
    // needs a change there.
    cboTickets->addItems({QStringLiteral("停留所ごと"), QStringLiteral("運賃区間ごと")});
    options->addWidget(cboTickets);
    options->addSpacing(12);
    chkMissing = new QCheckBox(QStringLiteral("運賃のない区間に"), this);
    spnMissing = new QSpinBox(this);
    // The full range of qint16, because rebuild narrows the value to that type when it passes it
    // to the route builder.
    spnMissing->setRange(-32768, 32767);
    spnMissing->setValue(-1);
    spnMissing->setEnabled(false);
    options->addWidget(chkMissing);
    options->addWidget(spnMissing);
    options->addWidget(new QLabel(QStringLiteral("を書く"), this));
    options->addStretch(1);
    layout->addLayout(options);

    layout->addWidget(new QLabel(
        QStringLiteral("運賃表（行が乗車、列が降車、[ ] は整理券番号、( ) は IC 運賃）："), this));
    tblMatrix = new QTableView(this);
    // setModel does not take ownership, so the table is made the model's parent and deletes it.
    m_matrix = new FareMatrixModel(tblMatrix);
    tblMatrix->setModel(m_matrix);
    tblMatrix->horizontalHeader()->setDefaultSectionSize(72);
    tblMatrix->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(tblMatrix, 3);

    lstNotices = new checkui::NoticeList(this);
    lstNotices->setMaximumHeight(130);
    layout->addWidget(lstNotices);

    txtMessages = new QPlainTextEdit(this);
    txtMessages->setReadOnly(true);
    txtMessages->setMaximumHeight(90);
    layout->addWidget(txtMessages);

    lblTarget = new QLabel(this);
    lblTarget->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Both folders go in through one arg call, which replaces the two markers in a single pass, so
    // a folder name that itself contains "%2" is shown as it is.
    lblTarget->setText(
        QStringLiteral("書き込み先：運賃データ %1\n　　　　　　放送用データ %2")
            .arg(m_fareFolder.isEmpty() ? QStringLiteral("（カレントフォルダー）") : m_fareFolder,
                 m_announcementFolder.isEmpty() ? QStringLiteral("（カレントフォルダー）")
                                                : m_announcementFolder));
    layout->addWidget(lblTarget);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdWrite = new QPushButton(QStringLiteral("書き込む"), this);
    cmdWrite->setEnabled(false);
    cmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    cmdLoad->setAutoDefault(false);
    cmdWrite->setAutoDefault(false);
    cmdClose->setAutoDefault(false);
    buttons->addWidget(cmdWrite);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
}

void frmGtfsImport::setupConnections()
{
    connect(cmdChooseFolder, &QPushButton::clicked, this, [this] { chooseFeed(false); });
    connect(cmdChooseZip, &QPushButton::clicked, this, [this] { chooseFeed(true); });
    connect(cmdLoad, &QPushButton::clicked, this, [this] { loadFeed(txtFeed->text()); });
    connect(cmdCancelLoad, &QPushButton::clicked, this, &frmGtfsImport::cancelLoad);
    connect(txtFeed, &QLineEdit::returnPressed, this, [this] { loadFeed(txtFeed->text()); });
    connect(txtSearch, &QLineEdit::textChanged, this, &frmGtfsImport::filterPatterns);
    connect(lstPatterns, &QTreeWidget::currentItemChanged, this, [this] { rebuild(); });
    connect(cboTickets, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
    connect(chkMissing, &QCheckBox::toggled, this, [this](bool on) {
        spnMissing->setEnabled(on);
        rebuild();
    });
    connect(spnMissing, &QSpinBox::valueChanged, this, [this] { rebuild(); });
    // Writing needs both a built route and a number. rebuild applies the same rule from the other
    // side, so the button is right whichever of the two comes last. A preview does not count, as
    // it is not held in m_built.
    connect(txtNumber, &QLineEdit::textChanged, this,
            [this] { cmdWrite->setEnabled(m_built && !txtNumber->text().isEmpty()); });
    connect(cmdWrite, &QPushButton::clicked, this, &frmGtfsImport::write);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // The pair is the boarding and alighting stop by position, which are the row and column of the
    // matrix, so a notice leads straight to its cell.
    connect(lstNotices, &checkui::NoticeList::pairActivated, this, [this](int a, int b) {
        const QModelIndex cell = m_matrix->index(a, b);
        tblMatrix->setCurrentIndex(cell);
        tblMatrix->scrollTo(cell);
    });
}

// An empty path means nothing was chosen, and the field and the present list are then left alone.
// Otherwise the load starts at once, without a press of the load button.
void frmGtfsImport::chooseFeed(bool zip)
{
    const QString start = txtFeed->text();
    const QString path =
        zip ? reslib::FileDialog(
                  this, reslib::FileDialogMode::Open, kTitle, start,
                  {QStringLiteral("GTFS-JP (*.zip)"), QStringLiteral("すべてのファイル (*)")})
            : reslib::FileDialog(this, reslib::FileDialogMode::Folder, kTitle, start);
    if (path.isEmpty())
        return;
    txtFeed->setText(path);
    loadFeed(path);
}

// Does nothing while another load is running or when the path is empty, and feedLoaded is not
// emitted for such a call.
void frmGtfsImport::loadFeed(const QString &path)
{
    if (m_loading || path.isEmpty())
        return;
    m_loading = true;
    txtFeed->setText(path);
    // onLoaded turns these on again except cmdWrite, which stays off until rebuild has a route or
    // the number is edited.
    for (QWidget *w : std::initializer_list<QWidget *>{cmdLoad, cmdChooseFolder, cmdChooseZip,
                                                       cmdWrite, lstPatterns})
        w->setEnabled(false);
    cmdCancelLoad->setEnabled(true);
    prgLoad->setRange(0, 0); // busy until the reader says how far it is
    showMessage(QStringLiteral("読み込んでいます..."), false);
    // The reader touches nothing of the dialog: it sees only the path and its promise, so
    // the dialog can go while it still runs.
    m_load = QtConcurrent::run([path](QPromise<Loaded> &promise) {
        gtfs::LoadLimits limits;
        // Cancelling the future sets the flag that this reads, and the reader polls it between
        // rows and steps. The promise is captured by reference, which holds because it outlives
        // this function.
        limits.cancelled = [&promise] { return promise.isCanceled(); };
        const auto progress = [&promise](int done, int total) {
            promise.setProgressRange(0, total);
            promise.setProgressValue(done);
        };
        // Held by a shared pointer because taking a result from a QFuture copies it, and a copy of
        // the pointer spares a copy of the whole feed.
        auto result = std::make_shared<LoadResult>(
            LoadResult{gtfs::LoadFeed(path, progress, limits), std::nullopt});
        // The fare tables once more as they stand: the checks look at every rule, the feed
        // keeps only the winning ones. Without them the matrix is shown uncoloured.
        if (const auto *feed = std::get_if<gtfs::Feed>(&result->feed);
            feed && !promise.isCanceled()) {
            // A second read of the same path, for the fare tables alone. If it fails, or the
            // checks cannot be made from it, checks stays empty and the load still counts as a
            // success.
            auto tables = gtfs::ReadFeedFiles(path, check::FareTableNames());
            if (const auto *files = std::get_if<gtfs::FeedFiles>(&tables)) {
                auto made = check::FeedCheck::make(*feed, *files);
                if (auto *fc = std::get_if<check::FeedCheck>(&made))
                    result->checks.emplace(std::move(*fc));
            }
        }
        if (promise.isCanceled()) {
            // Freed before the trim, so that its memory is among what can go back to the system.
            // No result is added, which the finished handler below takes as a cancelled load.
            result.reset();
            malloc_trim(0);
            return;
        }
        promise.addResult(std::move(result));
    });
    auto *watcher = new QFutureWatcher<Loaded>(this);
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, prgLoad, &QProgressBar::setRange);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, prgLoad, &QProgressBar::setValue);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Each load has a watcher of its own. It is deleted from the event loop because this code
        // runs inside one of its signals.
        watcher->deleteLater();
        const QFuture<Loaded> f = watcher->future();
        // A cancelled future may hold no result, and result() must not be asked for one then. An
        // empty pointer stands for that case in onLoaded.
        onLoaded(f.isCanceled() || f.resultCount() == 0 ? Loaded() : f.result());
    });
    // Set after the connections, so that even a load that ends at once still reports its progress
    // and its end.
    watcher->setFuture(m_load);
}

// Only asks for the stop. m_loading stays true until the finished signal reaches onLoaded, so a
// new load is refused until the old one has really ended.
void frmGtfsImport::cancelLoad()
{
    if (m_loading)
        m_load.cancel();
}

// There are three outcomes: an empty pointer for a cancel, an error, or a feed. Each emits
// feedLoaded once, true only for a feed.
void frmGtfsImport::onLoaded(Loaded result)
{
    m_loading = false;
    cmdCancelLoad->setEnabled(false);
    for (QWidget *w :
         std::initializer_list<QWidget *>{cmdLoad, cmdChooseFolder, cmdChooseZip, lstPatterns})
        w->setEnabled(true);
    prgLoad->setRange(0, 1);
    // After a cancel the feed loaded before, if there is one, stays in place with its list.
    if (!result) {
        prgLoad->setValue(0);
        showMessage(QStringLiteral("読み込みを中止しました。"), false);
        emit feedLoaded(false);
        return;
    }
    if (const auto *e = std::get_if<gtfs::Error>(&result->feed)) {
        prgLoad->setValue(0);
        // Unlike a cancel, a failed load drops the earlier feed and its checks, and fillPatterns
        // then leaves the list empty.
        m_feed.reset();
        m_checks.reset();
        fillPatterns();
        showMessage(e->text(), true);
        // Emitted before the message box, which holds this function until the user closes it.
        emit feedLoaded(false);
        QMessageBox::warning(this, kTitle,
                             QStringLiteral("フィードを読み込めません。\n\n%1").arg(e->text()));
        return;
    }
    prgLoad->setValue(1);
    // Moved out of the shared result instead of copied. m_load still refers to that result, so its
    // feed must not be read from there afterwards.
    m_feed = std::make_unique<gtfs::Feed>(std::move(std::get<gtfs::Feed>(result->feed)));
    m_checks = std::move(result->checks);
    fillPatterns();
    QString summary = m_feed->patterns.empty()
                          ? QStringLiteral("このフィードには停留所を通る便がありません。")
                          : QStringLiteral("系統パターン %1 件。選ぶと運賃表が出ます。")
                                .arg(m_feed->patterns.size());
    for (const QString &w : m_feed->warnings)
        summary += u'\n' + w;
    showMessage(summary, m_feed->patterns.empty());
    emit feedLoaded(true);
}

// Starts the list over for the present feed, or leaves it empty when there is none. What was built
// or noted for the old selection goes too, as it belonged to a pattern no longer listed.
void frmGtfsImport::fillPatterns()
{
    lstPatterns->clear();
    m_matrix->setRoute(nullptr);
    m_built.reset();
    m_preview.reset();
    m_notices.clear();
    lstNotices->clear();
    cmdWrite->setEnabled(false);
    if (!m_feed)
        return;
    QList<QTreeWidgetItem *> items;
    for (size_t i = 0; i < m_feed->patterns.size(); ++i) {
        const gtfs::Pattern &p = m_feed->patterns[i];
        const gtfs::Route &route = m_feed->routes[size_t(p.route)];
        auto *item = new QTreeWidgetItem;
        item->setText(kId, p.id);
        item->setText(kRoute, QString::fromStdString(route.id));
        item->setText(kDirection, p.directionId);
        item->setText(kStops, QString::number(p.stops.size()));
        item->setText(kTrips, QString::number(p.trips.size()));
        item->setText(kName, route.displayName());
        // front() and back() need at least one stop. The feed loader makes patterns only from
        // trips that have calls, so the list is not empty.
        item->setText(kEnds, m_feed->stops[size_t(p.stops.front())].name + QStringLiteral(" → ") +
                                 m_feed->stops[size_t(p.stops.back())].name);
        item->setText(kIc, p.hasIcFares ? QStringLiteral("IC") : QString());
        item->setTextAlignment(kStops, Qt::AlignRight);
        item->setTextAlignment(kTrips, Qt::AlignRight);
        // Every stop's name, so that a search finds a pattern by any stop on it.
        QStringList names;
        for (int s : p.stops)
            names << m_feed->stops[size_t(s)].name;
        // The row keeps the pattern's index, not its text, and currentPattern looks the pattern up
        // by it. The index holds for as long as this feed is loaded.
        item->setData(kId, Qt::UserRole, int(i));
        // Joined by line breaks, which a one-line search field cannot hold, so a search cannot
        // match across the end of one name and the start of the next.
        item->setData(kEnds, Qt::UserRole, names.join(u'\n'));
        items << item;
    }
    lstPatterns->addTopLevelItems(items);
    for (int c = 0; c < kColumns; ++c)
        lstPatterns->resizeColumnToContents(c);
    // The search text outlives a load, so it is applied to the new rows as well.
    filterPatterns(txtSearch->text());
}

// Rows are hidden, not removed, so indexes and selection stay as they are. A blank search shows
// all rows. Otherwise the text may be found in any column or in the name of any stop on the
// pattern, whatever its case.
void frmGtfsImport::filterPatterns(const QString &text)
{
    const QString needle = text.trimmed();
    for (int i = 0; i < lstPatterns->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstPatterns->topLevelItem(i);
        bool match = needle.isEmpty();
        for (int c = 0; c < kColumns && !match; ++c)
            match = item->text(c).contains(needle, Qt::CaseInsensitive);
        match = match ||
                item->data(kEnds, Qt::UserRole).toString().contains(needle, Qt::CaseInsensitive);
        item->setHidden(!match);
    }
}

void frmGtfsImport::showMessage(const QString &text, bool error)
{
    // What stops the import stands out from the summary and the notices.
    txtMessages->setStyleSheet(error ? QStringLiteral("color: #c00000;") : QString());
    txtMessages->setPlainText(text);
}

// Null without a feed or a selected row. The pointer leads into m_feed and is good only until
// another feed replaces it.
const gtfs::Pattern *frmGtfsImport::currentPattern() const
{
    const QTreeWidgetItem *item = lstPatterns->currentItem();
    if (!m_feed || !item)
        return nullptr;
    return &m_feed->patterns[size_t(item->data(kId, Qt::UserRole).toInt())];
}

// Clears everything first, so each early return below leaves no route to write and the button off.
// Then it runs the checks, builds the route with the chosen options and shows the result, or the
// reason there is none.
void frmGtfsImport::rebuild()
{
    m_matrix->setRoute(nullptr);
    m_built.reset();
    m_preview.reset();
    m_notices.clear();
    lstNotices->clear();
    cmdWrite->setEnabled(false);
    const gtfs::Pattern *pattern = currentPattern();
    if (!pattern)
        return;
    std::vector<check::Notice> marks; // the notices, those about a stop at its rows too
    if (m_checks) {
        const gtfs::Pattern *one[] = {pattern};
        m_notices = m_checks->run(*m_feed, one, false);
        lstNotices->setNotices(m_notices);
        // The marks are a separate copy, because a notice about a stop is added again for each row
        // of that stop. m_notices keeps each notice once, so the error count in write() is not
        // raised by them.
        marks = m_notices;
        for (const check::Notice &n : m_notices) {
            if (n.a >= 0 || !check::AboutStop(n))
                continue;
            for (size_t i = 0; i < pattern->stops.size(); ++i) {
                // The notice names its stop by id and the matrix needs a position. A stop the
                // pattern calls at twice, say at positions 0 and 7, gets a mark on both rows.
                if (QString::fromStdString(m_feed->stops[size_t(pattern->stops[i])].id) ==
                    n.subject) {
                    marks.push_back(n);
                    marks.back().a = int(i);
                }
            }
        }
    }
    gtfs::BuildOptions o;
    o.tickets = cboTickets->currentIndex() == 1 ? gtfs::Tickets::Stage : gtfs::Tickets::Stop;
    // Left unset when the box is off, so that a pair without a fare can come back as an error
    // instead of being filled in silently.
    if (chkMissing->isChecked())
        o.missingFare = qint16(spnMissing->value());
    auto r = gtfs::BuildRoute(*m_feed, *pattern, o);
    if (const auto *e = std::get_if<gtfs::Error>(&r)) {
        QString text = e->text();
        // This is the one error that still gives something to look at; after any other the matrix
        // stays empty.
        if (e->kind == gtfs::Error::Kind::MissingFare) {
            text += QStringLiteral("\n「運賃のない区間に」を選ぶと、その値を書いて取り込めます。");
            // Shown all the same, so the pairs without a fare can be seen in the matrix.
            o.missingFare = 0;
            auto preview = gtfs::BuildRoute(*m_feed, *pattern, o);
            if (auto *built = std::get_if<gtfs::BuiltRoute>(&preview)) {
                // Kept apart from m_built, so builtRoute() stays null and write() refuses it: the
                // zeros were put in for display and are not fares.
                m_preview = std::move(*built);
                m_matrix->setRoute(&*m_preview, marks);
            }
        }
        showMessage(text, true);
        return;
    }
    // Stored before the model sees it, since the pointer passed on the next line is to the member
    // itself.
    m_built = std::move(std::get<gtfs::BuiltRoute>(r));
    m_matrix->setRoute(&*m_built, marks);
    QStringList lines{pattern->id + QStringLiteral(": ") + m_built->summary()};
    for (const QString &w : m_built->warnings)
        lines << QStringLiteral("注意: ") + w;
    showMessage(lines.join(u'\n'), false);
    cmdWrite->setEnabled(!txtNumber->text().isEmpty());
}

// Asks first if the checks found errors, then if the route's files exist. Any answer but Yes ends
// it with nothing written.
void frmGtfsImport::write()
{
    if (!m_built || txtNumber->text().isEmpty())
        return;
    // Written as the route setting reads the number: no leading zeros.
    const QString number = QString::number(txtNumber->text().toInt());
    // Only errors are counted, so lesser notices do not ask anything. No is the default button, so
    // a hasty Enter does not write a route with known errors.
    if (const int errors = check::Count(m_notices).errors; errors > 0) {
        if (QMessageBox::question(
                this, kTitle,
                QStringLiteral(
                    "この系統パターンには誤りが %1 件あります（運賃表の赤い欄と一覧）。\n"
                    "それでも系統 %2 として書き込みますか？")
                    .arg(errors)
                    .arg(number),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // Number 12 stands for 12.hy3 in the fare folder and 12tp.csv in the announcement folder. The
    // lookup ignores case, so a file already there under other capitals is found as well.
    const QString fare = codec::FindFileIgnoringCase(
        codec::JoinFolder(m_fareFolder, number + QStringLiteral(".hy3")));
    const QString tape = codec::FindFileIgnoringCase(
        codec::JoinFolder(m_announcementFolder, number + QStringLiteral("tp.csv")));
    // One of the two files is enough to ask, because the write covers both.
    if (QFileInfo::exists(fare) || QFileInfo::exists(tape)) {
        if (QMessageBox::question(
                this, kTitle,
                QStringLiteral("系統 %1 のデータはすでにあります。置き換えますか？").arg(number)) !=
            QMessageBox::Yes)
            return;
    }
    // Returns an empty text on success, otherwise what could not be written. m_written is set only
    // after success, so writtenNumber() never names a route whose write failed.
    const QString failed = gtfs::WriteRoute(*m_built, m_fareFolder, m_announcementFolder, number);
    if (!failed.isEmpty()) {
        QMessageBox::warning(this, kTitle, QStringLiteral("書き込めません。\n\n%1").arg(failed));
        return;
    }
    m_written = number;
    txtMessages->appendPlainText(QStringLiteral("系統 %1 として書き込みました。").arg(number));
    if (QMessageBox::question(
            this, kTitle,
            QStringLiteral("系統 %1 の運賃データと放送用データを書き込みました。\n"
                           "この系統を今すぐ設定しますか？")
                .arg(number)) == QMessageBox::Yes) {
        // Set before accept(), so the flag is ready when the dialog's caller looks at it. With any
        // other answer the dialog stays open and another pattern can be written.
        m_setNow = true;
        accept();
    }
}

} // namespace gtfsui

/*
 * Shows the fares of the current route as a boarding-by-alighting matrix with its notices.
 * RouteSet copies the route's stops, checks them together with the names file, and hands the
 * result to both the table model and the notice list. RowShown then moves the highlighted row and
 * column. The model reads the window's copy of the records through a plain pointer, so the window
 * resets the model whenever it has replaced them and detaches it before they are destroyed.
 */
#include "frmFareTable.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "NoticeView.h"
#include "fare/RouteNames.h"

namespace checkui {

namespace {

constexpr int kMaxTickets = 72;
constexpr qint64 kMaxNamesBytes = 16 << 20; // far beyond 301 stops' names; more is not read
const QColor kCurrent(0xD6, 0xEE, 0xD0);    // the stop shown: its row and column

} // namespace

// Computes each cell on demand from the records; the fares are not copied. The table is square,
// because the same stops label the rows and the columns, and fares stand above the diagonal only.
class FareTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // records is borrowed and has to stay alive and unchanged in size until the next call; null
    // empties the table. The notices are copied into m_cells, so their span may go away
    // afterwards.
    void setRoute(const std::vector<StopRecord> *records, std::span<const check::Notice> notices)
    {
        beginResetModel();
        m_records = records;
        m_cells.set(notices);
        m_current = -1;
        endResetModel();
    }

    // Repaints the row, column and headers of the stop left and of the stop entered. m_current
    // changes before the signals, since views ask data() again in response. A stop of -1 or past
    // the end is skipped, which is how the mark is removed.
    void setCurrent(int stop)
    {
        const int before = m_current;
        m_current = stop;
        for (int s : {before, stop}) {
            if (s < 0 || s >= rowCount())
                continue;
            emit dataChanged(index(s, 0), index(s, columnCount() - 1));
            emit dataChanged(index(0, s), index(rowCount() - 1, s));
            emit headerDataChanged(Qt::Vertical, s, s);
            emit headerDataChanged(Qt::Horizontal, s, s);
        }
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_records ? 0 : int(m_records->size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return rowCount(parent); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_records || !index.isValid())
            return {};
        const int a = index.row(), b = index.column();
        // Notices are filed under the first record that has the ticket, so rows sharing a ticket
        // show the same ones: if rows 3 and 4 both have ticket 2, cell (4, 7) looks up (3, 7).
        const bool current = a == m_current || b == m_current;
        // A fare file's pair is the ticket's first stop to the later one: the notices say so.
        const NoticeCells::Cell *cell = a < b ? m_cells.at(issuer(a), b) : nullptr;
        switch (role) {
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // A notice's colour wins over the current-stop colour; the bold font still marks the
            // current row and column there.
            if (cell)
                return NoticeColor(cell->worst);
            return current ? QVariant(kCurrent) : QVariant();
        case Qt::ToolTipRole:
            return cell ? cell->tip : QVariant();
        case Qt::FontRole:
            if (current) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::DisplayRole:
            break;
        default:
            return {};
        }
        // The ticket number is used as an index below, so a number outside 1 to 72 leaves the row
        // blank instead of reading past the values.
        const int t = (*m_records)[size_t(a)].ticketNumber;
        if (a >= b || t < 1 || t > kMaxTickets)
            return {};
        const StopRecord &to = (*m_records)[size_t(b)];
        // The cash fares come first, then the IC fares, one per ticket: ticket 3 reads values[2]
        // and values[74]. The fare is stored in the alighting stop's record, not the boarding
        // stop's.
        const int cash = to.values[size_t(t - 1)];
        const int ic = to.values[size_t(kMaxTickets + t - 1)];
        // The IC fare is added when it is non-zero and differs from cash: 200 and 190 give "200
        // (190)", 200 and 200 give "200".
        if (ic != 0 && ic != cash)
            return QStringLiteral("%1 (%2)").arg(cash).arg(ic);
        return QString::number(cash);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (!m_records || section >= rowCount())
            return {};
        // Row notices colour the vertical header alone, as they concern the stop as a place of
        // boarding or as a record.
        const NoticeCells::Cell *own = o == Qt::Vertical ? m_cells.row(section) : nullptr;
        if (role == Qt::ToolTipRole)
            return own ? own->tip : QVariant();
        if (role == Qt::BackgroundRole && own)
            return NoticeColor(own->worst);
        if (role == Qt::BackgroundRole || role == Qt::FontRole) {
            if (section != m_current)
                return {};
            if (role == Qt::BackgroundRole)
                return kCurrent;
            QFont f;
            f.setBold(true);
            return f;
        }
        if (role != Qt::DisplayRole)
            return {};
        const StopRecord &r = (*m_records)[size_t(section)];
        const QString mark = section == m_current ? QStringLiteral("▶ ") : QString();
        if (o == Qt::Vertical)
            return QStringLiteral("%1%2 %3 [%4]")
                .arg(mark)
                .arg(section + 1)
                .arg(r.name)
                .arg(r.ticketNumber);
        return mark + r.name;
    }

private:
    // Finds the first row with this row's ticket number, the way CheckFareRecords picks a ticket's
    // issuer. The search includes row a itself, so it ends there at the latest.
    int issuer(int a) const
    {
        const int t = (*m_records)[size_t(a)].ticketNumber;
        for (int i = 0; i <= a; ++i) {
            if ((*m_records)[size_t(i)].ticketNumber == t)
                return i;
        }
        return a;
    }

    const std::vector<StopRecord> *m_records = nullptr;
    NoticeCells m_cells;
    int m_current = -1;
};

frmFareTable::frmFareTable(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("運賃表"));
    auto *layout = new QVBoxLayout(this);
    lblRoute = new QLabel(QStringLiteral("系統が設定されていません。"), this);
    layout->addWidget(lblRoute);
    tblFares = new QTableView(this);
    m_model = new FareTableModel(tblFares);
    tblFares->setModel(m_model);
    tblFares->horizontalHeader()->setDefaultSectionSize(88);
    tblFares->verticalHeader()->setDefaultSectionSize(20);
    tblFares->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tblFares, 3);
    layout->addWidget(
        new QLabel(QStringLiteral("行が乗車、列が降車、[ ] は整理券番号、( ) は IC 運賃。"
                                  "赤は誤り、橙は注意、青は情報、緑は表示中の停留所。"),
                   this));
    lstNotices = new NoticeList(this);
    layout->addWidget(lstNotices, 1);
    // The model's index() gives an invalid index for a pair outside the table, so the view is not
    // sent to a cell that does not exist.
    connect(lstNotices, &NoticeList::pairActivated, this, [this](int a, int b) {
        const QModelIndex cell = m_model->index(a, b);
        tblFares->setCurrentIndex(cell);
        tblFares->scrollTo(cell);
    });
    resize(900, 640);
}

// m_records is destroyed before the QWidget base deletes the child table and its model. Detaching
// the model first keeps it from holding a pointer to freed records in between.
frmFareTable::~frmFareTable()
{
    m_model->setRoute(nullptr, {});
}

void frmFareTable::showTable()
{
    show();
    raise();
    activateWindow();
}

void frmFareTable::RouteSet(const fare::RouteView &route)
{
    // The route's rows are the route setting's; a copy outlives its next setting.
    m_records.assign(route.stops.begin(), route.stops.end());
    m_notices = check::CheckFareRecords(m_records);
    // The names file beside the announcements, when the route has one: its readings.
    QFile names(fare::routenames::FilePath(route.announcementFolder, route.routeFileName));
    // A missing, unreadable or too large names file is passed over silently; the fare notices are
    // shown without it.
    if (names.exists() && names.size() < kMaxNamesBytes && names.open(QIODevice::ReadOnly)) {
        std::vector<check::Notice> more = check::CheckRouteNames(m_records, names.readAll());
        m_notices.insert(m_notices.end(), more.begin(), more.end());
        // Both lists arrive sorted, but joined end to end they are not, so they are sorted again
        // as one.
        check::Sort(m_notices);
    }
    m_current = -1;
    m_model->setRoute(&m_records, m_notices);
    lstNotices->setNotices(m_notices);
    const check::Counts c = check::Count(m_notices);
    lblRoute->setText(QStringLiteral("系統 %1（%2.hy3）：停留所 %3、誤り %4、注意 %5、情報 %6")
                          .arg(route.routeText, route.routeFileName)
                          .arg(m_records.size())
                          .arg(c.errors)
                          .arg(c.warnings)
                          .arg(c.infos));
}

// row counts from 1, and 0 means no stop yet: row 1 marks index 0, row 0 gives -1 and clears the
// mark. RouteSet has to have filled m_records for this route before.
void frmFareTable::RowShown(const fare::RouteView &route, qint16 row, bool lateNight)
{
    Q_UNUSED(route)
    Q_UNUSED(lateNight)
    m_current = row - 1;
    m_model->setCurrent(m_current);
    if (m_current >= 0 && m_current < int(m_records.size())) {
        // The stop's row from the next stop on: what a passenger boarding here pays.
        const int column = std::min(m_current + 1, int(m_records.size()) - 1);
        tblFares->scrollTo(m_model->index(m_current, column));
    }
}

} // namespace checkui

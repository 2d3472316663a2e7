#pragma once
// The fare-table window "運賃表": the fare file of the route set on the console as a matrix
// (boarding stops down, alighting stops across, as the panel shows them by ticket), each cell
// with a notice coloured and explained, the notices listed below, and the row and column of
// the stop shown marked. It follows the route as a display does: the console's route setting
// and steps reach it through the display fan-out; of files it reads only the route names file
// beside the announcements, for the readings.

#include <QWidget>

#include <vector>

#include "check/FareCheck.h"
#include "fare/FareDisplay.h"

class QLabel;
class QTableView;

namespace checkui {

class FareTableModel;
class NoticeList;

class frmFareTable : public QWidget, public fare::FareDisplayFollower
{
    Q_OBJECT
public:
    explicit frmFareTable(QWidget *parent = nullptr);
    ~frmFareTable() override;

    // Shows the window, or brings it to the front.
    void showTable();

    // The stop shown, 0-based; -1 before the first.
    int currentStop() const { return m_current; }
    const std::vector<check::Notice> &notices() const { return m_notices; }

    QLabel *lblRoute = nullptr;
    QTableView *tblFares = nullptr;
    NoticeList *lstNotices = nullptr;

    // FareDisplay: only the notifications matter here.
    void RouteSet(const fare::RouteView &route) override;
    void RowShown(const fare::RouteView &route, qint16 row, bool lateNight) override;

private:
    FareTableModel *m_model = nullptr;
    std::vector<StopRecord> m_records;
    std::vector<check::Notice> m_notices;
    int m_current = -1;
};

} // namespace checkui

#pragma once
// How fare notices look in a window: a colour per severity (error red, warning amber, info
// blue), the notices of each cell of a fare matrix for its background and tooltip, and a list
// of notices that takes the user to the cell a notice is about. The import dialog and the
// fare-table window share them, so a notice looks the same wherever it is shown.

#include <QColor>
#include <QHash>
#include <QTreeWidget>

#include <span>
#include <vector>

#include "check/FareCheck.h"

namespace checkui {

QColor NoticeColor(check::Severity s);
// "誤り", "注意", "情報"
QString NoticeLabel(check::Severity s);

// The notices of a matrix by cell (a, b), and those about one stop alone by its row (a, no b):
// the worst severity and every message.
class NoticeCells
{
public:
    struct Cell
    {
        check::Severity worst = check::Severity::Info;
        QString tip; // one line per notice
    };

    void set(std::span<const check::Notice> notices);
    void clear()
    {
        m_cells.clear();
        m_rows.clear();
    }
    const Cell *at(int a, int b) const;
    const Cell *row(int a) const;

private:
    QHash<quint64, Cell> m_cells;
    QHash<int, Cell> m_rows;
};

// One notice a row: the kind, the code, the pair or subject, the message; coloured by kind.
// Activating a row that is about a pair says which.
class NoticeList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit NoticeList(QWidget *parent = nullptr);
    void setNotices(std::span<const check::Notice> notices);

signals:
    void pairActivated(int a, int b);
};

} // namespace checkui

/*
 * Turns check notices into colours, labels, per-cell tooltips and list rows. NoticeCells::set
 * sorts a batch of notices into two hashes, by pair and by row, merging those that fall on one
 * cell; at and row then look them up while a table is painted. NoticeList shows the same notices
 * as rows and stores the pair's indices in each item, so that activating a row can emit them
 * again.
 */
#include "NoticeView.h"

#include <QHeaderView>

namespace checkui {

QColor NoticeColor(check::Severity s)
{
    // Light enough that the fare stays readable on it.
    switch (s) {
    case check::Severity::Error:
        return QColor(0xF4, 0x9A, 0x9A);
    case check::Severity::Warning:
        return QColor(0xFF, 0xD0, 0x6E);
    case check::Severity::Info:
        return QColor(0xA9, 0xCC, 0xFF);
    }
    // Reached for a value outside the enum; the result is an invalid QColor.
    return {};
}

QString NoticeLabel(check::Severity s)
{
    switch (s) {
    case check::Severity::Error:
        return QStringLiteral("誤り");
    case check::Severity::Warning:
        return QStringLiteral("注意");
    case check::Severity::Info:
        return QStringLiteral("情報");
    }
    return {};
}

namespace {

// Puts a in the high half and b in the low half: (2, 5) becomes 0x0000000200000005. The quint32
// casts keep a negative b from sign-extending over a.
quint64 key(int a, int b)
{
    return quint64(quint32(a)) << 32 | quint32(b);
}

} // namespace

namespace {

template<class Key> void add(QHash<Key, NoticeCells::Cell> &cells, Key k, const check::Notice &n)
{
    const auto it = cells.find(k);
    if (it == cells.end()) {
        cells.insert(k, {n.severity, n.message});
        return;
    }
    // Severities are ordered worst first.
    if (int(n.severity) < int(it->worst))
        it->worst = n.severity;
    it->tip += u'\n' + n.message;
}

} // namespace

// Replaces the former contents. A notice with a and b goes to its cell, one with a alone to its
// row, and one without a is left out, having no place in the matrix.
void NoticeCells::set(std::span<const check::Notice> notices)
{
    clear();
    for (const check::Notice &n : notices) {
        if (n.a >= 0 && n.b >= 0)
            add(m_cells, key(n.a, n.b), n);
        else if (n.a >= 0)
            add(m_rows, n.a, n);
    }
}

// The pointer leads into the hash, so it is good until the next set or clear.
const NoticeCells::Cell *NoticeCells::at(int a, int b) const
{
    const auto it = m_cells.constFind(key(a, b));
    return it == m_cells.constEnd() ? nullptr : &*it;
}

const NoticeCells::Cell *NoticeCells::row(int a) const
{
    const auto it = m_rows.constFind(a);
    return it == m_rows.constEnd() ? nullptr : &*it;
}

NoticeList::NoticeList(QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setHeaderLabels({QStringLiteral("種別"), QStringLiteral("コード"), QStringLiteral("対象"),
                     QStringLiteral("内容")});
    header()->setStretchLastSection(true);
    // Indices of -1 mark a notice that is not about a pair; activating such a row emits nothing.
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const int a = item->data(0, Qt::UserRole).toInt();
        const int b = item->data(0, Qt::UserRole + 1).toInt();
        if (a >= 0 && b >= 0)
            emit pairActivated(a, b);
    });
}

void NoticeList::setNotices(std::span<const check::Notice> notices)
{
    clear();
    QList<QTreeWidgetItem *> items;
    for (const check::Notice &n : notices) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, NoticeLabel(n.severity));
        item->setBackground(0, NoticeColor(n.severity));
        item->setText(1, n.code);
        item->setText(2, n.from.isEmpty() ? n.subject
                         : n.to.isEmpty() ? n.from
                                          : n.from + QStringLiteral(" → ") + n.to);
        item->setText(3, n.message);
        item->setToolTip(3, n.message);
        item->setData(0, Qt::UserRole, n.a);
        item->setData(0, Qt::UserRole + 1, n.b);
        items << item;
    }
    addTopLevelItems(items);
    for (int c = 0; c < 3; ++c)
        resizeColumnToContents(c);
}

} // namespace checkui

#pragma once
// Where a feed's files come from: a folder, or a .zip archive holding them at its top level
// or in one folder. Only regular files are read (links followed): a FIFO, a device or a
// folder in a table's place is refused at once, never waited on. Every table's text counts
// against one budget for the whole feed, so no archive inflates without bound. Nothing is
// ever written out, so an entry's name chooses no place on disk.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

#include "FeedCsv.h"

namespace gtfs {

// File name (as asked for) -> its bytes, for the files that exist.
using FeedFiles = std::map<QString, QByteArray>;

// What a feed may hold in text, all tables together, unless told otherwise.
inline constexpr qint64 kDefaultTextBudget = qint64(512) << 20;
// An entry or file larger than this is refused whatever the budget.
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// "512 MiB", or the bytes where the budget is no whole number of MiB.
QString BudgetText(qint64 bytes);

class FeedSource
{
public:
    virtual ~FeedSource();

    // A folder, or a file taken as a zip archive. Table names are matched without regard to
    // letter case, the exact name first.
    static Result<std::unique_ptr<FeedSource>> Open(const QString &path,
                                                    qint64 budget = kDefaultTextBudget);
    // An archive in memory (what the fuzz target feeds), and tables in memory.
    static Result<std::unique_ptr<FeedSource>> OpenZip(const QByteArray &zip, const QString &label,
                                                       qint64 budget = kDefaultTextBudget);
    static std::unique_ptr<FeedSource> FromFiles(const FeedFiles &files,
                                                 qint64 budget = kDefaultTextBudget);

    // Bytes of a table read on another thread: counted here against the budget alone, and
    // charged to the feed (charge()) once that thread is done, so the table named when the
    // budget runs out is the one a reading in order would name.
    struct Tally
    {
        qint64 bytes = 0;
    };

    // The table's text as it is read, or nullopt when the feed has no such table; *size gets
    // its size in bytes when known (else -1). Reading a table again costs the budget nothing
    // more. With a tally, the pull touches nothing of the source and may run on any thread.
    Result<std::optional<TextPull>> open(const QString &name, qint64 *size = nullptr,
                                         Tally *tally = nullptr);
    // A tally's bytes added to the feed's; the reason when that goes over the budget.
    std::optional<QString> charge(const QString &name, const Tally &tally);
    // The bytes the table may hold in all before the budget runs out: what is left of it,
    // and what the table has already been charged.
    qint64 room(const QString &name) const;
    // Whether tables opened one after the other may be read on different threads at once.
    virtual bool parallelReads() const { return true; }
    // The whole table (or an empty optional when absent).
    Result<std::optional<QByteArray>> readAll(const QString &name);

    // Notes on how the tables were found (a name present in two letter cases).
    const QStringList &warnings() const { return m_warnings; }

protected:
    FeedSource(qint64 budget)
        : m_budget(budget)
    {}
    // The raw text of the table's file: a pull that ends at the file's end; *size its size.
    virtual Result<std::optional<TextPull>> openRaw(const QString &name, qint64 *size) = 0;
    QStringList m_warnings;

private:
    QString overBudget() const;
    qint64 m_budget;
    qint64 m_used = 0;
    std::map<QString, qint64> m_charged;
};

// Every table asked for that exists, whole (tests, the fuzz target and the benchmark of
// reading the bytes alone).
Result<FeedFiles> ReadFeedFiles(const QString &path, const QStringList &names,
                                qint64 budget = kDefaultTextBudget);
Result<FeedFiles> ReadZipFiles(const QByteArray &zip, const QString &label,
                               const QStringList &names, qint64 budget = kDefaultTextBudget);

} // namespace gtfs

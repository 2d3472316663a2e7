#pragma once
// Fare checks: what a passenger meets on a route, looked at before anyone rides it. A feed's
// route patterns are checked pair by pair (every stop where boarding is allowed to every later
// stop where alighting is), priced by the import's own rule, beside the fare tables' own
// faults; a fare file is checked record by record and row by row. Both yield the same notices,
// which `hy3tool gtfs check`, `hy3tool check`, the import dialog's matrix and the fare-table
// window print or colour. QtCore only.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fare/DataIo.h"
#include "gtfs/Feed.h"

namespace check {

enum class Severity { Error, Warning, Info };

struct Notice
{
    Severity severity = Severity::Info;
    QString code;
    QString pattern; // empty: about the feed or the file as a whole
    QString from;    // stop_id (feed) or record number (fare file); empty: no pair
    QString to;
    QString subject; // fare_id, zone_id, route_id, stop_id, or a data value ("v12")
    QString message; // Japanese, one sentence or two
    // Where in the pattern (stop positions) or the fare file (record indexes) the pair is,
    // 0-based; -1 when the notice is about no pair.
    int a = -1;
    int b = -1;

    // severity, code, pattern, from, to, subject, message; tabs and line ends in the
    // fields become blanks.
    QString line() const;
};

// The codes and their severities: one table.
struct CodeInfo
{
    const char *code;
    Severity severity;
};
std::span<const CodeInfo> Codes();
Severity SeverityOf(const char *code);
// Whether the notice's subject is a stop_id (a stop's name, reading or zone, a second call).
bool AboutStop(const Notice &n);
const char *SeverityName(Severity s);

// By pattern, from, to, code (then subject and message, so equal runs give equal output).
void Sort(std::vector<Notice> &notices);

struct Counts
{
    int errors = 0;
    int warnings = 0;
    int infos = 0;
};
Counts Count(std::span<const Notice> notices);
// "N errors, N warnings, N infos"
QString CountLine(const Counts &c);

// The files of a feed the check reads beside what the feed reader keeps.
QStringList FareTableNames();

class FeedCheck
{
public:
    // The feed as read, and its files (at least fare_attributes.txt and fare_rules.txt when
    // the feed has them). The feed must be the one given to run(); it is not kept.
    static gtfs::Result<FeedCheck> make(const gtfs::Feed &feed, const gtfs::FeedFiles &files);
    // The same in two steps: the fare tables alone (no feed needed, so it can run while the
    // feed is read), then the feed's routes and stops bound to them.
    static gtfs::Result<FeedCheck> prepare(const gtfs::FeedFiles &files);
    void bind(const gtfs::Feed &feed);

    FeedCheck(FeedCheck &&) noexcept;
    FeedCheck &operator=(FeedCheck &&) noexcept;
    ~FeedCheck();

    // The notices of the patterns given (and of their stops and routes); tables: also those
    // about the fare tables as a whole. Sorted.
    std::vector<Notice> run(const gtfs::Feed &feed, std::span<const gtfs::Pattern *const> patterns,
                            bool tables = true) const;

private:
    FeedCheck();
    struct Data;
    std::unique_ptr<Data> d;
};

struct FeedForCheck
{
    gtfs::Feed feed;
    FeedCheck check;
};

// The feed at path as gtfs list reads it, with its fare tables read once more and prepared
// meanwhile on a second thread; the feed's error first, then the tables'.
gtfs::Result<FeedForCheck> LoadFeedForCheck(const QString &path,
                                            const gtfs::LoadLimits &limits = {});

// The pairs of a fare table as the panel shows them: the stop that issues ticket t (the first
// record with it) to every later stop.
std::vector<Notice> CheckFareRecords(std::span<const StopRecord> records);

// The route names file's bytes beside the fare file's records: readable, one entry a record
// with its name, a reading for each.
std::vector<Notice> CheckRouteNames(std::span<const StopRecord> records, const QByteArray &names);

// A fare file's bytes as they stand, read as far as they go: the records the program's reader
// would refuse, values the display cannot show, then the pairs (CheckFareRecords). names: the
// route names file's bytes, when given. Sorted.
std::vector<Notice> CheckFareFile(const QByteArray &bytes,
                                  const std::optional<QByteArray> &names = std::nullopt);

} // namespace check

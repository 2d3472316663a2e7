// hy3tool: shows a fare data file as CSV and builds one from CSV; makes a route's files from
// a pattern of a GTFS-JP feed.
//   hy3tool dump FILE.hy3             CSV on standard output
//   hy3tool build FILE.csv -o OUT.hy3 writes OUT.hy3, or nothing at all on error
//   hy3tool gtfs list FEED            the feed's route patterns, one a line, tab-separated
//   (every gtfs command takes --max-text-bytes N: what the feed's tables may hold in all,
//   512 MiB unless told)
//   hy3tool gtfs build FEED (--pattern ID | --trip TRIP_ID) --number N -o DIR
//                [--tickets stop|stage] [--missing-fare V]
//   hy3tool gtfs check FEED [--pattern ID]...   fare notices, one a line, tab-separated
//   hy3tool check FILE.hy3 [--names NAMES.csv]  the same for a fare file

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <optional>
#include <variant>

#include "Hy3Csv.h"
#include "check/FareCheck.h"
#include "codec/Cp932.h"
#include "codec/SafeFile.h"
#include "fare/FareFile.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"

namespace {

void say(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

int usage()
{
    say(QStringLiteral("使い方: hy3tool dump FILE.hy3\n"
                       "        hy3tool build FILE.csv -o OUT.hy3\n"
                       "        hy3tool gtfs list FEED [--max-text-bytes N]\n"
                       "        hy3tool gtfs build FEED (--pattern ID | --trip TRIP_ID) --number N "
                       "-o DIR [--tickets stop|stage] [--missing-fare V]\n"
                       "        hy3tool gtfs check FEED [--pattern ID]...\n"
                       "        hy3tool check FILE.hy3 [--names NAMES.csv]"));
    return 2;
}

// Names whose bytes would not come back the same from the CSV (undecodable bytes, or one of
// the characters code page 932 has twice) are reported, as are bytes after the last record.
void noteLosses(const QString &path, const DataIo::FareFileLayout &layout, qint64 fileSize,
                const std::vector<StopRecord> &records)
{
    for (size_t e = 0; e < records.size(); ++e) {
        if (codec::toCp932(records[e].name) != layout.records[e].name)
            say(QStringLiteral("hy3tool: %1: 注意: %2 件目のデータ（%3 バイト目から）の停名は "
                               "CSV から作り直すと元のバイト列に戻りません。")
                    .arg(path)
                    .arg(e + 1)
                    .arg(layout.records[e].offset));
    }
    // Counted from the file's size: only as much as the records can fill was read.
    if (fileSize > layout.end)
        say(QStringLiteral("hy3tool: %1: 注意: 最後のデータの後の %2 バイトは読み込みません。")
                .arg(path)
                .arg(fileSize - layout.end));
}

int dump(const QString &path)
{
    qint64 fileSize = 0;
    const DataIo::Result<QByteArray> read = DataIo::ReadFareFileBytes(path, &fileSize);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&read)) {
        say(QStringLiteral("hy3tool: %1: %2").arg(path, oneLine(e->message)));
        return 1;
    }
    const QByteArray &bytes = std::get<QByteArray>(read);
    DataIo::FareFileLayout layout;
    const auto parsed = DataIo::ParseFareRecords(bytes, &layout);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&parsed)) {
        say(QStringLiteral("hy3tool: %1: %2").arg(path, oneLine(e->message)));
        return 1;
    }
    const auto &records = std::get<std::vector<StopRecord>>(parsed);
    noteLosses(path, layout, fileSize, records);

    const QByteArray csv = hy3csv::toCsv(records);
    if (std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) != size_t(csv.size()) ||
        std::fflush(stdout) != 0) {
        say(QStringLiteral("hy3tool: 標準出力に書き込めません。"));
        return 1;
    }
    return 0;
}

// A fare file's CSV is far smaller: 301 records of at most 152 short fields and a name.
constexpr qint64 kMaxCsvBytes = 64 * 1024 * 1024;

int build(const QString &csvPath, const QString &outPath)
{
    const auto read = codec::ReadRegularFile(csvPath, kMaxCsvBytes);
    if (const auto *e = std::get_if<codec::FileError>(&read)) {
        say(QStringLiteral("hy3tool: %1: 読み込めません（%2）。").arg(csvPath, e->message));
        return 1;
    }
    const QByteArray &csv = std::get<QByteArray>(read);

    const auto parsed = hy3csv::fromCsv(csv);
    if (const auto *e = std::get_if<hy3csv::CsvError>(&parsed)) {
        say(QStringLiteral("hy3tool: %1: %2 行目: %3").arg(csvPath).arg(e->line).arg(e->message));
        return 1;
    }
    const QByteArray bytes = DataIo::EncodeFareFile(std::get<std::vector<StopRecord>>(parsed));

    // A failed write leaves no output, nor a damaged old one.
    if (const auto e = codec::WriteFileAtomically(outPath, bytes)) {
        say(QStringLiteral("hy3tool: %1: 書き込めません（%2）。").arg(e->file, e->message));
        return 1;
    }
    return 0;
}

bool writeOut(const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

// What the gtfs commands may read of a feed's text, all tables together.
qint64 g_textBudget = gtfs::kDefaultTextBudget;

// A feed's error, naming the feed once (an error about the archive itself names it already).
void sayFeedError(const QString &path, const gtfs::Error &e)
{
    if (e.file == path)
        say(QStringLiteral("hy3tool: %1").arg(oneLine(e.text())));
    else
        say(QStringLiteral("hy3tool: %1: %2").arg(path, oneLine(e.text())));
}

// The feed lives until the process ends: freeing millions of its strings one by one would
// only delay the exit (the gtfs commands end through finish()).
std::variant<const gtfs::Feed *, int> loadFeed(const QString &path)
{
    gtfs::LoadLimits limits;
    limits.maxTextBytes = g_textBudget;
    auto feed = gtfs::LoadFeed(path, {}, limits);
    if (const auto *e = std::get_if<gtfs::Error>(&feed)) {
        sayFeedError(path, *e);
        return 1;
    }
    const gtfs::Feed *kept = new gtfs::Feed(std::move(std::get<gtfs::Feed>(feed)));
    for (const QString &w : kept->warnings)
        say(QStringLiteral("hy3tool: %1: %2").arg(path, oneLine(w)));
    return kept;
}

// Ends a gtfs command without taking down what it built.
[[noreturn]] void finish(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// "--max-text-bytes N": N is bytes, or with K, M or G after it, KiB, MiB or GiB.
bool setTextBudget(QString v)
{
    int shift = 0;
    if (v.endsWith(u'K') || v.endsWith(u'M') || v.endsWith(u'G')) {
        shift = v.endsWith(u'K') ? 10 : v.endsWith(u'M') ? 20 : 30;
        v.chop(1);
    }
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || v.startsWith(u'+') || n <= 0 || n > (std::numeric_limits<qint64>::max() >> 31)) {
        say(QStringLiteral(
            "hy3tool: --max-text-bytes は 1 以上のバイト数です（K、M、G も使えます）。"));
        return false;
    }
    g_textBudget = n << shift;
    return true;
}

// A command's options. Each is given at most once unless it says otherwise.
struct Opt
{
    const char *name;
    bool repeats = false;
};

class Command
{
public:
    // Parses a command's arguments (those after its name); false on an option that is not
    // one of its own, one without its value, one given twice or a count of the others (the
    // file names) outside [minFiles, maxFiles].
    Command(std::initializer_list<Opt> options, const QStringList &args, qsizetype minFiles,
            qsizetype maxFiles)
    {
        for (const Opt &o : options) {
            const QString name = QString::fromLatin1(o.name);
            m_parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("V")));
            if (!o.repeats)
                m_once << name;
        }
        m_ok = m_parser.parse(QStringList{QStringLiteral("hy3tool")} + args);
        for (const QString &name : m_once)
            m_ok = m_ok && m_parser.values(name).size() <= 1;
        const qsizetype files = m_parser.positionalArguments().size();
        m_ok = m_ok && files >= minFiles && files <= maxFiles;
    }
    bool ok() const { return m_ok; }
    QString file(qsizetype i) const { return m_parser.positionalArguments().value(i); }
    bool has(const char *name) const { return m_parser.isSet(QString::fromLatin1(name)); }
    QString value(const char *name) const { return m_parser.value(QString::fromLatin1(name)); }
    QStringList values(const char *name) const
    {
        return m_parser.values(QString::fromLatin1(name));
    }

private:
    QCommandLineParser m_parser;
    QStringList m_once;
    bool m_ok = false;
};

int gtfsList(const QString &path)
{
    auto loaded = loadFeed(path);
    if (const int *code = std::get_if<int>(&loaded))
        return *code;
    const gtfs::Feed &feed = *std::get<const gtfs::Feed *>(loaded);
    QByteArray out;
    for (const gtfs::Pattern &p : feed.patterns) {
        const gtfs::Route &route = feed.routes[size_t(p.route)];
        const QString ends = feed.stops[size_t(p.stops.front())].name + QStringLiteral(" → ") +
                             feed.stops[size_t(p.stops.back())].name;
        const QStringList fields = {p.id,
                                    QString::fromStdString(route.id),
                                    p.directionId,
                                    QString::number(p.stops.size()),
                                    QString::number(p.trips.size()),
                                    route.displayName(),
                                    ends,
                                    p.hasIcFares ? QStringLiteral("IC") : QString()};
        // A tab or line end inside a name would break the columns.
        QStringList clean;
        for (QString f : fields)
            clean << f.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
        out += clean.join(u'\t').toUtf8() + '\n';
    }
    if (!writeOut(out)) {
        say(QStringLiteral("hy3tool: 標準出力に書き込めません。"));
        return 1;
    }
    return 0;
}

int gtfsBuild(const Command &c)
{
    const QString feedPath = c.file(1), patternId = c.value("pattern"), tripId = c.value("trip"),
                  outDir = c.value("o");
    QString number;
    gtfs::BuildOptions options;
    if (c.has("number")) {
        const QString v = c.value("number");
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < 0 || n > 99999 || v.startsWith(u'+')) {
            say(QStringLiteral("hy3tool: --number は 0〜99999 の数です。"));
            return 2;
        }
        number = QString::number(n);
    }
    for (const QString &v : c.values("tickets")) {
        if (v != u"stop" && v != u"stage")
            return usage();
        options.tickets = v == u"stage" ? gtfs::Tickets::Stage : gtfs::Tickets::Stop;
    }
    for (const QString &v : c.values("missing-fare")) {
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < -32768 || n > 32767) {
            say(QStringLiteral("hy3tool: --missing-fare は -32768〜32767 の数です。"));
            return 2;
        }
        options.missingFare = qint16(n);
    }
    if (number.isEmpty() || outDir.isEmpty() || patternId.isEmpty() == tripId.isEmpty())
        return usage();

    auto loaded = loadFeed(feedPath);
    if (const int *code = std::get_if<int>(&loaded))
        return *code;
    const gtfs::Feed &feed = *std::get<const gtfs::Feed *>(loaded);
    const gtfs::Pattern *pattern =
        patternId.isEmpty() ? feed.findPatternOfTrip(tripId) : feed.findPattern(patternId);
    if (!pattern) {
        say(patternId.isEmpty()
                ? QStringLiteral("hy3tool: %1: 便「%2」は stop_times.txt にありません。")
                      .arg(feedPath, tripId)
                : QStringLiteral(
                      "hy3tool: %1: 系統「%2」はありません（hy3tool gtfs list で一覧が出ます）。")
                      .arg(feedPath, patternId));
        return 1;
    }
    options.trip = tripId;
    const auto built = gtfs::BuildRoute(feed, *pattern, options);
    if (const auto *e = std::get_if<gtfs::Error>(&built)) {
        say(QStringLiteral("hy3tool: %1: %2").arg(feedPath, oneLine(e->text())));
        if (e->kind == gtfs::Error::Kind::MissingFare)
            say(QStringLiteral("hy3tool: --missing-fare V で、運賃のない組に V を書けます。"));
        return 1;
    }
    const gtfs::BuiltRoute &route = std::get<gtfs::BuiltRoute>(built);
    for (const QString &w : route.warnings)
        say(QStringLiteral("hy3tool: 注意: %1").arg(oneLine(w)));
    if (!QDir().mkpath(outDir)) {
        say(QStringLiteral("hy3tool: %1: フォルダを作れません。").arg(outDir));
        return 1;
    }
    const QString failed = gtfs::WriteRoute(route, outDir, outDir, number);
    if (!failed.isEmpty()) {
        say(QStringLiteral("hy3tool: %1").arg(failed));
        return 1;
    }
    say(QStringLiteral("hy3tool: %1 → %2: %3").arg(pattern->id, number, route.summary()));
    return 0;
}

// Notices on standard output, the count last on standard error; 1 when any is an error.
int printNotices(const std::vector<check::Notice> &notices)
{
    QByteArray out;
    for (const check::Notice &n : notices)
        out += n.line().toUtf8() + '\n';
    if (!writeOut(out)) {
        say(QStringLiteral("hy3tool: 標準出力に書き込めません。"));
        return 2;
    }
    const check::Counts c = check::Count(notices);
    say(check::CountLine(c));
    return c.errors > 0 ? 1 : 0;
}

int gtfsCheck(const Command &c)
{
    const QString feedPath = c.file(1);
    const QStringList patternIds = c.values("pattern");
    // The feed as gtfs list reads it, the fare tables once more as they stand beside it: the
    // checks look at every rule, the feed keeps only the winning ones.
    gtfs::LoadLimits limits;
    limits.maxTextBytes = g_textBudget;
    auto loaded = check::LoadFeedForCheck(feedPath, limits);
    if (const auto *e = std::get_if<gtfs::Error>(&loaded)) {
        sayFeedError(feedPath, *e);
        return 2;
    }
    const gtfs::Feed &feed = std::get<check::FeedForCheck>(loaded).feed;
    std::vector<const gtfs::Pattern *> patterns;
    for (const QString &id : patternIds) {
        const gtfs::Pattern *p = feed.findPattern(id);
        if (!p) {
            say(QStringLiteral(
                    "hy3tool: %1: 系統「%2」はありません（hy3tool gtfs list で一覧が出ます）。")
                    .arg(feedPath, id));
            return 2;
        }
        if (std::find(patterns.begin(), patterns.end(), p) == patterns.end())
            patterns.push_back(p);
    }
    if (patternIds.isEmpty()) {
        for (const gtfs::Pattern &p : feed.patterns)
            patterns.push_back(&p);
    }
    return printNotices(std::get<check::FeedForCheck>(loaded).check.run(feed, patterns));
}

std::optional<QByteArray> readWhole(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("hy3tool: %1: 開けません（%2）。").arg(path, in.errorString()));
        return std::nullopt;
    }
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        say(QStringLiteral("hy3tool: %1: 読み込めません（%2）。").arg(path, in.errorString()));
        return std::nullopt;
    }
    return bytes;
}

int fileCheck(const Command &c)
{
    const QString farePath = c.file(0), namesPath = c.value("names");
    const auto bytes = readWhole(farePath);
    if (!bytes)
        return 2;
    std::optional<QByteArray> names;
    if (!namesPath.isEmpty()) {
        names = readWhole(namesPath);
        if (!names)
            return 2;
    }
    return printNotices(check::CheckFareFile(*bytes, names));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    codec::IgnoreFileSizeSignal();
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    if (command == u"gtfs") {
        // The budget is looked at first, wherever it stands after "gtfs", the subcommand's
        // name included.
        const qsizetype at = rest.indexOf(QStringLiteral("--max-text-bytes"));
        if (at >= 0 && !setTextBudget(rest.value(at + 1)))
            return 2;
        const Opt budget{"max-text-bytes"};
        // Also for "--max-text-bytes=N", which the look above does not see.
        const auto takeBudget = [](const Command &c) {
            if (!c.ok())
                return usage();
            return c.has("max-text-bytes") && !setTextBudget(c.value("max-text-bytes")) ? 2 : 0;
        };
        const QString sub = Command({budget,
                                     {"pattern", true},
                                     {"trip"},
                                     {"number"},
                                     {"o"},
                                     {"tickets", true},
                                     {"missing-fare", true},
                                     {"names"}},
                                    rest, 0, 99)
                                .file(0);
        if (sub == u"list") {
            const Command c({budget}, rest, 2, 2);
            if (const int refused = takeBudget(c))
                return refused;
            finish(gtfsList(c.file(1)));
        }
        if (sub == u"build") {
            const Command c({budget,
                             {"pattern"},
                             {"trip"},
                             {"number"},
                             {"o"},
                             {"tickets", true},
                             {"missing-fare", true}},
                            rest, 2, 2);
            if (const int refused = takeBudget(c))
                return refused;
            finish(gtfsBuild(c));
        }
        if (sub == u"check") {
            const Command c({budget, {"pattern", true}}, rest, 2, 2);
            if (const int refused = takeBudget(c))
                return refused;
            finish(gtfsCheck(c));
        }
        return usage();
    }
    if (command == u"check") {
        const Command c({{"names"}}, rest, 1, 1);
        return c.ok() ? fileCheck(c) : usage();
    }
    if (command == u"dump") {
        const Command c({}, rest, 1, 1);
        return c.ok() ? dump(c.file(0)) : usage();
    }
    if (command == u"build") {
        const Command c({{"o"}}, rest, 1, 1);
        return c.ok() && c.has("o") ? build(c.file(0), c.value("o")) : usage();
    }
    return usage();
}

/*
 * Turns the bytes of a times file into a Timetable and a Timetable back into bytes. ParseTimes
 * pulls records one at a time from the CSV reader, groups the rows into trips, has FillTimes
 * complete each trip and sorts the trips last, because the sort key needs filled times. A failure
 * at any step ends the parse with a TimesError, so no half-read Timetable comes out. The column
 * table at the top serves both directions, and ReadTimes adds only the file access.
 */
#include "TimesFile.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "codec/CsvRecords.h"
#include "codec/FileNames.h"
#include "codec/SafeFile.h"

namespace timetable {

namespace {

// Indexed by Column, so the two lists must keep the same order; it is also the order in which
// EncodeTimes writes the header and the fields.
const char *const kColumns[] = {"trip_id",   "record",      "stop_id",       "arrival",
                                "departure", "pickup_type", "drop_off_type", "shape_dist_traveled"};
enum Column {
    TripId,
    Record,
    StopId,
    Arrival,
    Departure,
    Pickup,
    DropOff,
    ShapeDist,
    kColumnCount
};

struct Field
{
    QString text;
    qsizetype at = 0; // where the field starts in the text, in bytes
};

// The 1-based line and character column of a byte in the text.
std::pair<int, int> placeOf(QByteArrayView text, qsizetype at)
{
    const QByteArrayView before = text.first(at);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return {int(line), int(column)};
}

QString quoted(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    // Inner quotes are doubled before the outer ones go on, or the outer ones would be doubled
    // too: a"b becomes "a""b".
    QString t = text;
    t.replace(u'"', QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

bool hasDist(const TimedStop &s)
{
    return !std::isnan(s.shapeDist);
}

} // namespace

// A linear search. The pointer is into trips and holds only until that vector is changed or
// destroyed.
const Trip *Timetable::find(const QString &tripId) const
{
    for (const Trip &t : trips) {
        if (t.id == tripId)
            return &t;
    }
    return nullptr;
}

std::optional<qint32> ParseTime(QStringView text)
{
    // split keeps empty parts, so "7::00" still has three and falls at the length check.
    // "07:01:30" gives 7 × 3600 + 60 + 30 = 25290.
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() != 3)
        return {};
    qint32 v[3];
    for (int i = 0; i < 3; ++i) {
        const QStringView p = parts[i];
        // Only the hour may have a single digit. The limit of two digits also bounds the result at
        // 99:59:59, which is 359999.
        if (p.size() < (i == 0 ? 1 : 2) || p.size() > 2)
            return {};
        v[i] = 0;
        for (QChar c : p) {
            // Compared with the ASCII digits, so signs, blanks and full-width digits are refused.
            if (c < u'0' || c > u'9')
                return {};
            v[i] = v[i] * 10 + (c.unicode() - u'0');
        }
    }
    if (v[1] > 59 || v[2] > 59)
        return {};
    return v[0] * 3600 + v[1] * 60 + v[2];
}

QString FormatTime(qint32 seconds)
{
    // A negative value is the mark for a time not given; the empty text becomes an empty field in
    // EncodeTimes.
    if (seconds < 0)
        return {};
    // Hours are not wrapped at 24: 90600 gives "25:10:00".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int FillTimes(std::span<TimedStop> stops)
{
    // After this loop a stop has both times or neither, so the code below need test only one of
    // them.
    for (TimedStop &s : stops) {
        if (s.arrival < 0)
            s.arrival = s.departure;
        if (s.departure < 0)
            s.departure = s.arrival;
    }
    const int n = int(stops.size());
    if (n == 0)
        return -1;
    // Interpolation needs a timed stop on either side. Both ends are checked before the pass,
    // which also keeps the search for the next timed stop inside the span.
    if (stops[0].departure < 0)
        return 0;
    if (stops[size_t(n - 1)].arrival < 0)
        return n - 1;
    int before = 0;
    for (int i = 1; i < n; ++i) {
        if (stops[size_t(i)].arrival >= 0) {
            before = i;
            continue;
        }
        int after = i + 1;
        while (stops[size_t(after)].arrival < 0)
            ++after;
        const TimedStop &a = stops[size_t(before)];
        const TimedStop &b = stops[size_t(after)];
        // From leaving a to arriving at b, so the time spent standing at either stop is not shared
        // out.
        const double span = double(b.arrival) - double(a.departure);
        for (int k = i; k < after; ++k) {
            TimedStop &s = stops[size_t(k)];
            // By count: a left at 25200, b reached at 25380 and two stops between give shares of
            // 1/3 and 2/3, hence 25260 and 25320.
            double f = double(k - before) / double(after - before);
            // The share by distance is chosen stop by stop. Requiring b to lie beyond a rules out
            // a division by zero, and the clamp keeps a stop whose distance is outside the pair
            // within their times. Distances 0, 300 and 1000 give 0.3.
            if (hasDist(a) && hasDist(b) && hasDist(s) && b.shapeDist > a.shapeDist)
                f = std::clamp((s.shapeDist - a.shapeDist) / (b.shapeDist - a.shapeDist), 0.0, 1.0);
            s.arrival = s.departure = a.departure + qint32(std::lround(span * f));
        }
        before = after;
        // The loop's own step then moves past this stop, which is timed and already serves as
        // before.
        i = after;
    }
    return -1;
}

Result<Timetable> ParseTimes(QByteArrayView bytes, const QString &fileName)
{
    // Removed before any position is taken, so byte offsets and columns count from the first
    // character after the mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const auto error = [&](int line, int column, const QString &message) {
        TimesError e;
        e.kind = TimesErrorKind::Format;
        e.file = fileName;
        e.line = line;
        e.column = column;
        e.message = message;
        return e;
    };
    // Columns count characters, so the text must decode before anything is read.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    // The decoder converts only when its result is made into a QString, so the text is built and
    // dropped just to bring hasError() up to date.
    if (utf8.hasError())
        return error(0, 0, QStringLiteral("UTF-8 ではありません。"));
    if (bytes.isEmpty())
        return error(0, 0, QStringLiteral("見出しの行がありません。"));
    const auto errorAt = [&](qsizetype at, const QString &message) {
        const auto [line, column] = placeOf(bytes, at);
        return error(line, column, message);
    };

    // A CR that ends the last line ends it after a quoted field too (after a bare one the
    // reader drops it).
    if (bytes.endsWith("\"\r"))
        bytes.chop(1);
    // Built on the same trimmed view that placeOf uses, so the reader's offsets fit bytes
    // directly.
    codec::CsvRecordReader reader(bytes, codec::CsvRecordReader::LineEnds::LfOrCrLf);
    // Both vectors are reused for the next record; a pointer to a Field is good only until
    // readRecord runs again.
    std::vector<QByteArray> raw;
    std::vector<Field> fields;
    // A record's fields, or its fault's message.
    const auto readRecord = [&]() -> std::optional<QString> {
        if (!reader.next(raw))
            return reader.fault() == codec::CsvRecordReader::Fault::BareQuote
                       ? QStringLiteral("引用符が欄の途中にあります。")
                       : QStringLiteral("引用符が閉じていません。");
        fields.resize(raw.size());
        for (size_t i = 0; i < raw.size(); ++i)
            fields[i] = {QString::fromUtf8(raw[i]), reader.fieldStarts()[i]};
        return {};
    };
    if (const auto fault = readRecord())
        return errorAt(reader.faultAt(), *fault);
    // For each known column its position in this file, or -1. The header "record,trip_id" gives 0
    // for Record and 1 for TripId. Unknown names are passed over.
    int at[kColumnCount];
    std::fill(std::begin(at), std::end(at), -1);
    for (int f = 0; f < int(fields.size()); ++f) {
        for (int c = 0; c < kColumnCount; ++c) {
            if (fields[size_t(f)].text.trimmed() == QLatin1String(kColumns[c])) {
                if (at[c] >= 0)
                    return errorAt(fields[size_t(f)].at,
                                   QStringLiteral("列 %1 が二つあります。").arg(kColumns[c]));
                at[c] = f;
            }
        }
    }
    // The other columns may be absent; their members then keep the defaults of TimedStop.
    for (int c : {TripId, Record, Arrival, Departure}) {
        if (at[c] < 0)
            return error(1, 1, QStringLiteral("列 %1 がありません。").arg(kColumns[c]));
    }

    Timetable out;
    QHash<QString, size_t> tripAt;
    std::vector<int> firstLine; // per trip, for the interpolation's message
    while (!reader.atEnd()) {
        if (const auto fault = readRecord())
            return errorAt(reader.faultAt(), *fault);
        const int lineNo = int(reader.recordLine());
        // A line of blanks (a bare field of them alone) is no record.
        if (fields.size() == 1 && bytes[fields[0].at] != '"' && fields[0].text.trimmed().isEmpty())
            continue;
        // Null both for a column the header lacks and for a row that ends before it. A required
        // field then fails through missing, which points at the record's end because there is no
        // field to point at.
        const auto field = [&](int c) -> const Field * {
            return at[c] >= 0 && at[c] < int(fields.size()) ? &fields[size_t(at[c])] : nullptr;
        };
        const auto missing = [&](int c) {
            return errorAt(reader.recordEnd(),
                           QStringLiteral("%1 がありません。").arg(kColumns[c]));
        };
        TimedStop s;
        const Field *trip = field(TripId);
        // trip_id is taken as written, blanks included, so "T1 " and "T1" are two trips; the
        // numbers and times are trimmed.
        if (!trip || trip->text.isEmpty())
            return trip ? errorAt(trip->at, QStringLiteral("trip_id が空です。")) : missing(TripId);
        const Field *record = field(Record);
        if (!record)
            return missing(Record);
        bool ok = false;
        s.record = record->text.trimmed().toInt(&ok);
        if (!ok || s.record < 1 || s.record > 301)
            return errorAt(
                record->at,
                QStringLiteral("record「%1」は 1〜301 の数ではありません。").arg(record->text));
        if (const Field *id = field(StopId))
            s.stopId = id->text;
        for (int c : {Arrival, Departure}) {
            const Field *f = field(c);
            if (!f)
                return missing(c);
            const QString t = f->text.trimmed();
            // An empty time stays -1 for now. Whether the trip can do without it shows only when
            // its rows are all in.
            if (t.isEmpty())
                continue;
            const std::optional<qint32> v = ParseTime(t);
            if (!v)
                return errorAt(f->at, QStringLiteral("%1「%2」は HH:MM:SS の時刻ではありません。")
                                          .arg(kColumns[c], f->text));
            (c == Arrival ? s.arrival : s.departure) = *v;
        }
        if (s.arrival >= 0 && s.departure >= 0 && s.departure < s.arrival)
            return errorAt(field(Departure)->at,
                           QStringLiteral("departure が arrival より前です。"));
        for (int c : {Pickup, DropOff}) {
            const Field *f = field(c);
            if (!f || f->text.trimmed().isEmpty())
                continue;
            const int v = f->text.trimmed().toInt(&ok);
            if (!ok || v < 0 || v > 3)
                return errorAt(
                    f->at,
                    QStringLiteral("%1「%2」は 0〜3 ではありません。").arg(kColumns[c], f->text));
            (c == Pickup ? s.pickupType : s.dropOffType) = quint8(v);
        }
        if (const Field *f = field(ShapeDist); f && !f->text.trimmed().isEmpty()) {
            s.shapeDist = f->text.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(s.shapeDist) || s.shapeDist < 0)
                return errorAt(
                    f->at, QStringLiteral("shape_dist_traveled「%1」は 0 以上の数ではありません。")
                               .arg(f->text));
        }

        // A trip's rows need not stand together in the file. The hash holds indexes, not pointers,
        // because out.trips moves its elements when it grows.
        auto it = tripAt.find(trip->text);
        if (it == tripAt.end()) {
            it = tripAt.insert(trip->text, out.trips.size());
            out.trips.push_back({trip->text, {}});
            firstLine.push_back(lineNo);
        }
        Trip &t = out.trips[it.value()];
        if (!t.stops.empty()) {
            const TimedStop &prev = t.stops.back();
            if (s.record <= prev.record)
                return errorAt(
                    record->at,
                    QStringLiteral("便 %1 の record が前の行（%2）より大きくありません。")
                        .arg(t.id)
                        .arg(prev.record));
            // Times never go back; compared against the last stop that has one.
            const qint32 mine = s.arrival >= 0 ? s.arrival : s.departure;
            // Looks back past untimed stops: after 07:00:00 and a stop without times, 06:59:00 is
            // still refused. An equal time is accepted.
            qint32 last = -1;
            for (auto p = t.stops.rbegin(); p != t.stops.rend() && last < 0; ++p)
                last = p->departure >= 0 ? p->departure : p->arrival;
            if (mine >= 0 && last >= 0 && mine < last)
                return errorAt(field(Arrival)->at,
                               QStringLiteral("便 %1 の時刻が前の停留所より前です。").arg(t.id));
        }
        t.stops.push_back(std::move(s));
    }
    for (size_t i = 0; i < out.trips.size(); ++i) {
        Trip &t = out.trips[i];
        // Run once the rows are complete, since a gap needs the timed stop after it. The error
        // names the trip's first row, not the untimed one.
        const int bad = FillTimes(t.stops);
        if (bad >= 0)
            return error(firstLine[i], 1,
                         QStringLiteral("便 %1 の%2の停留所（record %3）に時刻がありません。")
                             .arg(t.id, bad == 0 ? QStringLiteral("最初") : QStringLiteral("最後"))
                             .arg(t.stops[size_t(bad)].record));
    }
    // Must follow FillTimes: a first stop given only an arrival has its departure from there. Trip
    // ids are unique here, so the order is fully determined.
    std::stable_sort(out.trips.begin(), out.trips.end(), [](const Trip &a, const Trip &b) {
        if (a.firstDeparture() != b.firstDeparture())
            return a.firstDeparture() < b.firstDeparture();
        return a.id < b.id;
    });
    return out;
}

Result<Timetable> ReadTimes(const QString &path)
{
    // Regular files only, bounded: a FIFO or a device in the file's place is an error at once.
    constexpr qint64 kMaxBytes = 256 * 1024 * 1024;
    const auto read = codec::ReadRegularFile(path, kMaxBytes);
    if (const auto *f = std::get_if<codec::FileError>(&read)) {
        TimesError e;
        e.kind = TimesErrorKind::Unreadable;
        e.file = path;
        e.message = QStringLiteral("読めません（%1）。").arg(f->message);
        return e;
    }
    // ParseTimes gets a view of the bytes in read; the Timetable holds strings of its own and may
    // outlive them.
    return ParseTimes(std::get<QByteArray>(read), path);
}

QByteArray EncodeTimes(const Timetable &timetable)
{
    // Pointers are sorted, so the caller's timetable stays as it is and need not be in order.
    std::vector<const Trip *> trips;
    for (const Trip &t : timetable.trips)
        trips.push_back(&t);
    std::stable_sort(trips.begin(), trips.end(), [](const Trip *a, const Trip *b) {
        if (a->firstDeparture() != b->firstDeparture())
            return a->firstDeparture() < b->firstDeparture();
        return a->id < b->id;
    });
    QString out;
    for (int c = 0; c < kColumnCount; ++c)
        out += QLatin1String(kColumns[c]) + (c + 1 < kColumnCount ? u',' : u'\n');
    for (const Trip *t : trips) {
        std::vector<const TimedStop *> stops;
        for (const TimedStop &s : t->stops)
            stops.push_back(&s);
        std::stable_sort(stops.begin(), stops.end(), [](const TimedStop *a, const TimedStop *b) {
            return a->record < b->record;
        });
        for (const TimedStop *s : stops) {
            out += quoted(t->id) + u',' + QString::number(s->record) + u',' + quoted(s->stopId) +
                   u',' + FormatTime(s->arrival) + u',' + FormatTime(s->departure) + u',' +
                   QString::number(s->pickupType) + u',' + QString::number(s->dropOffType) + u',';
            // Ten significant digits at most. Without a distance the field stays empty, which
            // ParseTimes reads back as NaN.
            if (hasDist(*s))
                out += QString::number(s->shapeDist, 'g', 10);
            out += u'\n';
        }
    }
    return out.toUtf8();
}

QString TimesFilePath(const QString &fareFolder, const QString &routeFileName)
{
    return codec::FindFileIgnoringCase(
        codec::JoinFolder(fareFolder, routeFileName + QStringLiteral("times.csv")));
}

} // namespace timetable

// The fare checks over one small feed of our own: a clean copy, and copies with one fault
// planted each, which must give exactly the notices of that fault. Then fare files.
#include <QTest>

#include <functional>

#include "check/FareCheck.h"
#include "codec/Cp932.h"
#include "codec/LeIo.h"
#include "fare/FareFile.h"

using Files = gtfs::FeedFiles;

namespace {

// Route R1 本町線 runs 本町 (Z1) - 中町 (Z2) - 新町 (Z3) - 北町 and back; 北町 is a pole whose
// zone comes from its station. Fares by zone distance, both ways alike: 150, 200, 250 yen with
// IC prices 3 yen off each; every stop has a reading.
Files clean()
{
    QByteArray rules = "fare_id,route_id,origin_id,destination_id,contains_id\n";
    // All twelve ordered pairs get a rule, and the fare is chosen by distance: Z1 → Z4 and Z4 → Z1
    // both get F3. With both ways alike, the clean feed gives no direction notice.
    for (int a = 1; a <= 4; ++a)
        for (int b = 1; b <= 4; ++b)
            if (a != b)
                rules += "F" + QByteArray::number(std::abs(a - b)) + ",R1,Z" +
                         QByteArray::number(a) + ",Z" + QByteArray::number(b) + ",\n";
    // S4 has no zone and no reading of its own; both are on its station ST, so the clean copy also
    // shows that a pole takes them from its parent. In stop_times a 1 means no boarding or no
    // alighting: T1 only takes on at S1 and only sets down at S4.
    return {
        {QStringLiteral("stops.txt"), "stop_id,stop_name,zone_id,parent_station,location_type\n"
                                      "S1,本町,Z1,,0\nS2,中町,Z2,,0\nS3,新町,Z3,,0\n"
                                      "ST,北町,Z4,,1\nS4,北町,,ST,0\n"},
        {QStringLiteral("routes.txt"), "route_id,route_long_name\nR1,本町線\n"},
        {QStringLiteral("trips.txt"), "route_id,trip_id,direction_id\nR1,T1,0\nR1,T2,1\n"},
        {QStringLiteral("stop_times.txt"),
         "trip_id,stop_id,stop_sequence,pickup_type,drop_off_type\n"
         "T1,S1,1,0,1\nT1,S2,2,0,0\nT1,S3,3,0,0\nT1,S4,4,1,0\n"
         "T2,S4,1,0,1\nT2,S3,2,0,0\nT2,S2,3,0,0\nT2,S1,4,1,0\n"},
        {QStringLiteral("fare_attributes.txt"), "fare_id,price,currency_type,payment_method,"
                                                "transfers,ic_price\n"
                                                "F1,150,JPY,0,,147\nF2,200,JPY,0,,197\n"
                                                "F3,250,JPY,0,,247\n"},
        {QStringLiteral("fare_rules.txt"), rules},
        {QStringLiteral("translations.txt"), "table_name,field_name,language,translation,"
                                             "record_id,record_sub_id,field_value\n"
                                             "stops,stop_name,ja-Hrkt,ほんまち,S1,,\n"
                                             "stops,stop_name,ja-Hrkt,なかまち,S2,,\n"
                                             "stops,stop_name,ja-Hrkt,しんまち,S3,,\n"
                                             "stops,stop_name,ja-Hrkt,きたまち,ST,,\n"},
    };
}

void replace(Files &f, const char *file, const QByteArray &from, const QByteArray &to)
{
    QByteArray &bytes = f[QString::fromLatin1(file)];
    // Catches a plant whose text no longer matches clean(). QVERIFY2 marks the test as failed but
    // returns only from this helper, so the caller carries on with the file unchanged. Every
    // occurrence of the text is replaced.
    QVERIFY2(bytes.contains(from), from.constData());
    bytes.replace(from, to);
}

void append(Files &f, const char *file, const QByteArray &rows)
{
    // Rows must bring their own line ends. A mistyped file name would add a new entry with no
    // header line.
    f[QString::fromLatin1(file)] += rows;
}

// A route of its own over new stops, each in a zone of its own, fares growing with the
// distance (so no two stops share a fare stage), readings on every stop.
void addLongRoute(Files &f, const QByteArray &route, int stops, bool zoned)
{
    // The route name starts every id made here, so R4S0 or R4Z0 cannot clash with the ids of
    // clean(). The direction is left empty in trips.txt, and the trip runs one way.
    append(f, "routes.txt", route + ",長い線\n");
    append(f, "trips.txt", route + "," + route + "T,\n");
    for (int i = 0; i < stops; ++i) {
        const QByteArray s = route + "S" + QByteArray::number(i);
        append(f, "stops.txt",
               s + ",停留所" + QByteArray::number(i) + "," +
                   (zoned ? route + "Z" + QByteArray::number(i) : "") + ",,0\n");
        // Sequence numbers count from 1, and the two zeros let passengers on and off at each stop,
        // so every pair in running order needs a fare.
        append(f, "stop_times.txt", route + "T," + s + "," + QByteArray::number(i + 1) + ",0,0\n");
        append(f, "translations.txt", "stops,stop_name,ja-Hrkt,ていりゅうじょ," + s + ",,\n");
    }
    // Without zones one rule on the route prices every pair. Rules by pair for 302 stops would
    // come to 302 × 301 / 2 = 45451 rows.
    if (!zoned) {
        append(f, "fare_attributes.txt", route + "F,210,JPY,0,,\n");
        append(f, "fare_rules.txt", route + "F," + route + ",,,\n");
        return;
    }
    // A ride over d stops costs 100 + 10 × d: 110 yen for one stop and 830 for the 73 from end to
    // end of a route with 74. Fares that grow with each stop bring no fare-decreases notice. None
    // has an IC price, so the route is not partly priced for IC either.
    for (int d = 1; d < stops; ++d)
        append(f, "fare_attributes.txt",
               route + "F" + QByteArray::number(d) + "," + QByteArray::number(100 + 10 * d) +
                   ",JPY,0,,\n");
    // Only pairs with a before b are written, because the trip has no way back.
    for (int a = 0; a < stops; ++a)
        for (int b = a + 1; b < stops; ++b)
            append(f, "fare_rules.txt",
                   route + "F" + QByteArray::number(b - a) + "," + route + "," + route + "Z" +
                       QByteArray::number(a) + "," + route + "Z" + QByteArray::number(b) + ",\n");
}

// One row of the table: a fault and the exact notices it must give, in order.
struct Plant
{
    // Names the test row. everyCodeIsPlanted also looks for each notice code among the tags, so a
    // tag that is a code must be spelled just like it.
    const char *tag;
    // Edits a fresh clean() feed, so the faults of different rows never mix.
    std::function<void(Files &)> apply;
    // Written as keys() joins them, with one space between fields and empty fields kept. A notice
    // on the feed has no pattern, from or to, which leaves four spaces before its subject; a
    // trailing space stands for an empty subject.
    QStringList expected; // severity, code, pattern, from, to, subject
};

// R1:1 is the way out, trip T1, and R1:2 the way back, trip T2. A fault on a pair is often planted
// both ways, since a fare changed one way only would add direction-differs notices. The table is
// built once and lives to the end of the program, so indexes and references into it stay good.
const std::vector<Plant> &plants()
{
    static const std::vector<Plant> table = {
        {"clean", [](Files &) {}, {}},
        {"missing-fare",
         [](Files &f) { replace(f, "fare_rules.txt", "F2,R1,Z1,Z3,\n", ""); },
         {"error missing-fare R1:1 S1 S3 "}},
        {"missing fare where no one boards",
         [](Files &f) {
             replace(f, "fare_rules.txt", "F2,R1,Z1,Z3,\n", "");
             // The second value is pickup_type: with 1 no one boards T1 at S1, so the pair S1 → S3
             // is never ridden and its missing fare is no fault.
             replace(f, "stop_times.txt", "T1,S1,1,0,1", "T1,S1,1,1,1");
         },
         {}},
        {"missing fare where no one alights",
         [](Files &f) {
             replace(f, "fare_rules.txt", "F2,R1,Z1,Z3,\n", "");
             // The last value is drop_off_type: with 1 no one leaves T1 at S3, so again the
             // unpriced pair is never ridden.
             replace(f, "stop_times.txt", "T1,S3,3,0,0", "T1,S3,3,0,1");
         },
         {}},
        {"fare-decreases",
         [](Files &f) {
             // 本町 → 新町 250 yen, → 北町 200 yen; the same both ways.
             for (const char *rule : {"2,R1,Z1,Z3", "2,R1,Z3,Z1"})
                 replace(f, "fare_rules.txt", QByteArray("F") + rule,
                         QByteArray("F3") + (rule + 1));
             // rule + 1 steps over the old fare's digit: "3,R1,Z1,Z4" becomes ",R1,Z1,Z4", and F2
             // goes in front. From 本町 the fares are now 150, 250, 200, which falls at 北町. On the
             // way back 北町 pays 150, 200, 200, which does not fall, so only R1:1 gets a notice.
             for (const char *rule : {"3,R1,Z1,Z4", "3,R1,Z4,Z1"})
                 replace(f, "fare_rules.txt", QByteArray("F") + rule,
                         QByteArray("F2") + (rule + 1));
         },
         {"warning fare-decreases R1:1 S1 S4 F2"}},
        {"direction-differs",
         [](Files &f) { replace(f, "fare_rules.txt", "F1,R1,Z1,Z2", "F2,R1,Z1,Z2"); },
         {"info direction-differs R1:1 S1 S2 F2", "info direction-differs R1:2 S2 S1 F1"}},
        {"ic-above-cash",
         [](Files &f) {
             // The IC price of 160 is now above the cash price of 150. The fault belongs to the
             // fare and not to a pair, so there is one notice, with no pattern, however many rides
             // use F1.
             replace(f, "fare_attributes.txt", "F1,150,JPY,0,,147", "F1,150,JPY,0,,160");
         },
         {"warning ic-above-cash    F1"}},
        {"ic-partial",
         [](Files &f) { replace(f, "fare_attributes.txt", "F3,250,JPY,0,,247", "F3,250,JPY,0,,"); },
         {"warning ic-partial    R1"}},
        {"zero-fare",
         [](Files &f) {
             // F0 has an IC price of 0 and not an empty one; an empty one would leave R1 partly
             // priced for IC and add a second notice.
             append(f, "fare_attributes.txt", "F0,0,JPY,0,,0\n");
             // The same pair is made free both ways, so the directions agree and each pattern
             // reports its own zero fare.
             replace(f, "fare_rules.txt", "F1,R1,Z2,Z3", "F0,R1,Z2,Z3");
             replace(f, "fare_rules.txt", "F1,R1,Z3,Z2", "F0,R1,Z3,Z2");
         },
         {"warning zero-fare R1:1 S2 S3 F0", "warning zero-fare R1:2 S3 S2 F0"}},
        {"unused-fare",
         [](Files &f) { append(f, "fare_attributes.txt", "F9,500,JPY,0,,497\n"); },
         {"warning unused-fare    F9"}},
        {"unknown-fare",
         [](Files &f) { append(f, "fare_rules.txt", "FX,R1,Z1,Z2,\n"); },
         {"warning unknown-fare    FX"}},
        {"unknown-zone",
         [](Files &f) { append(f, "fare_rules.txt", "F3,R1,Z9,Z1,\n"); },
         {"warning unknown-zone    Z9"}},
        {"unknown-route",
         [](Files &f) { append(f, "fare_rules.txt", "F3,R9,Z1,Z4,\n"); },
         {"warning unknown-route    R9"}},
        {"stop-without-zone",
         [](Files &f) {
             // Priced all the same through the route's own fare, but by no zone.
             replace(f, "stops.txt", "S2,中町,Z2,", "S2,中町,,");
             // No stop is left in Z2, so rules that still named it would count as naming an
             // unknown zone. They are taken out by row.
             QByteArray &rules = f[QStringLiteral("fare_rules.txt")];
             QList<QByteArray> rows = rules.split('\n');
             rows.removeIf([](const QByteArray &row) { return row.contains("Z2"); });
             // The text ends in a line break, so split leaves an empty last piece and join ends in
             // a line break again; the added rule starts on its own line. F1 for the whole route
             // then prices each pair to or from S2 at 150 yen.
             rules = rows.join('\n') + "F1,R1,,,\n";
         },
         {"warning stop-without-zone    S2"}},
        {"duplicate-rule",
         [](Files &f) { append(f, "fare_rules.txt", "F1,R1,Z1,Z2,\nF1,R1,Z1,Z2,\n"); },
         {"warning duplicate-rule    F1"}},
        {"duplicate rules the import skips",
         [](Files &f) { append(f, "fare_rules.txt", "F3,R1,Z1,Z4,Z2\nF3,R1,Z1,Z4,Z2\n"); },
         {"warning duplicate-rule    F3"}},
        {"conflicting-rule",
         [](Files &f) { append(f, "fare_rules.txt", "F2,R1,Z1,Z2,\n"); },
         {"info conflicting-rule R1:1 S1 S2 F1"}},
        {"loop-stop",
         [](Files &f) {
             append(f, "routes.txt", "R3,循環線\n");
             append(f, "trips.txt", "R3,C1,\n");
             // The trip calls at S1 first and last. One notice names the stop, not one for each
             // call.
             append(f, "stop_times.txt", "C1,S1,1,0,0\nC1,S2,2,0,0\nC1,S3,3,0,0\nC1,S1,4,0,0\n");
             append(f, "fare_attributes.txt", "F5,200,JPY,0,,\n");
             // With no origin or destination the rule prices every pair on R3. F5 has no IC price,
             // but it is the route's only fare, so nothing is partial.
             append(f, "fare_rules.txt", "F5,R3,,,\n");
         },
         {"info loop-stop R3:1   S1"}},
        {"too-many-tickets",
         [](Files &f) { addLongRoute(f, "R4", 74, true); },
         {"error too-many-tickets R4:1   "}},
        {"too-many-stops",
         [](Files &f) { addLongRoute(f, "R5", 302, false); },
         {"error too-many-stops R5:1   "}},
        {"not-cp932",
         [](Files &f) { replace(f, "stops.txt", "S3,新町", "S3,新町\xF0\x9F\x9A\x8C"); },
         {"warning not-cp932    S3"}},
        {"missing-reading",
         [](Files &f) {
             // Only the reading goes; the stop keeps its name and zone, so no fare is touched.
             replace(f, "translations.txt", "stops,stop_name,ja-Hrkt,しんまち,S3,,\n", "");
         },
         {"info missing-reading    S3"}},
    };
    return table;
}

// Feeds laid out as operators publish them: poles of a stop sharing its zone, fares by route
// and pair or flat, boarding-only and alighting-only stops of a highway coach.
Files operatorFeed(const QByteArray &form)
{
    // Stop i has the id 100 + i, which is also its zone where zones are used; names and readings
    // run in step with it.
    const char *names[] = {"駅前", "市役所前", "中央公園", "営業所"};
    const char *readings[] = {"えきまえ", "しやくしょまえ", "ちゅうおうこうえん", "えいぎょうしょ"};
    QByteArray stops = "stop_id,stop_name,zone_id,parent_station,location_type\n";
    QByteArray times = "trip_id,stop_id,stop_sequence,pickup_type,drop_off_type\n";
    QByteArray tr = "table_name,field_name,language,translation,record_id,record_sub_id,"
                    "field_value\n";
    const bool coach = form == "coach";
    for (int i = 0; i < 4; ++i) {
        const QByteArray id = QByteArray::number(100 + i);
        // In the flat forms the zones stay empty. No rule there goes by zone, so this must not be
        // reported as a stop without a zone.
        const QByteArray zone = form == "flat" || form == "flat for all" ? "" : id;
        // The stop itself, and one pole a way, each pole in the stop's zone.
        stops += id + "," + names[i] + ",,,1\n";
        // The _01 poles serve the way out and the _02 poles the way back. Zone and reading are
        // split here: the zone is on the pole, the reading on the parent stop.
        stops += id + "_01," + names[i] + "," + zone + "," + id + ",0\n";
        stops += id + "_02," + names[i] + "," + zone + "," + id + ",0\n";
        tr += QByteArray("stops,stop_name,ja-Hrkt,") + readings[i] + "," + id + ",,\n";
        // A coach takes passengers on at the first two stops and sets them down at the rest.
        const QByteArray on = coach && i >= 2 ? "1" : "0", off = coach && i < 2 ? "1" : "0";
        // The flags say what is not possible: on = 1 means no boarding, off = 1 no alighting.
        times += "T1," + id + "_01," + QByteArray::number(i + 1) + "," + on + "," + off + "\n";
        // T2 calls at the stops in reverse: i = 0 gives 103_02 with sequence 1, i = 3 gives 100_02
        // with sequence 4. The coach has no way back.
        if (!coach)
            times +=
                "T2," + QByteArray::number(103 - i) + "_02," + QByteArray::number(i + 1) + ",0,0\n";
    }
    QByteArray rules = "fare_id,route_id,origin_id,destination_id,contains_id\n";
    if (form == "flat")
        rules += "F1,R1,,,\n";
    else if (form == "flat for all")
        rules += "F1,,,,\n";
    // startsWith covers both flat forms, whose single rule has been written above.
    for (int a = 0; a < 4 && !form.startsWith("flat"); ++a) {
        for (int b = 0; b < 4; ++b) {
            // The coach has just four pairs that can be ridden: 100 → 102 (F2), 100 → 103 (F3),
            // 101 → 102 (F1) and 101 → 103 (F2). These still use all three fares, so none is
            // reported as unused.
            if (a == b || (coach && (a >= 2 || b < 2)))
                continue;
            // The zones form leaves route_id empty, which makes a rule hold for every route; the
            // others name R1.
            rules += "F" + QByteArray::number(std::abs(a - b)) + "," +
                     (form == "zones" ? "" : "R1") + "," + QByteArray::number(100 + a) + "," +
                     QByteArray::number(100 + b) + ",\n";
        }
    }
    // The fare list follows the form as well: the flat forms list F1 alone, because F2 and F3
    // would have no rule and be reported as unused.
    return {
        {QStringLiteral("stops.txt"), stops},
        {QStringLiteral("routes.txt"), "route_id,route_long_name\nR1,中央線\n"},
        {QStringLiteral("trips.txt"), coach ? "route_id,trip_id,direction_id\nR1,T1,0\n"
                                            : "route_id,trip_id,direction_id\nR1,T1,0\nR1,T2,1\n"},
        {QStringLiteral("stop_times.txt"), times},
        {QStringLiteral("fare_attributes.txt"),
         form.startsWith("flat") ? "fare_id,price,currency_type,payment_method,transfers,ic_price\n"
                                   "F1,220,JPY,0,0,220\n"
                                 : "fare_id,price,currency_type,payment_method,transfers,ic_price\n"
                                   "F1,180,JPY,0,0,178\nF2,230,JPY,0,0,228\nF3,290,JPY,0,0,287\n"},
        {QStringLiteral("fare_rules.txt"), rules},
        {QStringLiteral("translations.txt"), tr},
    };
}

struct Checked
{
    // Kept beside the notices so that a test can ask the same feed for its patterns and fares
    // afterwards.
    gtfs::Feed feed;
    std::vector<check::Notice> notices;
};

// Loads the files as the import does and checks every pattern. Gives nullopt when the feed does
// not load or the check cannot be made, so callers must test the result before reading notices; an
// empty list means a feed with nothing to report.
std::optional<Checked> runCheck(const Files &files)
{
    auto loaded = gtfs::LoadFeed(files);
    if (const auto *e = std::get_if<gtfs::Error>(&loaded)) {
        // The caller sees only nullopt, so the reason is printed here.
        qWarning() << e->text();
        return std::nullopt;
    }
    // The feed is moved to its place first, and the check and the pattern pointers are then taken
    // from c.feed; taken earlier, they would refer to the moved-from feed.
    Checked c{std::move(std::get<gtfs::Feed>(loaded)), {}};
    // The files go in beside the feed, as some faults lie in rows the import skips, such as the
    // doubled rules with a contains_id.
    auto fc = check::FeedCheck::make(c.feed, files);
    if (!std::holds_alternative<check::FeedCheck>(fc))
        return std::nullopt;
    std::vector<const gtfs::Pattern *> all;
    for (const gtfs::Pattern &p : c.feed.patterns)
        all.push_back(&p);
    c.notices = std::get<check::FeedCheck>(fc).run(c.feed, all);
    return c;
}

// One line a notice, in the order given. The message and the positions a and b are left out, so
// the tables of expected notices do not depend on wording; messagesNameStopsAndYen covers those.
QStringList keys(const std::vector<check::Notice> &notices)
{
    QStringList out;
    for (const check::Notice &n : notices)
        out << QStringList({QString::fromLatin1(check::SeverityName(n.severity)), n.code, n.pattern,
                            n.from, n.to, n.subject})
                   .join(u' ');
    return out;
}

QByteArray encoded(const std::vector<StopRecord> &records)
{
    return DataIo::EncodeFareFile(records);
}

// Four stops, tickets 1..4, each fare 150 yen for the next stop and 50 yen more for each after.
std::vector<StopRecord> threeStops()
{
    std::vector<StopRecord> r(4);
    const char *names[] = {"本町", "中町", "新町", "北町"};
    for (int i = 0; i < 4; ++i) {
        r[size_t(i)].name = QString::fromUtf8(names[i]);
        // Ticket numbers count from 1, and the fare of ticket t stands at values[t - 1].
        r[size_t(i)].ticketNumber = qint16(i + 1);
    }
    // Ticket t's fare at stop b: 100 + 50 × (b - t + 1).
    for (int b = 1; b < 4; ++b)
        for (int t = 1; t <= b; ++t)
            r[size_t(b)].values[size_t(t - 1)] = qint16(100 + 50 * (b - t + 1));
    return r;
}

} // namespace

// The feed tests go through runCheck and the fare-file test through check::CheckFareFile; both
// compare the result of keys() with expected lines. lineForm needs neither, as it makes its
// notices by hand.
class tst_FareCheck : public QObject
{
    Q_OBJECT
private slots:
    void plantedFaults_data();
    void plantedFaults();
    void everyCodeIsPlanted();
    void operatorFeeds_data();
    void operatorFeeds();
    void messagesNameStopsAndYen();
    void sameFaresAsTheImport();
    void fareFile_data();
    void fareFile();
    void lineForm();
};

void tst_FareCheck::plantedFaults_data()
{
    // An index and not the Plant itself is passed, since a test column needs a type known to Qt's
    // meta-type system. plants() returns the same table each time, so the index holds in the test
    // too.
    QTest::addColumn<int>("plant");
    for (size_t i = 0; i < plants().size(); ++i)
        QTest::newRow(plants()[i].tag) << int(i);
}

void tst_FareCheck::plantedFaults()
{
    QFETCH(int, plant);
    const Plant &p = plants()[size_t(plant)];
    Files files = clean();
    p.apply(files);
    const auto checked = runCheck(files);
    QVERIFY(checked);
    // The whole list is compared, order included, so a fault that brings an extra notice fails as
    // surely as one that brings none. Joined into one string, both lists are printed whole on a
    // failure.
    QCOMPARE(keys(checked->notices).join(u'\n'), p.expected.join(u'\n'));
}

void tst_FareCheck::everyCodeIsPlanted()
{
    // The feed's codes each have a planted fault above; the fare-file codes have theirs below.
    QStringList planted;
    for (const Plant &p : plants())
        planted << QString::fromLatin1(p.tag);
    // A code listed here is only excused from plants(); nothing compares this list with the rows
    // of fareFile_data, so the two have to be kept in step by hand.
    const QStringList fileOnly = {"duplicate-row",  "out-of-range",     "bad-ticket",
                                  "bad-count",      "truncated",        "too-many-records",
                                  "trailing-bytes", "names-unreadable", "names-mismatch"};
    // Goes through the codes the check itself declares, so a new code fails here until a fault is
    // planted for it or it is listed above.
    for (const check::CodeInfo &c : check::Codes()) {
        const QString code = QString::fromLatin1(c.code);
        QVERIFY2(planted.contains(code) || fileOnly.contains(code), c.code);
    }
}

void tst_FareCheck::operatorFeeds_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::newRow("fares by route and stop pair") << QByteArray("pairs");
    QTest::newRow("fares by zone for every route") << QByteArray("zones");
    QTest::newRow("one fare on the route") << QByteArray("flat");
    QTest::newRow("one fare on every route") << QByteArray("flat for all");
    QTest::newRow("coach: on at the first stops, off at the rest") << QByteArray("coach");
}

void tst_FareCheck::operatorFeeds()
{
    // Every pair a passenger can ride is priced: nothing to say.
    QFETCH(QByteArray, form);
    const auto checked = runCheck(operatorFeed(form));
    QVERIFY(checked);
    // The coach runs one way, the others both. The count also shows that the trips were really
    // read, so that the empty list below does not come from an empty feed.
    QCOMPARE(checked->feed.patterns.size(), size_t(form == "coach" ? 1 : 2));
    QCOMPARE(keys(checked->notices).join(u'\n'), QString());
}

void tst_FareCheck::messagesNameStopsAndYen()
{
    Files files = clean();
    // Z1 → Z2 now has both F1 and F2. The next line takes the fare from Z1 → Z3, so one feed gives
    // both notices.
    append(files, "fare_rules.txt", "F2,R1,Z1,Z2,\n");
    replace(files, "fare_rules.txt", "F2,R1,Z1,Z3,\n", "");
    const auto checked = runCheck(files);
    QVERIFY(checked);
    QCOMPARE(checked->notices.size(), size_t(2));
    // The conflict is an Info and the missing fare an Error, yet the conflict comes first: S1 → S2
    // stands before S1 → S3 in the pattern.
    const check::Notice &conflict = checked->notices[0];
    QCOMPARE(conflict.code, QStringLiteral("conflicting-rule"));
    QVERIFY2(conflict.message.contains(QStringLiteral("「本町」から「中町」")),
             qPrintable(conflict.message));
    QVERIFY2(conflict.message.contains(QStringLiteral("F1 150 円")) &&
                 conflict.message.contains(QStringLiteral("F2 200 円")) &&
                 conflict.message.contains(QStringLiteral("F1 の 150 円を使います")),
             qPrintable(conflict.message));
    // a and b are places in the pattern counted from 0, here 本町 and 中町.
    QCOMPARE(conflict.a, 0);
    QCOMPARE(conflict.b, 1);
    const check::Notice &missing = checked->notices[1];
    QCOMPARE(missing.message, QStringLiteral("「本町」から「新町」までの運賃がありません。"));
    QCOMPARE(missing.a, 0);
    QCOMPARE(missing.b, 2);
}

void tst_FareCheck::sameFaresAsTheImport()
{
    // A feed-wide fare, a route fare and zone fares at once: the check's pair fares (seen in
    // its direction notices) and the import's must agree wherever both price.
    Files files = clean();
    append(files, "fare_attributes.txt", "G1,100,JPY,0,,\nG2,400,JPY,0,,\n");
    // G1 names no route and no zone, so it fits every ride; G2 fits rides on R1 to Z1 from
    // anywhere.
    append(files, "fare_rules.txt", "G1,,,,\nG2,R1,,Z1,\n");
    replace(files, "fare_rules.txt", "F3,R1,Z4,Z1,\n", "");
    const auto checked = runCheck(files);
    QVERIFY(checked);
    // 北町 → 本町 loses its zone rule; the route's rule to Z1 (400) beats the feed-wide one.
    gtfs::Fare f;
    const gtfs::Feed &feed = checked->feed;
    // Stops go by their row in stops.txt, from 0 and with the station ST counted as 3, so 4 is the
    // pole S4 and 0 is S1.
    QVERIFY(feed.fare(0, 4, 0, &f));
    QCOMPARE(f.cash, qint64(400));
    // G2 has no IC price while the zone fares have one, which makes R1 partial. 本町 → 北町 still
    // costs 250 by F3 but the way back 400 by G2, so each pattern names the fare it uses. The
    // other rides to 本町 keep their zone fares, or they would be listed too.
    QCOMPARE(keys(checked->notices),
             QStringList({"warning ic-partial    R1", "info direction-differs R1:1 S1 S4 F3",
                          "info direction-differs R1:2 S4 S1 G2"}));
    QVERIFY2(checked->notices[2].message.contains(QStringLiteral("までは 400 円（G2）")),
             qPrintable(checked->notices[2].message));
}

void tst_FareCheck::fareFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("names"); // empty: no names file
    QTest::addColumn<QStringList>("expected");

    // Each row below changes a copy of these records or bytes, so that its expected notices come
    // from that one change.
    const QByteArray good = encoded(threeStops());
    QTest::newRow("clean") << good << QByteArray() << QStringList();
    {
        auto r = threeStops();
        // Fare-file notices have no pattern. From and to are records counted from 1, and v1 is the
        // first fare column, so this zero reads "1 3 v1".
        r[2].values[0] = 0; // 本町 → 新町, with fares before and after it
        QTest::newRow("missing-fare")
            << encoded(r) << QByteArray() << QStringList({"error missing-fare  1 3 v1"});
    }
    {
        auto r = threeStops();
        r[3].values[0] = 0; // the last of the row: no fare after it, so no notice
        QTest::newRow("zero at the end of a row") << encoded(r) << QByteArray() << QStringList();
    }
    {
        auto r = threeStops();
        // 中町 → 新町 costs 150, so 120 to the stop after it is a fall. The notice names the stop
        // where the fare drops, record 4.
        r[3].values[1] = 120; // 中町 → 北町 cheaper than 中町 → 新町
        QTest::newRow("fare-decreases")
            << encoded(r) << QByteArray() << QStringList({"warning fare-decreases  2 4 v2"});
    }
    {
        auto r = threeStops();
        r[2].values[0] = 150;
        // At 新町 both tickets now cost 150, and at 北町 both cost 200. Only the stops after both
        // boardings can tell the two tickets apart, so the 150 from 本町 to 中町 does not matter.
        r[3].values[0] = 200; // from 本町 as from 中町: one fare stage
        QTest::newRow("duplicate-row")
            << encoded(r) << QByteArray() << QStringList({"info duplicate-row  1 2 v2"});
    }
    {
        auto r = threeStops();
        r[3].values[2] = 12000;
        // Column 74 belongs to no ticket given out here and is still checked. Notices follow the
        // records, so this one comes before the 12000 set above.
        r[1].values[73] = -5;
        QTest::newRow("out-of-range")
            << encoded(r) << QByteArray()
            << QStringList({"warning out-of-range  2  v74", "warning out-of-range  4  v3"});
    }
    {
        auto r = threeStops();
        // The last stop's ticket has no fares in the file, so changing its number brings only the
        // one notice.
        r[3].ticketNumber = 80;
        QTest::newRow("bad-ticket")
            << encoded(r) << QByteArray() << QStringList({"warning bad-ticket  4  "});
    }
    QTest::newRow("bad-count") << QByteArray("\xFF\xFF", 2) << QByteArray()
                               << QStringList({"error bad-count    "});
    {
        QByteArray b = good;
        // The cut falls inside the last record, so the notice names record 4 and the three whole
        // ones bring none.
        b.chop(10);
        QTest::newRow("truncated") << b << QByteArray() << QStringList({"error truncated  4  "});
    }
    {
        std::vector<StopRecord> r(302);
        // All the records share ticket 1, a valid number, so that their count is the only fault.
        for (size_t i = 0; i < r.size(); ++i)
            r[i].ticketNumber = 1;
        QTest::newRow("too-many-records")
            << encoded(r) << QByteArray() << QStringList({"error too-many-records    "});
    }
    // The records themselves stay whole; the three extra bytes are only an Info.
    QTest::newRow("trailing-bytes")
        << good + "xyz" << QByteArray() << QStringList({"info trailing-bytes    "});
    {
        QByteArray b = good;
        // 0x81 opens a two-byte character in CP932 and 0x20 cannot close it. The new bytes are
        // four, as many as 中町 takes up, so every field after the name stays in its place.
        b.replace(codec::toCp932(QStringLiteral("中町")), QByteArray("\x81\x20\x81\x20", 4));
        QTest::newRow("not-cp932") << b << QByteArray() << QStringList({"warning not-cp932  2  "});
    }
    // One row a stop in the order of the records, since names are compared by position. The
    // columns for other languages may stay empty without a notice.
    const QByteArray names = "name,reading,en,zh,ko\r\n本町,ほんまち,,,\r\n中町,なかまち,,,\r\n"
                             "新町,しんまち,,,\r\n北町,きたまち,,,\r\n";
    QTest::newRow("names clean") << good << names << QStringList();
    // Two differences: the third name no longer matches its record, and with the last row gone
    // there are three names for four stops. The second belongs to no one stop, so its notice has
    // no number, and it comes first.
    QTest::newRow("names-mismatch")
        << good << QByteArray(names).replace("新町,", "西町,").replace("北町,きたまち,,,\r\n", "")
        << QStringList({"warning names-mismatch    ", "warning names-mismatch  3  "});
    // The row and its name stay; only the reading is blank, so names and stops still match.
    QTest::newRow("missing-reading") << good << QByteArray(names).replace("なかまち", "")
                                     << QStringList({"info missing-reading  2  "});
    // The quote is never closed, so the text cannot be read as CSV. One error stands for the whole
    // file, and no names are compared.
    QTest::newRow("names-unreadable") << good << QByteArray("name,reading\n\"本町\n")
                                      << QStringList({"error names-unreadable    "});
}

void tst_FareCheck::fareFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, names);
    QFETCH(QStringList, expected);
    // An empty column becomes nullopt, meaning there is no names file at all, so the rows above
    // without names expect nothing about names. This table cannot express a names file that is
    // present but empty.
    const auto notices = check::CheckFareFile(
        bytes, names.isEmpty() ? std::nullopt : std::optional<QByteArray>(names));
    QCOMPARE(keys(notices).join(u'\n'), expected.join(u'\n'));
}

void tst_FareCheck::lineForm()
{
    // Severity, code, pattern, from, to, subject, message, then the positions a and b, where -1
    // means no position.
    std::vector<check::Notice> n = {
        {check::Severity::Info, "b", "P:2", "10", "", "", "x\ty", 1, 2},
        {check::Severity::Error, "a", "P:2", "9", "", "", "m", -1, -1},
        {check::Severity::Warning, "z", "", "", "", "F1", "feed", -1, -1},
    };
    check::Sort(n);
    // The notice without a pattern goes to the front. Empty fields keep their tabs, so every line
    // has seven columns.
    QCOMPARE(n[0].line(), QStringLiteral("warning\tz\t\t\t\tF1\tfeed"));
    // 9 comes before 10, which plain text order of the stop numbers would turn round.
    QCOMPARE(n[1].line(), QStringLiteral("error\ta\tP:2\t9\t\t\tm"));
    // The tab inside the message is written as a space; left as it was, it would look like an
    // eighth column.
    QCOMPARE(n[2].line(), QStringLiteral("info\tb\tP:2\t10\t\t\tx y"));
    // The words stay plural even for one, so the form of the line is the same for any count.
    QCOMPARE(check::CountLine(check::Count(n)), QStringLiteral("1 errors, 1 warnings, 1 infos"));
}

// The checks need no window, so this runs with a QCoreApplication and no display. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_FareCheck)
#include "tst_farecheck.moc"

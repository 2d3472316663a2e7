#pragma once
// The GTFS-JP feed reader: a feed (a folder or a .zip of GTFS tables, with the Japanese
// extensions) read into what a fare display needs of it: the stops, the routes, the route
// patterns (the ordered stop list of a trip; trips of one route with the same list share
// one), the fare rules and the stop names' readings and translations. RouteBuild.h turns a
// pattern into the fare file, the announcement file and the route names file. QtCore only;
// hy3tool's "gtfs" commands and the import dialog are its users.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FeedCsv.h"
#include "FeedSource.h"

namespace gtfs {

struct Stop
{
    std::string id;
    QString name;
    std::string zone; // its own, else its parent station's
    std::string parent;
};

struct Route
{
    std::string id;
    QString shortName;
    QString longName;

    QString displayName() const { return longName.isEmpty() ? shortName : longName; }
};

struct Pattern
{
    QString id; // "ROUTE_ID:K"
    int route = 0;
    QString directionId;
    std::vector<int> stops; // indexes into Feed::stops, in route order
    std::vector<int> trips; // indexes into Feed::tripIds, in trips.txt order
    bool hasIcFares = false;
    // Per position in stops: whether any of the trips lets passengers on / off there (a
    // pickup or drop-off type other than 1, "none").
    std::vector<bool> boarding, alighting;
};

// One call of a trip at a stop, as the feed times it.
struct StopTime
{
    qint32 arrival = -1;   // seconds from the service day's midnight; -1: not given
    qint32 departure = -1; // hours past 24 allowed (25:10:00 = 90600)
    quint8 pickupType = 0; // as the feed gives it; empty = 0
    quint8 dropOffType = 0;
    float shapeDist = std::numeric_limits<float>::quiet_NaN(); // shape_dist_traveled; NaN: none
    quint32 headsign = 0; // index into Feed::headsigns; 0: none
};

// The names of a stop in other writing systems and languages; empty: none.
struct StopNames
{
    QString reading; // ja-Hrkt, as the feed gives it
    QString en;
    QString zh;
    QString ko;
};

// Text hashed eight bytes at a time; ids are short, and a library hash's call costs more
// than this.
inline quint64 HashText(std::string_view key)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ key.size();
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        quint64 w;
        std::memcpy(&w, key.data() + i, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    quint64 w = 0;
    for (int shift = 0; i < key.size(); ++i, shift += 8)
        w |= quint64(static_cast<unsigned char>(key[i])) << shift;
    h = (h ^ w) * 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

// Ids to their indexes without a node or a string of its own per id: open addressing over
// the indexes, the ids kept in their owner's vector (keyOf(index) gives one back).
class IdIndex
{
public:
    void reserve(size_t n)
    {
        size_t cap = 16;
        while (cap < n * 2)
            cap *= 2;
        if (cap > m_slots.size())
            rehash(cap);
    }
    template<class KeyOf> int find(std::string_view key, const KeyOf &keyOf) const
    {
        if (m_slots.empty())
            return -1;
        const quint32 h = hash(key);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot &s = m_slots[i];
            if (s.index < 0)
                return -1;
            if (s.hash == h && std::string_view(keyOf(s.index)) == key)
                return s.index;
        }
    }
    // The index already held for key, or value, now held for it; and whether it was added.
    template<class KeyOf>
    std::pair<int, bool> insert(std::string_view key, int value, const KeyOf &keyOf)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            rehash(std::max<size_t>(16, m_slots.size() * 2));
        const quint32 h = hash(key);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot &s = m_slots[i];
            if (s.index < 0) {
                s = {h, value};
                ++m_count;
                return {value, true};
            }
            if (s.hash == h && std::string_view(keyOf(s.index)) == key)
                return {s.index, false};
        }
    }

private:
    struct Slot
    {
        quint32 hash = 0;
        qint32 index = -1;
    };
    static quint32 hash(std::string_view key) { return quint32(HashText(key)); }
    void rehash(size_t cap)
    {
        std::vector<Slot> old(cap);
        old.swap(m_slots);
        for (const Slot &s : old) {
            if (s.index < 0)
                continue;
            size_t i = s.hash & (cap - 1);
            while (m_slots[i].index >= 0)
                i = (i + 1) & (cap - 1);
            m_slots[i] = s;
        }
    }
    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// The fare of one boarding and alighting pair: the winning rule's price, and its IC price
// (or none).
struct Fare
{
    qint64 cash = 0;
    qint64 ic = -1; // -1: none
};

class Feed
{
public:
    std::vector<Stop> stops;
    std::vector<Route> routes;
    std::vector<std::string> tripIds;
    std::vector<Pattern> patterns;  // by route in routes.txt order, then K
    std::vector<QString> headsigns; // the stop headsigns met; [0] is empty
    bool hasFareRules = false;
    QStringList warnings; // what was read past, for the user to know

    // A trip's calls by stop_sequence (trip: an index into tripIds); empty for a trip
    // without stop times.
    std::span<const StopTime> stopTimes(int trip) const;

    const Pattern *findPattern(const QString &id) const;
    const Pattern *findPatternOfTrip(const QString &tripId) const;

    // The fare from stop a to stop b of a pattern of the given route, as the rules give it:
    // of the rules whose route, origin and destination are each empty or equal, the one
    // with the most of them given, then the lowest price. false when none matches.
    bool fare(int route, int a, int b, Fare *out) const;

    // The stop's names, looked up by its id, its parent station's id, then its name.
    StopNames names(int stop) const;

private:
    friend struct FeedLoader;
    // Route, origin zone and destination zone as interned numbers; 0 is "empty", so how
    // many are given is the key's own.
    struct RuleKey
    {
        quint32 route = 0, origin = 0, destination = 0;
        bool operator==(const RuleKey &) const = default;
        int specificity() const
        {
            return int(route != 0) + int(origin != 0) + int(destination != 0);
        }
    };
    // The winning rule's fare per key (a place in m_fares plus 1; 0: none), all in one
    // array of 16 bytes a rule: a feed may give millions, and a node each would hold
    // several times their text.
    class RuleTable
    {
    public:
        RuleTable() = default;
        RuleTable(const RuleTable &other);
        RuleTable(RuleTable &&other) noexcept { swap(other); }
        RuleTable &operator=(RuleTable other) noexcept
        {
            swap(other);
            return *this;
        }
        ~RuleTable();

        void reserve(size_t n);
        static quint64 hash(const RuleKey &key)
        {
            const quint64 h = (quint64(key.route) << 32 | key.origin) * 0x9E3779B97F4A7C15ull ^
                              quint64(key.destination) * 0xC2B2AE3D27D4EB4Full;
            return h ^ (h >> 31);
        }
        // Asks for the slot of a key with this hash to be brought in, ahead of at().
        void prefetch(quint64 hash) const
        {
            if (m_cap > 0)
                __builtin_prefetch(&m_slots[start(hash)], 1);
        }
        // The fare held for key; 0 when the key is new.
        quint32 &at(const RuleKey &key, quint64 hash);
        quint32 find(const RuleKey &key) const;
        template<class F> void forEach(const F &f) const
        {
            for (size_t i = 0; i < m_cap; ++i) {
                if (m_slots[i].fare != 0)
                    f(m_slots[i].key, m_slots[i].fare);
            }
        }

    private:
        struct Slot
        {
            RuleKey key;
            quint32 fare;
        };
        size_t start(quint64 hash) const
        {
            __extension__ using Wide = unsigned __int128;
            return size_t((Wide(hash) * m_cap) >> 64);
        }
        size_t place(const RuleKey &key, quint64 hash) const;
        void rehash(size_t cap);
        void swap(RuleTable &other) noexcept
        {
            std::swap(m_slots, other.m_slots);
            std::swap(m_cap, other.m_cap);
            std::swap(m_count, other.m_count);
        }
        Slot *m_slots = nullptr; // zeroed: an empty slot has no fare
        size_t m_cap = 0, m_count = 0;
    };

    RuleTable m_rules;
    std::vector<Fare> m_fares; // of fare_attributes.txt, as the rules point at them
    std::vector<quint32> m_stopZone;
    std::vector<quint32> m_routeKey;
    std::unordered_map<std::string, StopNames> m_namesById;
    std::unordered_map<std::string, StopNames> m_namesByText;
    IdIndex m_tripIndex; // over tripIds
    std::vector<int> m_patternOfTrip;
    std::vector<StopTime> m_stopTimes; // trip by trip
    std::vector<size_t> m_tripStart;   // per trip, its first call in m_stopTimes; one more
};

// Called between the steps of reading: done out of total.
using Progress = std::function<void(int done, int total)>;

struct LoadLimits
{
    // The text of all tables together; beyond it the feed is refused, naming the table.
    qint64 maxTextBytes = kDefaultTextBudget;
    // Asked between rows, from more than one thread at once; true ends the load at once
    // with an error of kind Cancelled.
    std::function<bool()> cancelled;
    // stop_times.txt, when larger than two pieces and within the budget, is cut into pieces
    // at line ends and read on several threads; this is the largest piece (a table under
    // 128 MiB gets smaller ones); 0: read in one go.
    qint64 pieceBytes = qint64(4) << 20;
};

Result<Feed> LoadFeed(const QString &path, const Progress &progress = {},
                      const LoadLimits &limits = {});
Result<Feed> LoadFeed(const FeedFiles &files, const Progress &progress = {},
                      const LoadLimits &limits = {});
Result<Feed> LoadFeed(FeedSource &source, const Progress &progress = {},
                      const LoadLimits &limits = {});

// The files a feed is read from.
QStringList FeedFileNames();

} // namespace gtfs

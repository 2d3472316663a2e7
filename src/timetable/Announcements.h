#pragma once
// Which entries of a route's announcement tape a ride plays at a stop. The tape's flags
// decide: an entry with step flag 1 is a step's announcement, and the k-th of them announces
// the step to fare-table row k + 1 ("次は"); the first entry after it that begins with
// "まもなく", before the next step entry, is that stop's まもなく; after the last step entry,
// the first entry that does not begin with まもなく is the terminus's announcement.

#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

namespace timetable {

struct TapeLine
{
    QString text;
    qint16 stepFlag = 0;
};

struct StopEntries
{
    int next = 0; // 1-based tape entries; 0: none
    int soon = 0;
};

struct TapeMap
{
    std::vector<StopEntries> byRecord; // index: fare-table row (index 0 unused)
    int terminus = 0;

    StopEntries at(int record) const
    {
        return record > 0 && record < int(byRecord.size()) ? byRecord[size_t(record)]
                                                           : StopEntries{};
    }
};

TapeMap MapTape(std::span<const TapeLine> tape);

} // namespace timetable

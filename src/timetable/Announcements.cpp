/*
 * Ties the entries of an announcement tape to fare-table rows in one pass, then finds the last
 * step entry and searches from there for the terminus.
 */
#include "Announcements.h"

namespace timetable {

namespace {

bool isSoon(const QString &text)
{
    return text.trimmed().startsWith(QStringLiteral("まもなく"));
}

} // namespace

TapeMap MapTape(std::span<const TapeLine> tape)
{
    TapeMap out;
    out.byRecord.resize(2);
    // No step entry announces row 1, so the first one moves record to 2: a tape of step, まもなく,
    // step gives row 2 entries 1 and 2, and row 3 entry 3.
    int record = 1;
    for (int i = 0; i < int(tape.size()); ++i) {
        const TapeLine &line = tape[size_t(i)];
        if (line.stepFlag == 1) {
            ++record;
            out.byRecord.resize(size_t(record) + 1);
            out.byRecord[size_t(record)].next = i + 1;
            continue;
        }
        if (record >= 2 && isSoon(line.text) && out.byRecord[size_t(record)].soon == 0)
            out.byRecord[size_t(record)].soon = i + 1;
    }
    // The terminus's entry comes after the last step entry.
    int lastStep = -1;
    for (int i = 0; i < int(tape.size()); ++i) {
        if (tape[size_t(i)].stepFlag == 1)
            lastStep = i;
    }
    // Without a step entry this loop does not run and terminus stays 0.
    for (int i = lastStep + 1; lastStep >= 0 && i < int(tape.size()); ++i) {
        const QString &t = tape[size_t(i)].text;
        if (!t.trimmed().isEmpty() && !isSoon(t)) {
            out.terminus = i + 1;
            break;
        }
    }
    return out;
}

} // namespace timetable

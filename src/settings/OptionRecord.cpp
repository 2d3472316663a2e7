#include "OptionRecord.h"

#include "OptionFields.h"

namespace settings {

namespace {

// What a line edit holds at most.
constexpr qsizetype kBoxLength = 32767;

qint16 Selected(bool on)
{
    return on ? -1 : 0;
}

qint16 Checked(bool on)
{
    return on ? 1 : 0;
}

// A list's position for a 1-based cell or column, -1 for none.
qint16 Position(qint16 n)
{
    return qint16(n - 1);
}

// The index a list of `count` entries takes for a stored position, -1 for none.
qint16 ListIndex(qint16 v, int count)
{
    return v >= 0 && v < count ? v : -1;
}

QString Box(const QString &text)
{
    return text.left(kBoxLength);
}

struct ToRecord
{
    const OptionState &o;
    SettingsRecord &r;

    void text(auto state, auto, auto field) { field(r) = state(o); }
    void label(auto state, auto, auto field) { field(r) = state(o); }
    void check(auto state, auto, auto field) { field(r) = Checked(state(o)); }
    void color(auto state, auto, auto field) { field(r) = qint32(state(o)); }
    void list(auto state, auto, auto field, int) { field(r) = state(o); }
    void cell(auto state, auto, auto field, int) { field(r) = Position(state(o)); }
    void choice(auto state, auto, auto first, bool firstMeans, auto, auto second)
    {
        first(r) = Selected(state(o) == firstMeans);
        second(r) = Selected(state(o) != firstMeans);
    }
    void mode(auto state, auto, auto field, int index, int)
    {
        field(r) = Selected(state(o) == index);
    }
};

// The way the controls take the record's values, in file order: a selected option button
// selects its choice and one not selected changes nothing.
struct FromRecord
{
    const SettingsRecord &r;
    OptionState &o;

    void text(auto state, auto, auto field) { state(o) = Box(field(r)); }
    void label(auto state, auto, auto field) { state(o) = field(r); }
    void check(auto state, auto, auto field) { state(o) = field(r) != 0; }
    void color(auto state, auto, auto field) { state(o) = Colorref(field(r)); }
    void list(auto state, auto, auto field, int count) { state(o) = ListIndex(field(r), count); }
    // Cells and columns count from 1; a list without selection gives 0.
    void cell(auto state, auto, auto field, int count)
    {
        state(o) = qint16(ListIndex(field(r), count) + 1);
    }
    void choice(auto state, auto, auto first, bool firstMeans, auto, auto second)
    {
        if (first(r) != 0)
            state(o) = firstMeans;
        if (second(r) != 0)
            state(o) = !firstMeans;
    }
    void mode(auto state, auto, auto field, int index, int)
    {
        if (field(r) != 0)
            state(o) = qint16(index);
    }
};

} // namespace

void OptionsToRecord(const OptionState &o, SettingsRecord &r)
{
    ToRecord v{o, r};
    VisitOptionFields(v);
    for (size_t i = 0; i < o.CustomColors.size(); ++i)
        r.CustomColors[i] = qint32(o.CustomColors[i]);
}

OptionState OptionsFromRecord(const SettingsRecord &r, OptionState o)
{
    FromRecord v{r, o};
    VisitOptionFields(v);
    for (size_t i = 0; i < o.CustomColors.size(); ++i)
        o.CustomColors[i] = Colorref(r.CustomColors[i]);
    return o;
}

} // namespace settings

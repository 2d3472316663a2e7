/*
 * Turns text widths and elapsed time into the name pane's current language and scroll offset, and
 * holds the arithmetic for the fare grid's shape, language codes and ticket labels.
 * PaneCycle::set() must run first: it fixes the language order and the period, which is the sum of
 * the slots. at() and nextChange() then walk the same slots through slotLength() and movedAt(), so
 * a timer set from nextChange() wakes when at() gives a new frame. The remaining functions keep no
 * state.
 */
#include "LcdModel.h"

#include <algorithm>

namespace lcd {

void PaneCycle::set(const std::array<int, kLanguages> &widths,
                    const std::array<bool, kLanguages> &on, int paneWidth, int intervalMs,
                    const QList<int> &order)
{
    m_widths = widths;
    m_paneWidth = std::max(paneWidth, 1);
    // The floor keeps every slot, and so the period, above zero; nextChange() divides by the
    // period.
    m_intervalMs = std::max(intervalMs, 500);
    m_order.clear();
    if (!order.isEmpty()) {
        for (int l : order) {
            // A route's own order overrides the switches, but a language without text is still
            // dropped.
            if (l >= 0 && l < kLanguages && widths[size_t(l)] > 0 && !m_order.contains(l))
                m_order.append(l);
        }
    } else {
        for (int l = 0; l < kLanguages; ++l) {
            if (on[size_t(l)] && widths[size_t(l)] > 0)
                m_order.append(l);
        }
    }
    // Kanji is the fallback: a stop whose every other language is off still shows its name.
    if (m_order.isEmpty() && widths[0] > 0)
        m_order.append(0);
    m_period = 0;
    for (int l : m_order)
        m_period += slotLength(l);
}

int PaneCycle::travel(int language) const
{
    return std::max(0, m_widths[size_t(language)] - m_paneWidth);
}

qint64 PaneCycle::slotLength(int language) const
{
    const int t = travel(language);
    if (t == 0)
        return m_intervalMs;
    // A travel of 200 pixels takes 5000 ms, so with both holds the slot is 7000 ms even if the
    // interval is 3000.
    const qint64 moving = (qint64(t) * 1000 + kPixelsPerSecond - 1) / kPixelsPerSecond;
    return std::max<qint64>(m_intervalMs, 2 * kHoldMs + moving);
}

int PaneCycle::movedAt(qint64 local, int t)
{
    // The clamp gives 0 during the first hold and t during the last. With t = 5, local 1100 gives
    // 4 and local 1125 gives 5: an odd end is reached exactly.
    const qint64 moved = std::clamp<qint64>((local - kHoldMs) * kPixelsPerSecond / 1000, 0, t);
    return moved >= t ? t : int(moved - moved % kStepPixels);
}

PaneCycle::Frame PaneCycle::at(qint64 ms) const
{
    if (m_order.isEmpty())
        return {};
    qint64 t = m_period > 0 ? std::max<qint64>(ms, 0) % m_period : 0;
    for (int l : m_order) {
        const qint64 len = slotLength(l);
        if (t < len || l == m_order.last()) {
            return {l, movedAt(t, travel(l))};
        }
        t -= len;
    }
    return {};
}

qint64 PaneCycle::nextChange(qint64 ms) const
{
    // A lone name that scrolls still changes, since it jumps back to its start when the period
    // wraps.
    if (m_order.isEmpty() || (m_order.size() == 1 && travel(m_order[0]) == 0))
        return -1;
    ms = std::max<qint64>(ms, 0);
    qint64 start = ms - ms % m_period;
    for (int l : m_order) {
        const qint64 end = start + slotLength(l);
        if (end <= ms) {
            start = end;
            continue;
        }
        const int t = travel(l);
        const int moved = movedAt(ms - start, t);
        if (moved < t) {
            // The moment the text has moved one more step (or reached its end).
            const qint64 target = std::min<qint64>(moved + kStepPixels, t);
            const qint64 next =
                start + kHoldMs + (target * 1000 + kPixelsPerSecond - 1) / kPixelsPerSecond;
            if (next > ms && next < end)
                return next;
        }
        // Nothing moves any more in this slot, so the next change is the following language or the
        // wrap.
        return end;
    }
    return start;
}

GridShape ShapeGrid(int cells, int width, int minCellWidth)
{
    if (cells <= 0)
        return {};
    const int perRow = std::max(1, width / std::max(minCellWidth, 1));
    // Rounded up: 50 cells at 24 per row need 3 rows, which then take 17 columns.
    const int rows = (cells + perRow - 1) / perRow;
    // Rows as even as they can be: 30 cells in rows of 15, not 24 and 6.
    const int columns = (cells + rows - 1) / rows;
    return {columns, rows};
}

namespace {
// Indexed by Language, so the order must match the enum.
constexpr const char *kLanguageCodes[kLanguages] = {"ja", "hira", "en", "zh", "ko"};
}

QString LanguageCode(int language)
{
    return language >= 0 && language < kLanguages ? QString::fromLatin1(kLanguageCodes[language])
                                                  : QString();
}

QList<int> ParseLanguageCodes(const QString &text)
{
    QList<int> out;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString code = part.trimmed().toLower();
        for (int l = 0; l < kLanguages; ++l) {
            if (code == QLatin1StringView(kLanguageCodes[l]) && !out.contains(l))
                out.append(l);
        }
    }
    return out;
}

std::pair<QString, bool> ApplySixNine(const QString &text, SixNine rule)
{
    bool numeric = false;
    const int v = text.toInt(&numeric);
    // Labels that are not numbers, such as 無券, pass through unchanged.
    if (!numeric)
        return {text, false};
    switch (rule) {
    case SixNine::Plain:
        break;
    case SixNine::Underline:
        return {text, v == 6 || v == 9};
    case SixNine::Kanji:
        if (v == 6)
            return {QStringLiteral("六"), false};
        if (v == 9)
            return {QStringLiteral("九"), false};
        break;
    case SixNine::SkipNine:
        // Every number from 9 up shifts by one, so 9 becomes 10 and 10 becomes 11 with no
        // duplicate.
        if (v >= 9) {
            // Kept as wide as the panel wrote it (09 stays two digits).
            return {QStringLiteral("%1").arg(v + 1, int(text.size()), 10, QLatin1Char('0')), false};
        }
        break;
    }
    return {text, false};
}

} // namespace lcd

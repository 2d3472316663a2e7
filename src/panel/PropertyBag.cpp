/*
 * Keeps the properties in a flat list that is searched from the front. Writing removes the old
 * entry before adding the new one, so a key occurs at most once.
 */
#include "PropertyBag.h"

namespace panel {

QVariant PropertyBag::ReadProperty(const QString &key, const QVariant &defaultValue) const
{
    for (const auto &[k, v] : m_items)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return defaultValue;
}

void PropertyBag::WriteProperty(const QString &key, const QVariant &value,
                                const QVariant &defaultValue)
{
    // Removed even when the new value is the default; otherwise a later read would return the
    // stale value.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first.compare(key, Qt::CaseInsensitive) == 0) {
            m_items.removeAt(i);
            break;
        }
    }
    if (value != defaultValue)
        m_items.append({key, value});
}

bool PropertyBag::contains(const QString &key) const
{
    for (const auto &item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace panel

#pragma once
// The stored layout of a display element: named properties whose keys match without regard
// to letter case. A missing key reads as the default; a value equal to its default is not
// written.

#include <QList>
#include <QString>
#include <QVariant>

namespace panel {

class PropertyBag
{
public:
    QVariant ReadProperty(const QString &key, const QVariant &defaultValue) const;
    void WriteProperty(const QString &key, const QVariant &value, const QVariant &defaultValue);

    bool contains(const QString &key) const;
    qsizetype size() const { return m_items.size(); }

private:
    QList<std::pair<QString, QVariant>> m_items;
};

} // namespace panel

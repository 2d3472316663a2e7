#include "FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace codec {

QString JoinFolder(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty())
        return fileName;
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + fileName;
    return folder + QDir::separator() + fileName;
}

QString FindFileIgnoringCase(const QString &path)
{
    QFileInfo fi(path);
    if (fi.exists())
        return path;
    QDir dir = fi.dir();
    const QString wanted = fi.fileName();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            const QString folder = path.left(path.size() - wanted.size());
            return folder + name;
        }
    }
    return path;
}

} // namespace codec

/*
 * Builds and looks up the paths of data and settings files; nothing is remembered between calls,
 * so a lookup sees the disk as it is then. The settings folder is chosen in SettingsFolder(),
 * which the calls without a folder of their own reach through AppSettingsFolder(). FindNamedFile()
 * does not use that choice: its caller passes the settings folder in.
 */
#include "FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <utility>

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
    // Without the Hidden flag entryList() would leave hidden files out; subfolders are not listed,
    // so they cannot match.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            const QString folder = path.left(path.size() - wanted.size());
            return folder + name;
        }
    }
    return path;
}

QString SettingsFolder(const QString &exeFolder)
{
    // Permissions alone do not tell (a read-only mount, or running as root): try it.
    QTemporaryFile probe(QDir(exeFolder).filePath(QStringLiteral(".perumo-XXXXXX")));
    // isDir() comes first, so nothing is created for a missing folder. The probe file is deleted
    // when the function returns.
    if (QFileInfo(exeFolder).isDir() && probe.open())
        return exeFolder;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return config;
}

QString AppSettingsFolder()
{
    return SettingsFolder(QCoreApplication::applicationDirPath());
}

QString ExeBaseName()
{
    // Only the last suffix goes: perumo.v2.exe gives perumo.v2.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString FindNamedFile(const QString &file, const QString &settingsFolder, QStringList *looked)
{
    QStringList tried;
    QString found;
    if (QDir::isAbsolutePath(file)) {
        tried << file;
        if (QFileInfo(file).isFile())
            found = file;
    } else if (!file.isEmpty()) {
        QStringList folders{QDir::currentPath()};
        // Made absolute so that removeDuplicates() can match it with the other folders; the first
        // of two equal ones keeps its place.
        if (!settingsFolder.isEmpty())
            folders << QFileInfo(settingsFolder).absoluteFilePath();
        folders << QCoreApplication::applicationDirPath();
        folders.removeDuplicates();
        for (const QString &folder : std::as_const(folders)) {
            const QString path = QDir(folder).filePath(file);
            tried << path;
            if (QFileInfo(path).isFile()) {
                found = path;
                break;
            }
        }
    }
    // Appended, not assigned, so one list can gather several searches; folders after a hit are not
    // in it.
    if (looked)
        *looked << tried;
    return found;
}

QString OwnSettingsPath(const QString &suffix, const QString &folder)
{
    return QDir(folder.isEmpty() ? AppSettingsFolder() : folder).filePath(ExeBaseName() + suffix);
}

} // namespace codec

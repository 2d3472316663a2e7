#pragma once
// File names as the data files name each other: folders joined the way the options store
// them, and names matched without regard to letter case, as on the platform the data
// files come from.

#include <QString>
#include <QStringList>

namespace codec {

// A separator is added unless the folder is empty or already ends in "/" or "\".
QString JoinFolder(const QString &folder, const QString &fileName);

// The existing file whose name matches the last component of path without regard to letter
// case, in the folder of path (the folder itself is taken as given). Returns path unchanged
// when it exists as written or when nothing matches.
QString FindFileIgnoringCase(const QString &path);

// The folder that holds the program's settings files: exeFolder when a file can be created
// there, else the per-user configuration folder (created when missing), so that an
// installed program in a system folder still keeps its settings. Reading and writing both
// use this folder.
QString SettingsFolder(const QString &exeFolder);

// SettingsFolder() for the running executable's folder.
QString AppSettingsFolder();

// The running executable's file name without folder and extension: "perumo". The settings
// file, the sound slots' aliases, the version box and the window title take their names
// from it.
QString ExeBaseName();

// A file that a settings file names, found as the program finds its sounds: an absolute name
// as it is; a relative one from the working folder, then in settingsFolder (the folder of the
// settings file that names it; empty for none), then in the running executable's folder.
// Empty when it is in none of them; looked, when given, gets the places tried.
QString FindNamedFile(const QString &file, const QString &settingsFolder,
                      QStringList *looked = nullptr);

// A settings file of the program's: the executable's base name with suffix (".in4",
// ".display.ini"), in folder, or in AppSettingsFolder() when folder is empty.
QString OwnSettingsPath(const QString &suffix, const QString &folder = QString());

} // namespace codec

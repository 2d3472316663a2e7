#pragma once
// Every file and folder chooser of the program, and Qt's own texts in Japanese: the program
// speaks Japanese whatever the system's language, so Qt's buttons and dialogs (OK, キャンセル,
// はい, the file chooser) do too, where Qt's Japanese translation is installed.

#include <QString>
#include <QStringList>

class QWidget;

namespace reslib {

// Installs Qt's Japanese translation once per process; false where it is not installed.
bool InstallQtJapanese();

enum class FileDialogMode { Open, Save, Folder };

// Qt's own dialog (never the platform's), in Japanese. start: a folder to open in, or a file
// to preselect; nameFilters as Qt writes them ("PNG (*.png)"). Returns the path chosen in
// native separators, empty when cancelled.
QString FileDialog(QWidget *owner, FileDialogMode mode, const QString &title,
                   const QString &start = QString(), const QStringList &nameFilters = {});

} // namespace reslib

/*
 * Builds the file, folder, version, date and colour dialogs from Qt widgets and runs each one
 * modally. Each dialog first tries to install Qt's Japanese translation, so that its texts are
 * ready before the widgets are made. Byte-string arguments are decoded from CP932, and colours are
 * converted on the way in and out. The file and folder pickers share one function that differs by
 * mode; cancelling them gives a null string, while the date and colour dialogs return 0.
 */
#include "reslib.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

#include "FileDialogs.h"
#include "codec/Colorref.h"
#include "codec/Cp932.h"

// The library's dialogs on Qt's own widgets (never the platform's), so that they look and
// behave the same everywhere and take the Japanese texts of Qt's translation.

namespace reslib {
namespace {

// fromRgb ignores the alpha of its argument, so the colour is opaque whatever the upper byte held.
QColor ToColor(quint32 c)
{
    return QColor::fromRgb(codec::ToArgb(c));
}

quint32 FromColor(const QColor &c)
{
    return codec::FromArgb(c.rgb());
}

// "*.bmp" matches "A.BMP" too, as it does where the data files come from. "*.*" means every
// file there, also one without an extension.
QString CaselessPattern(const QString &pattern)
{
    if (pattern == QLatin1String("*.*"))
        return QStringLiteral("*");
    QString out;
    for (QChar c : pattern) {
        // Each ASCII letter becomes a set of both cases, so "*.bmp" turns into "*.[bB][mM][pP]".
        // Digits, wildcards and non-ASCII letters pass through unchanged.
        if (c.isLetter() && c.unicode() < 0x80 && c.toLower() != c.toUpper())
            out += u'[' + c.toLower() + c.toUpper() + u']';
        else
            out += c;
    }
    return out;
}

} // namespace

// Installs the translation at most once and tells whether it is in place. Without an application
// object, or when loading fails, it returns false and the next call tries again.
bool InstallQtJapanese()
{
    static bool installed = false;
    if (installed || !qApp)
        return installed;
    // The application owns the translator once it is installed; after a failed load it is deleted
    // at once, so repeated attempts do not pile up.
    auto *translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = true;
    return true;
}

// Returns the chosen path with the platform's separators, or a null string when the dialog is
// cancelled. The start may be a folder, a file or empty.
QString FileDialog(QWidget *owner, FileDialogMode mode, const QString &title, const QString &start,
                   const QStringList &nameFilters)
{
    InstallQtJapanese();
    QFileDialog dlg(owner, title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    switch (mode) {
    case FileDialogMode::Open:
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        // Keeps the patterns out of the filter list, where the user would otherwise read sets such
        // as [bB].
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        break;
    case FileDialogMode::Save:
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        break;
    case FileDialogMode::Folder:
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!nameFilters.isEmpty() && mode != FileDialogMode::Folder)
        dlg.setNameFilters(nameFilters);
    if (!start.isEmpty()) {
        // An existing folder is opened; anything else is taken as a file to preselect, so a name
        // that does not exist yet can be suggested for saving.
        if (QFileInfo(start).isDir())
            dlg.setDirectory(start);
        else
            dlg.selectFile(start);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dlg.selectedFiles().constFirst());
}

// Takes description and pattern pairs separated by NULs. "Images", NUL, "*.bmp;*.gif" becomes
// "Images (*.[bB][mM][pP] *.[gG][iI][fF])", the form QFileDialog expects.
QStringList FileDlgNameFilters(const QByteArray &filter)
{
    const QList<QByteArray> items = filter.split('\0');
    QStringList filters;
    for (qsizetype i = 0; i < items.size(); i += 2) {
        const QString description = codec::fromCp932(items[i]);
        if (description.isEmpty())
            break; // the extra NUL that ends the list
        // A last description without a pattern gets an empty one here and so ends up matching all
        // files below.
        QString patterns = i + 1 < items.size() ? codec::fromCp932(items[i + 1]) : QString();
        QStringList qtPatterns;
        for (const QString &p : patterns.split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = p.trimmed();
            if (!trimmed.isEmpty())
                qtPatterns << CaselessPattern(trimmed);
        }
        if (qtPatterns.isEmpty())
            qtPatterns << QStringLiteral("*");
        filters << description + QStringLiteral(" (") + qtPatterns.join(u' ') + u')';
    }
    return filters;
}

// Shows the text in a fixed-size box and returns 1 however the box is closed. The unnamed number
// is ignored.
int Call_dlg110(QWidget *owner, int, const QByteArray &text)
{
    InstallQtJapanese();
    QDialog dlg(owner);
    dlg.setWindowTitle(QStringLiteral("バージョン情報"));
    dlg.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QVBoxLayout(&dlg);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(14);
    QString shown = codec::fromCp932(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto *label = new QLabel(shown, &dlg);
    // Plain text keeps characters such as < from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, &dlg);
    buttons->setCenterButtons(true);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so it cannot be resized even where the window system
    // ignores the fixed-size flag.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dlg.exec();
    return 1;
}

// The date is both input and output: it preselects a day, and its year, month, weekday and day are
// overwritten only when the user accepts.
int Call_dlg111(QWidget *owner, SystemTime *date)
{
    InstallQtJapanese();
    QDialog dlg(owner);
    dlg.setWindowTitle(QStringLiteral("日付の選択"));
    dlg.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QVBoxLayout(&dlg);
    auto *calendar = new QCalendarWidget(&dlg);
    calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate given(date->wYear, date->wMonth, date->wDay);
    // A date that does not exist, such as one with month 0, opens the calendar at today instead.
    calendar->setSelectedDate(given.isValid() ? given : QDate::currentDate());
    layout->addWidget(calendar);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it accepts the dialog without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    const QDate chosen = calendar->selectedDate();
    date->wYear = qint16(chosen.year());
    date->wMonth = qint16(chosen.month());
    // Qt numbers Monday 1 to Sunday 7; the remainder turns 7 into 0 and leaves the other days as
    // they are.
    date->wDayOfWeek = qint16(chosen.dayOfWeek() % 7); // Sunday 0
    date->wDay = qint16(chosen.day());
    return 1;
}

QString Kz3FileDlg(QWidget *owner, int, const QByteArray &filter, const QString &initial,
                   const QByteArray &title)
{
    return FileDialog(owner, FileDialogMode::Open, codec::fromCp932(title), initial,
                      FileDlgNameFilters(filter));
}

QString Kz3FolderDlg(QWidget *owner, const QByteArray &title)
{
    return FileDialog(owner, FileDialogMode::Folder, codec::fromCp932(title));
}

// Returns 1 and sets the colour only when the user accepts. Changes to the custom colours are kept
// in either case.
int Kz3ChooseColor(QWidget *owner, quint32 *color, CustomColorTable *customColors)
{
    InstallQtJapanese();
    // Qt keeps 16 custom colours: entries 0..15 travel through the dialog, entry 16 stays as
    // it is. An entry the dialog leaves alone keeps its bits beyond the colour itself.
    constexpr int kQtCustom = 16;
    static_assert(kQtCustom <= int(std::tuple_size_v<CustomColorTable>));
    // The custom colours are static in QColorDialog, shared by the whole process, so the caller's
    // table is loaded before the dialog is made.
    for (int i = 0; i < kQtCustom; ++i)
        QColorDialog::setCustomColor(i, ToColor((*customColors)[i]));
    QColorDialog dlg(owner);
    dlg.setOptions(QColorDialog::DontUseNativeDialog);
    dlg.setWindowTitle(QStringLiteral("色の設定"));
    dlg.setCurrentColor(ToColor(*color));
    const bool chosen = dlg.exec() == QDialog::Accepted;
    // Runs before the test for acceptance, so custom colours edited in a cancelled dialog still
    // reach the caller.
    for (int i = 0; i < kQtCustom; ++i) {
        const quint32 after = FromColor(QColorDialog::customColor(i));
        // Only the low 24 bits are compared: a stored 0x010000FF against 0x0000FF counts as
        // unchanged and keeps its upper byte.
        if (after != ((*customColors)[i] & 0xFFFFFF))
            (*customColors)[i] = after;
    }
    if (!chosen)
        return 0;
    *color = FromColor(dlg.selectedColor());
    return 1;
}

} // namespace reslib

/*
 * Runs the library's file, folder, colour, message and date dialogs and checks what the user would
 * see and what the caller gets back. Each dialog test first hands OnModal or OnModalOf an action,
 * then makes the library call, which blocks until that action has accepted, rejected or closed the
 * dialog. The action copies what it sees into locals of the test, and these are compared after the
 * call returns, when the dialog is no longer needed. Text passed as bytes goes through Sjis,
 * because those entry points take code page 932, while the paths come back as QString. The filter
 * list conversion is also tested alone, without a dialog.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "../common/ModalHelpers.h"
#include <QTimer>

#include <functional>

#include "codec/Cp932.h"
#include "reslib/FileDialogs.h"
#include "reslib/reslib.h"

namespace {

QByteArray Sjis(const QString &s)
{
    return codec::toCp932(s);
}

// Builds a filter list in the double-NUL form: each item is followed by a NUL, and one more NUL
// ends the list. With finalNul false the list stops after the last item's own NUL.
QByteArray List(std::initializer_list<const char *> items, bool finalNul = true)
{
    QByteArray list;
    for (const char *item : items) {
        list += Sjis(QString::fromUtf8(item));
        list += '\0';
    }
    if (finalNul)
        list += '\0';
    return list;
}

void Touch(const QString &path)
{
    // Opening for writing is enough to create an empty file, and the destructor closes it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class tst_Dialogs : public QObject
{
    Q_OBJECT
private slots:
    void filterList_data();
    void filterList();
    void fileDialogFiltersWithoutRegardToCase();
    void fileDialogReturnsThePathChosen_data();
    void fileDialogReturnsThePathChosen();
    void folderDialog();
    void everyFileDialogIsQtsInJapanese_data();
    void everyFileDialogIsQtsInJapanese();
    void colorDialogCarriesCustomColors();
    void colorDialogCancelled();
    void messageDialogShowsText();
    void dateDialog();
};

void tst_Dialogs::filterList_data()
{
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QStringList>("expected");

    // The pattern handed to Qt accepts either case by giving each letter as a bracket pair, so
    // *.bmp becomes *.[bB][mM][pP]. The original description, with its own pattern in brackets,
    // stays in front as the visible part.
    const QStringList pictures{QStringLiteral("ビットマップ(*.bmp) (*.[bB][mM][pP])"),
                               QStringLiteral("GIF画像(*.gif) (*.[gG][iI][fF])")};
    QTest::newRow("two pairs") << List({"ビットマップ(*.bmp)", "*.bmp", "GIF画像(*.gif)", "*.gif"})
                               << pictures;
    QTest::newRow("no final NUL")
        << List({"ビットマップ(*.bmp)", "*.bmp", "GIF画像(*.gif)", "*.gif"}, false) << pictures;
    QByteArray bare = List({"ビットマップ(*.bmp)", "*.bmp", "GIF画像(*.gif)", "*.gif"}, false);
    // List still put a NUL after the last item. Taking it off makes the last pattern end at the
    // end of the array, which has to count as a terminator too.
    bare.chop(1);
    QTest::newRow("no NUL after the last pattern") << bare << pictures;
    // A digit has no second case, so the 4 stays as it is and only the letters become pairs.
    QTest::newRow("digits kept") << List({"整理券プラグイン(*.4SP)", "*.4SP"})
                                 << QStringList{
                                        QStringLiteral("整理券プラグイン(*.4SP) (*.4[sS][pP])")};
    // Patterns separated by semicolons come out separated by spaces, the form in which Qt name
    // filters list them.
    QTest::newRow("several patterns")
        << List({"画像", "*.bmp;*.dib"})
        << QStringList{QStringLiteral("画像 (*.[bB][mM][pP] *.[dD][iI][bB])")};
    // The pattern *.* turns into a bare *, since Qt would otherwise demand a dot in the name and
    // hide files without one.
    QTest::newRow("every file") << List({"すべて", "*.*"})
                                << QStringList{QStringLiteral("すべて (*)")};
    // An odd item at the end has no pattern to pair with and falls back to showing every file.
    QTest::newRow("description without pattern")
        << List({"何か"}, false) << QStringList{QStringLiteral("何か (*)")};
    QTest::newRow("empty list") << QByteArray() << QStringList{};
    // The first item is empty here, and an empty item ends the list, so no filter comes out.
    QTest::newRow("only the end") << QByteArray(2, '\0') << QStringList{};
}

void tst_Dialogs::filterList()
{
    QFETCH(QByteArray, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(reslib::FileDlgNameFilters(filter), expected);
}

void tst_Dialogs::fileDialogFiltersWithoutRegardToCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The filter below is written *.bmp in lower case: this file must pass it all the same, and
    // the text file beside it must not.
    Touch(dir.filePath(QStringLiteral("A.BMP")));
    Touch(dir.filePath(QStringLiteral("b.txt")));
    QStringList listed;
    QString title;
    OnModalOf<QFileDialog>([&](QFileDialog *dlg) {
        title = dlg->windowTitle();
        dlg->setDirectory(dir.path());
        auto *model = dlg->findChild<QFileSystemModel *>();
        // The row count under this index stays 0 until the listing arrives. The wait below gives
        // it up to 500 rounds of 10 ms, about 5 seconds, before the comparison would fail on an
        // empty list.
        const QModelIndex root = model->index(dir.path());
        // The model reads the folder in the background.
        for (int i = 0; i < 500 && model->rowCount(root) == 0; ++i)
            QTest::qWait(10);
        QTest::qWait(50); // a second batch would bring a file the filter let through
        for (int r = 0; r < model->rowCount(root); ++r)
            listed << model->index(r, 0, root).data().toString();
        dlg->reject();
    });
    const QString path = reslib::Kz3FileDlg(nullptr, 0, List({"ビットマップ(*.bmp)", "*.bmp"}),
                                            QString(), Sjis(QStringLiteral("パネル画像の選択")));
    // A rejected dialog gives an empty path, which is how the caller learns that nothing was
    // chosen.
    QCOMPARE(path, QString());
    QCOMPARE(title, QStringLiteral("パネル画像の選択"));
    QCOMPARE(listed, QStringList{QStringLiteral("A.BMP")});
}

void tst_Dialogs::fileDialogReturnsThePathChosen_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("code page 932") << QString() << QStringLiteral("駅前.wav");
    // No code page 932 form: the path comes back as chosen, not as "?".
    QTest::newRow("folder outside code page 932") << QStringLiteral("café") << "chime.wav";
    QTest::newRow("name outside code page 932") << QString() << QStringLiteral("Müller.wav");
}

void tst_Dialogs::fileDialogReturnsThePathChosen()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only one row names a subfolder; for the others the file goes straight into the temporary
    // folder.
    QVERIFY(folder.isEmpty() || QDir(dir.path()).mkpath(folder));
    const QString file = QDir(dir.filePath(folder)).filePath(name);
    Touch(file);
    QStringList filters;
    OnModalOf<QFileDialog>([&](QFileDialog *dlg) {
        filters = dlg->nameFilters();
        // selectFile leaves the name box alone while it has the focus, which it gets as soon
        // as the dialog is activated: take it away first.
        if (QWidget *focused = dlg->focusWidget())
            focused->clearFocus();
        dlg->selectFile(file);
        // QFileDialog declares accept as protected, while QDialog has it public. Calling through
        // the base class still runs the file dialog's own virtual override, which checks the
        // selection and closes the dialog.
        static_cast<QDialog *>(dlg)->accept();
    });
    const QString path = reslib::Kz3FileDlg(
        nullptr, 0, List({"Waveサウンド(*.wav)", "*.wav", "MP3サウンド(*.mp3)", "*.mp3"}),
        QString(), Sjis(QStringLiteral("サウンドの選択")));
    QCOMPARE(path, file);
    // The count comes first because a failed QCOMPARE leaves the function, so filters[1] is not
    // read from a shorter list.
    QCOMPARE(filters.size(), 2);
    QVERIFY(filters[1].startsWith(QStringLiteral("MP3サウンド(*.mp3)")));
}

// The enums travel through the table as int and are cast back at the call, so no row needs a
// registered enum type.
void tst_Dialogs::everyFileDialogIsQtsInJapanese_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("accept"); // the accept button's text
    using M = reslib::FileDialogMode;
    QTest::newRow("open") << int(M::Open) << int(QFileDialog::AcceptOpen)
                          << int(QFileDialog::ExistingFile) << QStringLiteral("開く(&O)");
    QTest::newRow("save") << int(M::Save) << int(QFileDialog::AcceptSave)
                          << int(QFileDialog::AnyFile) << QStringLiteral("保存(&S)");
    QTest::newRow("folder") << int(M::Folder) << int(QFileDialog::AcceptOpen)
                            << int(QFileDialog::Directory) << QStringLiteral("選択(&C)");
}

void tst_Dialogs::everyFileDialogIsQtsInJapanese()
{
    QFETCH(int, mode);
    QFETCH(int, acceptMode);
    QFETCH(int, fileMode);
    QFETCH(QString, accept);
    QTemporaryDir dir;
    // These start at values that the checks below reject, so the test fails if the action never
    // ran.
    bool native = true;
    int shownAccept = -1, shownFile = -1;
    QString title, acceptText, cancelText;
    OnModalOf<QFileDialog>([&](QFileDialog *dlg) {
        native = !dlg->testOption(QFileDialog::DontUseNativeDialog);
        shownAccept = int(dlg->acceptMode());
        shownFile = int(dlg->fileMode());
        title = dlg->windowTitle();
        // Cancel is looked up by its standard button, the accept button by its place as first in
        // the box. If either is missing its text stays empty and the comparison after the call
        // reports it.
        auto *box = dlg->findChild<QDialogButtonBox *>();
        if (box && box->button(QDialogButtonBox::Cancel))
            cancelText = box->button(QDialogButtonBox::Cancel)->text();
        if (box && !box->buttons().isEmpty())
            acceptText = box->buttons().constFirst()->text();
        dlg->reject();
    });
    const QString path = reslib::FileDialog(nullptr, reslib::FileDialogMode(mode),
                                            QStringLiteral("保存先"), dir.path());
    QCOMPARE(path, QString());
    QVERIFY(!native);
    QCOMPARE(shownAccept, acceptMode);
    QCOMPARE(shownFile, fileMode);
    QCOMPARE(title, QStringLiteral("保存先"));
    QCOMPARE(cancelText, QStringLiteral("キャンセル"));
    QCOMPARE(acceptText, accept);
}

void tst_Dialogs::folderDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString title;
    OnModalOf<QFileDialog>([&](QFileDialog *dlg) {
        title = dlg->windowTitle();
        // Nothing is selected afterwards, so accepting the dialog chooses the folder it is
        // showing.
        dlg->setDirectory(dir.path());
        static_cast<QDialog *>(dlg)->accept();
    });
    const QString chosen =
        reslib::Kz3FolderDlg(nullptr, Sjis(QStringLiteral("フォルダーを選択してください")));
    QCOMPARE(chosen, dir.path());
    QCOMPARE(title, QStringLiteral("フォルダーを選択してください"));

    // Second round: closing the window counts as cancelling and gives an empty path. The empty
    // title bytes are accepted as well.
    OnModal([](QWidget *w) { w->close(); });
    QCOMPARE(reslib::Kz3FolderDlg(nullptr, QByteArray()), QString());
}

void tst_Dialogs::colorDialogCarriesCustomColors()
{
    // Colours in the table and in the color argument are laid out as 0x00BBGGRR, with red in the
    // lowest byte. Entry 0 below, 0x00112233, is therefore red 0x33, green 0x22 and blue 0x11.
    reslib::CustomColorTable table{};
    table[0] = 0x00112233;
    table[5] = 0x01445566; // bits beyond the colour survive an untouched entry
    table[16] = 0x00ABCDEF;
    QColor shownFirst;
    QColor startColor;
    OnModalOf<QColorDialog>([&](QColorDialog *dlg) {
        // Read while the dialog is open, which proves that the table was loaded into Qt's shared
        // custom colours before the dialog was shown.
        shownFirst = QColorDialog::customColor(0);
        startColor = dlg->currentColor();
        QColorDialog::setCustomColor(2, QColor(1, 2, 3)); // the user adds a custom colour
        dlg->setCurrentColor(QColor(0x12, 0x34, 0x56));
        static_cast<QDialog *>(dlg)->accept();
    });
    // Red 0xFF, green 0x80 and blue 0 must be the colour the dialog starts with. The colour picked
    // in the action, 0x12, 0x34, 0x56, comes back with its bytes in the other order as 0x00563412.
    quint32 color = 0x000080FF;
    QCOMPARE(reslib::Kz3ChooseColor(nullptr, &color, &table), 1);
    QCOMPARE(color, 0x00563412u);
    QCOMPARE(startColor, QColor(0xFF, 0x80, 0x00));
    QCOMPARE(shownFirst, QColor(0x33, 0x22, 0x11));
    QCOMPARE(table[0], 0x00112233u);
    // The entry changed during the dialog is written back: QColor(1, 2, 3) becomes 0x00030201.
    QCOMPARE(table[2], 0x00030201u);
    QCOMPARE(table[5], 0x01445566u);
    QCOMPARE(table[16], 0x00ABCDEFu);
}

void tst_Dialogs::colorDialogCancelled()
{
    reslib::CustomColorTable table{};
    OnModal([](QWidget *w) {
        // Custom colours belong to the dialog class, not to one dialog, so they outlive the
        // cancel. The table must receive this one as 0x00070809 although the chosen colour is
        // dropped.
        QColorDialog::setCustomColor(15, QColor(9, 8, 7));
        if (auto *dlg = qobject_cast<QColorDialog *>(w))
            dlg->setCurrentColor(Qt::red);
        w->close();
    });
    quint32 color = 0x00C0FFC0;
    QCOMPARE(reslib::Kz3ChooseColor(nullptr, &color, &table), 0);
    QCOMPARE(color, 0x00C0FFC0u);
    QCOMPARE(table[15], 0x00070809u);
}

void tst_Dialogs::messageDialogShowsText()
{
    QString shown;
    OnModal([&](QWidget *w) {
        // The text of all labels is joined, so the check does not depend on which label carries
        // the message, but it would notice any additional text.
        for (QLabel *label : w->findChildren<QLabel *>())
            shown += label->text();
        auto *box = w->findChild<QDialogButtonBox *>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const QString text = QStringLiteral("型番：perumo\r\nバージョン：4.0.0\r\n\r\n");
    QCOMPARE(reslib::Call_dlg110(nullptr, 1, Sjis(text)), 1);
    // Each CR LF pair is shown as a single line feed, and the blank line at the end is kept.
    QCOMPARE(shown, QStringLiteral("型番：perumo\nバージョン：4.0.0\n\n"));
}

void tst_Dialogs::dateDialog()
{
    OnModal([](QWidget *w) {
        // A leap day, so that the year, month and day must all be carried over as picked.
        w->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2024, 2, 29));
        auto *box = w->findChild<QDialogButtonBox *>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    reslib::SystemTime date;
    QCOMPARE(reslib::Call_dlg111(nullptr, &date), 1);
    QCOMPARE(date.wYear, qint16(2024));
    QCOMPARE(date.wMonth, qint16(2));
    // Days of the week count from Sunday as 0, which makes Thursday 4.
    QCOMPARE(date.wDayOfWeek, qint16(4)); // Thursday
    QCOMPARE(date.wDay, qint16(29));
    QCOMPARE(date.wHour, qint16(0));

    // The struct still holds the first date. Another day is selected and then cancelled, so a
    // dialog that wrote its selection regardless would change the year from 2024 to 2025 and the
    // day from 29 to 5.
    OnModal([](QWidget *w) {
        w->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2025, 1, 5));
        auto *box = w->findChild<QDialogButtonBox *>();
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QCOMPARE(reslib::Call_dlg111(nullptr, &date), 0);
    QCOMPARE(date.wYear, qint16(2024));
    QCOMPARE(date.wDay, qint16(29));
}

// The dialogs are widgets, so this main has to create a QApplication.
QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"

// The ticket preview through the real windows: the plug-in's property list, choosing,
// refusing and clearing a plug-in on page 6, the drawing at each stop with its date modes
// and company choice, opening the preview area and copying the ticket.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "../common/ModalHelpers.h"
#include "app/Startup.h"
#include "app/frmCtl.h"
#include "codec/Cp932.h"
#include "fare/DataIo.h"
#include "fare/FareFile.h"
#include "fare/RouteSetting.h"
#include "reslib/reslib.h"
#include "settings/OptionWidgets.h"
#include "settings/frmOption.h"
#include "ticket/PluginProperties.h"

using reslib::PluginInfo;

namespace {

// The trailing slash is needed, as file names are appended directly. The samples are read from the
// source tree because the tests change the current folder.
const QString kSamples = QStringLiteral(PERUMO_SOURCE_DIR "/samples/tickets/");

// Ends the whole run when the file cannot be written in full. A QVERIFY would leave only this
// helper, and the caller would carry on with a broken file.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

// The mask drops the top byte, which is alpha or unused, and compares colour only. An image
// without pixels also counts as white, so sizes are checked separately where they matter.
bool allWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

// Runs action while a timer answers the first modal widget of type T with answer.
template<typename T>
void answering(const std::function<void(T *)> &answer, const std::function<void()> &action)
{
    // The action blocks in the modal widget's own event loop, so the answer has to come from a
    // timer that fires inside that loop. It looks every 5 ms and passes over modal widgets of
    // another type, which lets two calls be nested, one waiting for a message box while the other
    // answers a file dialog. The answer must close its widget, or the action never returns.
    bool done = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()); w && !done) {
            // Set before answering, because the answer may run events itself and let the timer
            // fire again on the same widget.
            done = true;
            Checked([&] { answer(w); });
        }
    });
    timer.start();
    action();
    // Reached once the widget is closed. It fails when the action returned without ever showing
    // one of type T.
    QVERIFY(done);
}

// A copy of what a message box showed, taken while it is open, since it can no longer be asked
// after it closes. It is filled by position, so the order of the fields matters.
struct Caught
{
    QString text, title, reason;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

} // namespace

// All tests share one started program: m_startup holds it, and m_ctl and m_opt are its console and
// options windows. A test usually picks a plug-in through the real file dialog, sets route 1 by
// mouse clicks and looks at the preview image. The chosen plug-in, the company list and the box
// size stay as the test before left them, so a test that depends on them has to set or clear them
// first.
class tst_Preview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void propertyLines_data();
    void propertyLines();
    void setPluginFillsPageAndConsole();
    void refusedFileKeepsThePluginAndEmptiesCompanies();
    void pluginInAFolderOutsideCodePage932_data();
    void pluginInAFolderOutsideCodePage932();
    void clearButtonKeepsSizeAndCompanies();
    void previewOffStaysWhite();
    void dateModes_data();
    void dateModes();
    void toggleOpensAndClosesTheArea();
    void copyPutsTheTicketOnTheClipboard();

private:
    void press(const QString &keys);
    void setRoute();
    void choosePlugin(const QString &path);
    QImage reference(const QString &plugin, const QString &date, int stop, int company) const;
    // Returns a copy, so an image taken earlier does not change when the console draws again.
    QImage preview() const { return *m_ctl->TicketPreviewImage(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
    std::unique_ptr<Startup> m_startup;
    // Both windows are obtained from m_startup and are gone once cleanupTestCase() resets it.
    frmCtl *m_ctl = nullptr;
    frmOption *m_opt = nullptr;
    QString m_full, m_plain, m_dateOnly, m_bad;
};

void tst_Preview::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldDir = QDir::currentPath();
    // This has to come before the route file is written and the program started: 1.hy3 is given as
    // a bare name and so lands in the current folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Stop n is named 停留所n and has ticket number n. reference() counts on this when it builds the
    // name and both numbers from the one stop number.
    std::vector<StopRecord> stops(5);
    for (int i = 0; i < 5; ++i) {
        stops[size_t(i)].name = QStringLiteral("停留所%1").arg(i + 1);
        stops[size_t(i)].ticketNumber = qint16(i + 1);
    }
    writeFile(QStringLiteral("1.hy3"), DataIo::EncodeFareFile(stops));
    m_full = kSamples + QStringLiteral("hibari.4SP");
    m_plain = kSamples + QStringLiteral("plain.4SP");
    m_dateOnly = m_dir->filePath(QStringLiteral("date.4SP"));
    // Two lines of 20 pixels fill the 40 of the ticket: the date on top, the stop's name below.
    // With no time, route or company on it, nothing else can make two drawings differ.
    writeFile(m_dateOnly, "4SP 1\nsize 150 40\nfield date x=0 y=0 w=150 h=20 size=14\n"
                          "field stop x=0 y=20 w=150 h=20 size=14\n");
    m_bad = m_dir->filePath(QStringLiteral("bad.4SP"));
    // A width of 3000 is over the limit of 2000 and stands on the second line, which gives the
    // reason text the refusal test expects.
    writeFile(m_bad, "4SP 1\nsize 3000 100\n");

    m_startup = std::make_unique<Startup>();
    m_startup->Run();
    m_ctl = m_startup->console();
    m_opt = m_startup->options();
    // init() and the tests reach straight for widgets on the option pages, so the pages are built
    // here first.
    m_opt->ensurePages();
    // Shortens the lamp test to 1 ms, as setRoute() has to wait for it every time.
    m_startup->route().LampTestMs = 1;
}

void tst_Preview::init()
{
    // Undoes what previewOffStaysWhite() and dateModes() switch, also when one of them stopped at
    // a failed check. The plug-in and the route are not reset.
    m_opt->chkUseSeiriPrev->setChecked(true);
    m_opt->Option4[0]->setChecked(true);
}

void tst_Preview::cleanupTestCase()
{
    // The windows go while the temporary folder is still the current one. Then that folder is
    // left, so that it can be deleted.
    m_startup.reset();
    QDir::setCurrent(m_oldDir);
}

// Digits press the button of their own number, R button 10 and S button 11, so R1S1 presses 10, 1,
// 11, 1. Any other character gives -1 and an index far outside the buttons, so only these may be
// passed.
void tst_Preview::press(const QString &keys)
{
    for (QChar c : keys) {
        const int k = c == u'R' ? 10 : c == u'S' ? 11 : c.digitValue();
        QTest::mouseClick(m_ctl->CommandButton1[size_t(k)], Qt::LeftButton);
    }
}

void tst_Preview::setRoute()
{
    press(QStringLiteral("R1S1"));
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
    // The lamp test runs on the clock.
    QTRY_VERIFY(!m_startup->session().busy());
    QCOMPARE(m_startup->route().StopCount, qint16(5));
}

void tst_Preview::choosePlugin(const QString &path)
{
    answering<QFileDialog>(
        [&](QFileDialog *dlg) {
            // selectFile leaves the name box alone while it has the focus, which it gets as
            // soon as the dialog is activated: take it away first.
            if (QWidget *focused = dlg->focusWidget())
                focused->clearFocus();
            dlg->selectFile(path);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes it
            // callable, and being virtual it is still the file dialog's version that runs.
            static_cast<QDialog *>(dlg)->accept(); // runs the file dialog's own checks
        },
        [&] { QTest::mouseClick(m_opt->Command1, Qt::LeftButton); });
}

// Draws the ticket directly with the library, for comparison with what the console drew. The size
// is taken from the console's box, so the plug-in has to be chosen before this is called.
QImage tst_Preview::reference(const QString &plugin, const QString &date, int stop,
                              int company) const
{
    // QImage's comparison also looks at the format, so this must match the preview's as well as
    // its size and white ground.
    QImage img(m_ctl->picSeirikenPrev->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // The time is a fixed filler, so only a plug-in that prints no time can be compared this way.
    reslib::KZ4_DrawSeiriken(plugin, &img, codec::toCp932(QStringLiteral("停留所%1").arg(stop)),
                             codec::toCp932(date), "00:00:00", 1, qint16(stop), qint16(stop),
                             qint16(company));
    return img;
}

void tst_Preview::propertyLines_data()
{
    QTest::addColumn<QList<int>>("values"); // fields 1..13 of PluginInfo
    // After width and height come the flags for date, time, route and stop name, the bar-code
    // flag, the number of bar codes, the highest route, the route method, the lowest and highest
    // stop, and the number of companies.
    QTest::addColumn<QStringList>("lines");

    const QString can = QStringLiteral("---> 可能"), cannot = QStringLiteral("---> 不可");
    // Builds the five lines that every plug-in gets. The bar-code answer is passed as text,
    // because the rows with a bar code add four more lines before the company line.
    auto head = [&](bool d, bool t, bool r, bool s, const QString &b) {
        return QStringList{QStringLiteral("日付の印字 ") + (d ? can : cannot),
                           QStringLiteral("時刻の印字 ") + (t ? can : cannot),
                           QStringLiteral("系統番号の印字 ") + (r ? can : cannot),
                           QStringLiteral("停名の印字 ") + (s ? can : cannot),
                           QStringLiteral("バーコード印字 ") + b};
    };
    // Read along the values: 2 bar codes, routes up to 999, method 1 for serial, stops 1 to 99 and
    // 3 companies. The lower end of the routes has no field and is 1 in all the rows that show it.
    QTest::newRow("everything, serial")
        << QList<int>{224, 120, 1, 1, 1, 1, 1, 2, 999, 1, 1, 99, 3}
        << head(true, true, true, true, can) +
               QStringList{QStringLiteral("バーコード本数 ---> 2"),
                           QStringLiteral("バーコード系統方式 ---> 連番式"),
                           QStringLiteral("設定可能な系統範囲 ---> 1 ～ 999"),
                           QStringLiteral("停留所認識範囲 ---> 1 ～ 99"),
                           QStringLiteral("社名切り替え:---> 可能")};
    QTest::newRow("route and direction flag")
        << QList<int>{10, 10, 0, 0, 0, 0, 1, 1, 50, 0, 0, 300, 0}
        << head(false, false, false, false, can) +
               QStringList{QStringLiteral("バーコード本数 ---> 1"),
                           QStringLiteral("バーコード系統方式 ---> 系統番号＋往復フラグ"),
                           QStringLiteral("設定可能な系統範囲 ---> 1 ～ 50"),
                           QStringLiteral("停留所認識範囲 ---> 0 ～ 300"),
                           QStringLiteral("社名切り替え:---> 不可")};
    // Method 1 alone is serial. Both 0 in the row above and 2 here give the text with the
    // direction flag.
    QTest::newRow("method 2 is not serial")
        << QList<int>{10, 10, 0, 0, 0, 0, 1, 1, 9, 2, 1, 9, 0}
        << head(false, false, false, false, can) +
               QStringList{QStringLiteral("バーコード本数 ---> 1"),
                           QStringLiteral("バーコード系統方式 ---> 系統番号＋往復フラグ"),
                           QStringLiteral("設定可能な系統範囲 ---> 1 ～ 9"),
                           QStringLiteral("停留所認識範囲 ---> 1 ～ 9"),
                           QStringLiteral("社名切り替え:---> 不可")};
    // Only 1 means yes; a bar-code flag of 2 leaves out the four lines whatever else is set.
    QTest::newRow("flags of 2") << QList<int>{10, 10, 2, 1, 2, 1, 2, 4, 999, 1, 1, 99, 5}
                                << head(false, true, false, true, cannot) +
                                       QStringList{QStringLiteral("社名切り替え:---> 可能")};
    QTest::newRow("nothing") << QList<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
                             << head(false, false, false, false, cannot) +
                                    QStringList{QStringLiteral("社名切り替え:---> 不可")};
    // Only a count above 0 offers a choice of company, so -1 reads the same as 0.
    QTest::newRow("negative company count")
        << QList<int>{1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, -1}
        << head(false, false, false, true, cannot) +
               QStringList{QStringLiteral("社名切り替え:---> 不可")};
}

void tst_Preview::propertyLines()
{
    QFETCH(QList<int>, values);
    QFETCH(QStringList, lines);
    PluginInfo info;
    // Fills the struct by walking on from its first number. This needs the 13 qint32 fields to
    // stay next to each other in the order of the rows: moving one or putting another between them
    // shifts every value after it.
    qint32 *fields = &info.PreviewWidth;
    for (int i = 0; i < 13; ++i)
        fields[i] = values[i];
    QCOMPARE(ticket::PluginPropertyLines(info), lines);
}

void tst_Preview::setPluginFillsPageAndConsole()
{
    // An earlier test may have left companies in the list, and they would hide a load that fills
    // in nothing.
    m_ctl->Combo1->clear();
    // An empty path gives 0 and a plug-in that loads gives 2.
    QCOMPARE(m_opt->SetPlgin(QString()), 0);
    QCOMPARE(m_opt->SetPlgin(m_full), 2);

    PluginInfo info;
    // The information is read a second time, apart from the window, so the page is compared with
    // the file itself.
    QVERIFY(reslib::KZ4_GetPlgInfo(m_full, &info));
    QStringList listed;
    for (int i = 0; i < m_opt->List1->count(); ++i)
        listed << m_opt->List1->item(i)->text();
    QCOMPARE(listed, ticket::PluginPropertyLines(info));
    // Five general lines, four for the bar code and one for the companies.
    QCOMPARE(listed.size(), 10);
    QVERIFY(m_opt->txtPlginComment->toPlainText().startsWith(QStringLiteral("ひばり交通")));
    QCOMPARE(m_ctl->picSeirikenPrev->size(), QSize(224, 120));
    QCOMPARE(m_ctl->Combo1->count(), 3);
    QCOMPARE(m_ctl->Combo1->itemText(2), QStringLiteral("みなと市交通局"));
    // The company list moves below the box.
    QVERIFY(m_ctl->Combo1->geometry().top() > m_ctl->picSeirikenPrev->geometry().bottom());
}

void tst_Preview::refusedFileKeepsThePluginAndEmptiesCompanies()
{
    choosePlugin(m_full);
    QCOMPARE(m_opt->txtSeiriPlgDir->text(), QDir::toNativeSeparators(m_full));
    QCOMPARE(m_ctl->Combo1->count(), 3);
    // What the page shows for the good plug-in is noted here, to be compared after the refusal.
    const int lines = m_opt->List1->count();
    const QString remarks = m_opt->txtPlginComment->toPlainText();
    const QSize size = m_ctl->picSeirikenPrev->size();

    QList<Caught> caught;
    // Two calls are nested: the inner one in choosePlugin() answers the file dialog and the outer
    // one the message box that follows. Both timers run together, but each reacts to its own type
    // only.
    answering<QMessageBox>(
        [&](QMessageBox *box) {
            caught.append({box->text(), box->windowTitle(), box->informativeText(), box->icon(),
                           box->standardButtons()});
            box->accept();
        },
        [&] { choosePlugin(m_bad); });
    QCOMPARE(caught.size(), 1);
    QCOMPARE(caught[0].text,
             QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
    QCOMPARE(caught[0].title, QStringLiteral("プラグインロードエラー"));
    QCOMPARE(caught[0].reason, QStringLiteral("line 2: size outside 1..2000"));
    QCOMPARE(caught[0].icon, QMessageBox::Critical);
    QCOMPARE(caught[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // The refused path reaches neither the text box nor the options, and the property list, the
    // remarks and the box size stay as well. The company list alone is emptied.
    QCOMPARE(m_opt->txtSeiriPlgDir->text(), QDir::toNativeSeparators(m_full));
    QCOMPARE(m_opt->Options().TicketPluginFile, QDir::toNativeSeparators(m_full));
    QCOMPARE(m_opt->List1->count(), lines);
    QCOMPARE(m_opt->txtPlginComment->toPlainText(), remarks);
    QCOMPARE(m_ctl->picSeirikenPrev->size(), size);
    QCOMPARE(m_ctl->Combo1->count(), 0);

    // The ticket is still drawn, now without a company: the index passed is -1.
    setRoute();
    QCOMPARE(m_ctl->CompanyIndex(), -1);
    // This strip lies inside the 224 x 120 ticket, covering x 4 to 103 and y 104 to 116. It must
    // be blank while the ticket as a whole is not.
    const QRect companyBox(4, 104, 100, 13);
    QVERIFY(allWhite(preview().copy(companyBox)));
    QVERIFY(!allWhite(preview()));

    // A plug-in without companies leaves the list empty.
    choosePlugin(m_plain);
    QCOMPARE(m_ctl->Combo1->count(), 0);
    QCOMPARE(m_ctl->picSeirikenPrev->size(), QSize(120, 110));
    // The company line is the last one whatever the number of lines before it.
    QCOMPARE(m_opt->List1->item(m_opt->List1->count() - 1)->text(),
             QStringLiteral("社名切り替え:---> 不可"));
}

// A folder or file name with characters that code page 932 lacks is still the file chosen:
// the plug-in loads, lists its companies and draws.
void tst_Preview::pluginInAFolderOutsideCodePage932_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("café") << QStringLiteral("café") << QStringLiteral("hibari.4SP");
    // Two levels of folders, of which only the first lacks a code page 932 form. They are the
    // reason why mkpath is used.
    QTest::newRow("Müller") << QStringLiteral("Müller/券") << QStringLiteral("hibari.4SP");
    QTest::newRow("name with ä") << QStringLiteral("plugins") << QStringLiteral("ä.4SP");
}

void tst_Preview::pluginInAFolderOutsideCodePage932()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QVERIFY(QDir(m_dir->path()).mkpath(folder));
    const QString path = QDir(m_dir->filePath(folder)).filePath(name);
    // QFile::copy does not overwrite, so a file already there would make it fail.
    QFile::remove(path);
    QVERIFY(QFile::copy(m_full, path));
    // Guards the row itself: with a path that code page 932 can hold, the rest would pass without
    // testing anything special.
    QVERIFY(!codec::canEncodeCp932(path));

    // The tests and rows before load a copy of the same plug-in, so old companies or an old path
    // could pass for new ones.
    m_ctl->Combo1->clear();
    m_opt->txtSeiriPlgDir->clear();
    choosePlugin(path);
    QCOMPARE(m_opt->txtSeiriPlgDir->text(), QDir::toNativeSeparators(path));
    QCOMPARE(m_opt->Options().TicketPluginFile, QDir::toNativeSeparators(path));
    QCOMPARE(m_ctl->Combo1->count(), 3);
    QCOMPARE(m_ctl->picSeirikenPrev->size(), QSize(224, 120));
    QVERIFY(m_opt->txtPlginComment->toPlainText().startsWith(QStringLiteral("ひばり交通")));
    setRoute();
    QVERIFY(!allWhite(preview()));
}

void tst_Preview::clearButtonKeepsSizeAndCompanies()
{
    choosePlugin(m_full);
    QCOMPARE(m_ctl->Combo1->count(), 3);
    QTest::mouseClick(m_opt->Command11, Qt::LeftButton);
    QCOMPARE(m_opt->txtSeiriPlgDir->text(), QString());
    QCOMPARE(m_opt->Options().TicketPluginFile, QString());
    QCOMPARE(m_opt->List1->count(), 0);
    QCOMPARE(m_opt->txtPlginComment->toPlainText(), QString());
    // Clearing empties the path, the property list and the remarks, but the console keeps the box
    // size and the companies of the plug-in that was there.
    QCOMPARE(m_ctl->picSeirikenPrev->size(), QSize(224, 120));
    QCOMPARE(m_ctl->Combo1->count(), 3);
    // The next drawing passes the empty path: a blank ticket.
    setRoute();
    QVERIFY(allWhite(preview()));
}

void tst_Preview::previewOffStaysWhite()
{
    choosePlugin(m_full);
    setRoute();
    // Shows that the plug-in does draw, so that the white images below come from the switch and
    // not from a failed load.
    QVERIFY(!allWhite(preview()));
    m_opt->chkUseSeiriPrev->setChecked(false);
    // Unticking alone is not what is tested: the image is looked at after a step to another stop
    // and again after setting the route, as both draw anew. The box keeps its size and is only
    // left white.
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(preview().size(), QSize(224, 120));
    QVERIFY(allWhite(preview()));
    setRoute();
    QVERIFY(allWhite(preview()));
}

void tst_Preview::dateModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("system date") << 0;
    QTest::newRow("held from the route setting") << 1;
    QTest::newRow("fixed") << 2;
}

void tst_Preview::dateModes()
{
    QFETCH(int, mode);
    choosePlugin(m_dateOnly);
    // The date for mode 2. It has to be there before the route is set, because that is when it is
    // taken over into RouteSetDate.
    m_opt->Label10->setText(QStringLiteral("2026/04/01"));
    m_opt->Option4[mode]->setChecked(true);
    setRoute();
    const QString today = QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"));
    // Modes 0 and 1 both note today's date at this point, so they cannot be told apart yet.
    QCOMPARE(m_startup->route().RouteSetDate, mode == 2 ? QStringLiteral("2026/04/01") : today);

    // As if the day changed after the route was set.
    m_startup->route().RouteSetDate = QStringLiteral("01-02-2003");
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    const QString expected = mode == 0 ? QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"))
                             : mode == 1 ? QStringLiteral("01-02-2003")
                                         : QStringLiteral("2026/04/01");
    // Setting the route starts at the first stop and the click moved on by one, hence stop 2. The
    // company is -1, as this plug-in has none.
    QCOMPARE(preview(), reference(m_dateOnly, expected, 2, -1));
}

void tst_Preview::toggleOpensAndClosesTheArea()
{
    const int closedHeight = m_ctl->height();
    QVERIFY(!m_ctl->Check4->isChecked());
    // Adding 7 before the whole-number division by 15 rounds to the nearest pixel: 5302 / 15 gives
    // 353 closed, and 8917 / 15 gives 594 open.
    QCOMPARE(m_ctl->width(), (5385 - 90 + 7) / 15);
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);
    QCOMPARE(m_ctl->width(), (9000 - 90 + 7) / 15);
    QCOMPARE(m_ctl->Check4->text(), QStringLiteral("<<"));
    QCOMPARE(m_ctl->Check4->toolTip(), QStringLiteral("整理券プレビューを隠します"));
    // The area holds the box and the company list below it.
    QVERIFY(m_ctl->rect().contains(m_ctl->Combo1->geometry()));
    QVERIFY(m_ctl->rect().contains(m_ctl->picSeirikenPrev->geometry()));
    // Besides testing the way back, this leaves the area closed, as the check at the top of this
    // test expects to find it.
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);
    QCOMPARE(m_ctl->width(), (5385 - 90 + 7) / 15);
    QCOMPARE(m_ctl->height(), closedHeight);
    QCOMPARE(m_ctl->Check4->text(), QStringLiteral(">>"));
    QCOMPARE(m_ctl->Check4->toolTip(), QStringLiteral("整理券プレビューを開きます"));
}

void tst_Preview::copyPutsTheTicketOnTheClipboard()
{
    choosePlugin(m_full);
    setRoute();
    // The box lies in the area that opens to the side, so it has to be open and on screen before
    // the mouse can reach it.
    m_ctl->Check4->setChecked(true);
    m_ctl->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_ctl));
    // Emptied so that an image from before cannot be taken for the copied one.
    QApplication::clipboard()->clear();

    bool popped = false;
    // Queued before the click, because the click does not return while the popup menu is open. The
    // timer then fires inside the menu's event loop.
    QTimer::singleShot(0, this, [&] {
        Checked([&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            popped = menu == m_ctl->MnuHide;
            if (!menu)
                return;
            QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("コピー(&C)"));
            menu->actions().value(0)->trigger();
            // Triggering an action from code does not close the menu, and the click below would go
            // on waiting for it.
            menu->close();
        });
    });
    QTest::mouseClick(m_ctl->picSeirikenPrev, Qt::RightButton, {}, QPoint(10, 10));
    QVERIFY(popped);

    const QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(224, 120));
    // The clipboard may hand the image back in another format, and images of different formats
    // never compare equal.
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), preview());
    m_ctl->Check4->setChecked(false);
}

// Real windows, mouse clicks and the clipboard are used, so this needs the full QApplication.
QTEST_MAIN(tst_Preview)
#include "tst_preview.moc"

/*
 * Runs the whole program inside the test process through Startup and checks its windows, its
 * message boxes and the settings file it leaves. The usual course is to set an exit action, so
 * that the end of a run only sets a flag or does nothing, then to call Run(), work the controls
 * and ask for the end with RequestClose(). That call puts a modal question, so something that
 * answers boxes has to be in place before it. The settings file links one run to the next: a
 * closing run writes it, and a later Startup on the same path reads it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "../common/ModalHelpers.h"
#include "app/ConsoleGeometry.h"
#include "app/Startup.h"
#include "app/frmCtl.h"
#include "codec/SafeFile.h"
#include "fare/RouteSetting.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdPanel.h"
#include "panel/Form1.h"
#include "settings/OptionWidgets.h"
#include "settings/SettingsFile.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIo.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file; the callers notice by
// the content they expect.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the old content whole, so shorter bytes leave no tail behind. The file is closed on
// return, before a Startup opens it.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A first start's settings file with the windows' positions (pixels) put in.
bool writeSettingsWithPositions(const QString &path, QPoint console, QPoint panel)
{
    {
        // Declared before the Startup and so destroyed after it, which keeps the question answered
        // for as long as the run exists. The file is read only after this block, when that Startup
        // is gone: its settings are written on another thread, and a true RequestClose() does not
        // yet mean they are on the disk.
        BoxAnswerer yes(QMessageBox::Yes);
        Startup s(path);
        s.setExitAction([] {});
        s.Run();
        if (!s.RequestClose())
            return false;
    }
    settings::SettingsRecord r;
    // A record read only in part would be written back with fields missing their saved values, so
    // it is refused here.
    if (!settings::ReadSettingsRecord(readAll(path), r).complete)
        return false;
    // The file keeps positions in units of which fifteen make a pixel: 210 pixels is stored as
    // 3150.
    r.CtlLeft = console.x() * 15;
    r.CtlTop = console.y() * 15;
    r.FormLeft = panel.x() * 15;
    r.FormTop = panel.y() * 15;
    const settings::SettingsWriteResult w = settings::WriteSettingsRecord(r);
    return w.failedField == 0 && writeAll(path, w.bytes);
}

// Where a window was each time it was shown.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QWidget *w) { w->installEventFilter(this); }
    QList<QPoint> shownAt;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // One entry for each Show event, so the length of the list tells how often the window
        // appeared, and the entry tells where it stood at that moment, before any later move.
        if (event->type() == QEvent::Show)
            shownAt << static_cast<QWidget *>(watched)->pos();
        // False lets the event go on to the window; true would swallow it.
        return false;
    }
};

} // namespace

// Each test builds a Startup of its own and none relies on what another left, so they can be run
// singly.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // A plug-in the settings name but that cannot be loaded is said once the windows are up,
    // in a box that leaves the start-up and the console free; a missing one is said alike.
    void refusedPluginIsSaid_data()
    {
        QTest::addColumn<QByteArray>("plugin"); // empty: no file at all
        QTest::newRow("not a plug-in") << QByteArray("not a plug-in\n");
        QTest::newRow("missing") << QByteArray();
    }
    void refusedPluginIsSaid()
    {
        QFETCH(QByteArray, plugin);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        const QString pluginPath = dir.filePath(QStringLiteral("壊れた.4SP"));
        // In the "missing" row nothing is written, and the settings name a path where no file is.
        if (!plugin.isEmpty())
            QVERIFY(writeAll(pluginPath, plugin));
        // Written straight from a default record with two fields set, so no earlier run of the
        // program is needed.
        settings::SettingsRecord r;
        r.chkUseSeiriPrev = 1;
        r.txtSeiriPlgDir = pluginPath;
        const settings::SettingsWriteResult w = settings::WriteSettingsRecord(r);
        QCOMPARE(w.failedField, 0);
        QVERIFY(writeAll(path, w.bytes));

        // Stands by for a modal box. Its list of texts is checked to be empty below, which shows
        // that the plug-in's message did not come up that way.
        BoxAnswerer modal(QMessageBox::Yes);
        Startup s(path);
        s.setExitAction([] {});
        s.Run();
        QList<QMessageBox *> shown;
        // QTRY_VERIFY evaluates this again and again while events run, so the list is emptied each
        // time; otherwise boxes from an earlier try would be counted twice.
        QTRY_VERIFY([&] {
            shown.clear();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    shown << box;
            return !shown.isEmpty();
        }());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0]->windowTitle(), QStringLiteral("プラグインロードエラー"));
        QVERIFY(shown[0]->text().contains(pluginPath));
        QVERIFY(!shown[0]->informativeText().isEmpty());
        QVERIFY(!shown[0]->isModal());
        QVERIFY(modal.texts.isEmpty());
        shown[0]->close();
        QVERIFY(s.RequestClose());
    }
    // The table the programs that drive the console click by: what it prints is every place,
    // and the middle of each place is that control (the list frame's reset is behind the
    // keypad frame at a start, as a user finds it).
    void consoleGeometryIsWhereTheControlsAre()
    {
        QTemporaryDir dir;
        Startup s(dir.filePath(QStringLiteral("perumo.in4")));
        s.setExitAction([] {});
        s.Run();
        frmCtl &c = *s.console();
        const std::vector<ConsoleControlPlace> places = ConsoleGeometry(c);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(ConsoleGeometryJson(c), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject printed = doc.object().value(u"controls").toObject();
        // A JSON object keeps one value for a name, so two places that shared a name would make
        // this count fall short as well.
        QCOMPARE(printed.size(), qsizetype(places.size()));
        QCOMPARE(doc.object().value(u"console").toArray(), (QJsonArray{c.width(), c.height()}));
        // A control's rectangle in the console's coordinates, however deep in frames the control
        // sits.
        const auto rectIn = [&c](const QWidget *w) {
            return QRect(w->mapTo(&c, QPoint(0, 0)), w->size());
        };
        for (const ConsoleControlPlace &p : places) {
            const QJsonArray r = printed.value(p.name).toArray();
            // The printed array is left, top, width and height, in that order.
            QCOMPARE(QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()), p.rect);
            QVERIFY2(c.rect().contains(p.rect), qPrintable(p.name));
            if (p.name == u"Command1[0]")
                continue;
            // childAt gives the innermost widget at the point, which can be a part inside the
            // control. The climb through the parents stops at the first one with the expected
            // rectangle; reaching the console itself means that the control is not what a click
            // there would hit.
            const QWidget *hit = c.childAt(p.rect.center());
            while (hit && hit != &c && rectIn(hit) != p.rect)
                hit = hit->parentWidget();
            QVERIFY2(hit && hit != &c, qPrintable(p.name));
        }
        // A name that is not printed gives an empty array here, so the size of 4 proves that the
        // name exists, with and without an index.
        QCOMPARE(printed.value(u"stopButton").toArray().size(), 4);
        QCOMPARE(printed.value(u"CommandButton1[10]").toArray().size(), 4);
    }
    void qtTextsAreJapanese()
    {
        QTemporaryDir dir;
        BoxAnswerer yes(QMessageBox::Yes);
        // Run() is not called: the translations are expected as soon as the Startup is built.
        Startup s(dir.filePath(QStringLiteral("perumo.in4")));
        // The buttons of the program's own question boxes and Qt's file dialogs.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("はい(&Y)"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("キャンセル"));
    }
    void firstStartUsesTheDefaultsAndExitWritesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        BoxAnswerer boxes(QMessageBox::Yes);
        Startup s(path);
        bool ended = false;
        s.setExitAction([&] { ended = true; });
        s.Run();
        // A settings file that does not exist yet is no error, and so brings up no message.
        QVERIFY(boxes.texts.isEmpty());

        const settings::OptionState &o = s.options()->Options();
        QVERIFY(o.AutoTicketNumbers);
        QCOMPARE(o.TicketNumberColors, (std::array<Colorref, 3>{0x008000, 0x00C000, 0x00C000}));
        QCOMPARE(o.StopNameFontMode, qint16(-1));
        QCOMPARE(s.panel()->lblSeiriNum[1]->text(), QStringLiteral("１"));
        QCOMPARE(s.panel()->lblSeiriNum[72]->text(), QStringLiteral("７２"));
        QVERIFY(!s.panel()->lblSeiriNum[1]->isHidden());
        // The first, a middle and the last cell stand for the rest; cells count from 1.
        for (int n : {1, 36, 72})
            QCOMPARE(s.panel()->Degit[n]->Value().toString(), QString());
        QCOMPARE(s.panel()->Picture(), s.panel()->imgRes[0]);
        QCOMPARE(s.panel()->windowTitle(), QStringLiteral("ペルモ - 型番:tst_startup"));
        QCOMPARE(s.panel()->pos(), QPoint(0, 0));
        // The scroll that the settings keep is the session's: at first what the bars show.
        QCOMPARE(int(s.session().scrollSpeed()), s.console()->HScroll1[0]->value());
        QCOMPARE(s.session().scrollStartWait(), s.console()->HScroll1[1]->value());
        // Starting alone must not create the file; only the end of the run does.
        QVERIFY(!QFile::exists(path));

        QVERIFY(s.RequestClose());
        // The exit action comes after RequestClose() has returned, once the settings are written,
        // so it is waited for.
        QTRY_VERIFY(ended);
        QVERIFY(!s.console()->isVisible());
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("ペルモを終了しますか？")});
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("ペルモの終了確認")});
        QCOMPARE(boxes.icons, QList<QMessageBox::Icon>{QMessageBox::Question});
        QCOMPARE(boxes.buttons,
                 QList<QMessageBox::StandardButtons>{QMessageBox::Yes | QMessageBox::No});
        // Every text empty but the fixed date, yyyy/mm/dd.
        QCOMPARE(QFileInfo(path).size(), 670 + 10);
    }

    // The settings are written on a thread of their own: while the disk holds a write up, a
    // click is answered; writes asked for meanwhile end as one, the last; and the run ends
    // only once that one is on the disk, whole.
    void aClickIsAnsweredWhileTheSettingsAreWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        BoxAnswerer boxes(QMessageBox::Yes);
        // entered counts the writes that have begun, and release lets them go on one by one. These
        // and the two atomics are used from the writing thread, and being declared before the
        // Startup they outlive it.
        QSemaphore entered;
        QSemaphore release;
        std::atomic<int> writes = 0;
        std::atomic<bool> heldTooLong = false;
        Startup s(path);
        s.setSettingsWriteFunction([&](const QString &p, QByteArrayView bytes) {
            ++writes;
            entered.release();
            // On the user-interface thread this would hold everything up until it gave up.
            if (!release.tryAcquire(1, 5000))
                heldTooLong = true;
            // The real write still takes place, so the file can be read at the end of the test.
            return codec::WriteFileAtomically(p, bytes);
        });
        bool ended = false;
        s.setExitAction([&] { ended = true; });
        s.Run();

        s.options()->show();
        s.options()->accept();
        // Passes only when the first write has been entered, so the click that follows falls while
        // that write is held.
        QVERIFY(entered.tryAcquire(1, 5000));
        QVERIFY(!s.console()->Check2->isChecked());
        QTest::mouseClick(s.console()->Check2, Qt::LeftButton);
        QVERIFY(s.console()->Check2->isChecked());
        QVERIFY(!heldTooLong);

        // Two more while the first is held: the second is superseded by the exit's.
        s.options()->show();
        // The first write is still held, so this request has to wait; the one made by the exit
        // then takes its place.
        s.options()->accept();
        QVERIFY(s.RequestClose());
        // Runs events for a moment, so that an end which came too early would have the chance to
        // show itself.
        QTest::qWait(50);
        QVERIFY(!ended);
        // One permit for the held write and one for the exit's. A third write would find none,
        // wait out its five seconds and set heldTooLong.
        release.release(2);
        QTRY_VERIFY(ended);
        // Three requests were made, by two accepted dialogs and the exit, yet only two writes
        // happen.
        QCOMPARE(writes.load(), 2);
        QVERIFY(!heldTooLong);
        settings::SettingsRecord r;
        QVERIFY(settings::ReadSettingsRecord(readAll(path), r).complete);
        // The box was ticked after the first request, so a file left over from the first write
        // would not show it.
        QCOMPARE(r.CtlCheck2, qint16(1));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("ペルモを終了しますか？")});
    }

    void aFailedWriteIsSaidBeforeTheRunEnds()
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        // No directory can be made under /proc, even by root, so the write fails whoever runs the
        // test.
        Startup s(QStringLiteral("/proc/perumo-test/perumo.in4"));
        bool ended = false;
        s.setExitAction([&] { ended = true; });
        s.Run();
        QVERIFY(s.RequestClose());
        // The run still ends although the settings could not be saved; the failure is told but
        // does not hold it up.
        QTRY_VERIFY(ended);
        QCOMPARE(boxes.texts.size(), 2);
        // The first text is the closing question. Of the second only the head is compared, and the
        // reason after it is left open.
        QVERIFY(boxes.texts[1].startsWith(QStringLiteral("エラー Code:75\r\n内容:")));
    }

    void answeringNoChangesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        BoxAnswerer boxes(QMessageBox::No);
        Startup s(path);
        bool ended = false;
        s.setExitAction([&] { ended = true; });
        s.Run();
        s.console()->show();
        QVERIFY(!s.RequestClose());
        QVERIFY(!ended);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(s.console()->isVisible());
        QVERIFY(s.panel()->isVisible());
        // With the answer No the settings are not written either.
        QVERIFY(!QFile::exists(path));
    }

    void panelCloseRequestAsksTheConsolesQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("lcd"); // the LCD display closed instead of the LED panel
        QTest::newRow("No keeps both windows") << false << false;
        QTest::newRow("Yes ends the run") << true << false;
        QTest::newRow("LCD display, No") << false << true;
        QTest::newRow("LCD display, Yes") << true << true;
    }

    void panelCloseRequestAsksTheConsolesQuestion()
    {
        QFETCH(bool, yes);
        QFETCH(bool, lcd);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        BoxAnswerer boxes(yes ? QMessageBox::Yes : QMessageBox::No);
        Startup s(path);
        bool ended = false;
        s.setExitAction([&] { ended = true; });
        s.Run();
        // The window that gets the close request. The LCD display is shown by the test itself in
        // the rows that use it, while the LED panel is already up after Run().
        QWidget *panel = s.panel();
        if (lcd) {
            panel = &s.displayStyles()->lcdPanel();
            panel->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        // The start-up puts the console's frame in the corner once the frame is known.
        QTRY_COMPARE(s.console()->frameGeometry().bottomRight(),
                     s.console()->screen()->geometry().bottomRight());
        // Taken only when the console has reached its corner; taken earlier, the comparison below
        // would see the start-up's own move and fail.
        const QRect panelAt = panel->geometry();
        const QRect consoleAt = s.console()->geometry();

        // What a window manager's close request comes to.
        QVERIFY(!panel->close());
        // close() is refused for Yes too. The window does not close on its own account; the run
        // ends through the exit action, which is why the Yes rows wait for that flag.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("ペルモを終了しますか？")});
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("ペルモの終了確認")});
        if (yes) {
            QTRY_VERIFY(ended);
            QVERIFY(QFile::exists(path));
            return;
        }
        // From here on the answer was No: nothing ended, nothing was written and neither window
        // has moved.
        QVERIFY(!ended);
        QVERIFY(!QFile::exists(path));
        QVERIFY(panel->isVisible());
        QVERIFY(s.console()->isVisible());
        QCOMPARE(panel->geometry(), panelAt);
        QCOMPARE(s.console()->geometry(), consoleAt);
        // And the question can be asked again, from either window.
        QVERIFY(!s.console()->close());
        QVERIFY(!panel->close());
        // One question from the first request and one from each of the two above. A refused close
        // leaves nothing behind that would block the next.
        QCOMPARE(boxes.texts.size(), 3);
        QVERIFY(panel->isVisible());
        QVERIFY(!ended);
    }

    // The windows appear once, where the settings put them, and a settings message stands
    // over nothing of the program's.
    void windowsShowWhereTheSettingsPutThem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        QVERIFY(writeSettingsWithPositions(path, QPoint(210, 160), QPoint(30, 40)));
        // Cut short inside the cell settings: the positions are read, then a message.
        QByteArray bytes = readAll(path);
        bytes.chop(10);
        QVERIFY(writeAll(path, bytes));

        Startup s(path);
        s.setExitAction([] {});
        // The watchers go on after the windows exist but before Run(), so the first showing is not
        // missed.
        ShowWatcher console(s.console());
        ShowWatcher panel(s.panel());
        QStringList messages;
        QList<bool> shownUnderMessage;
        // Run() does not return while the message stands, but the message's own event loop still
        // fires this timer. That is how the test can look at the windows and answer while the
        // start-up waits. A plain answerer would not record whether they were visible.
        QTimer answer;
        answer.setInterval(5);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            messages << box->text();
            // Sampled before the box is accepted, since the start-up goes on and shows the windows
            // afterwards.
            shownUnderMessage << (s.panel()->isVisible() || s.console()->isVisible());
            box->accept();
        });
        answer.start();
        s.Run();
        answer.stop();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("途中で終わっています")),
                 qPrintable(messages[0]));
        QCOMPARE(shownUnderMessage, QList<bool>{false});
        // A single entry at the stored place means that the window did not appear elsewhere first
        // and then jump.
        QCOMPARE(panel.shownAt, QList<QPoint>{QPoint(30, 40)});
        QCOMPARE(console.shownAt, QList<QPoint>{QPoint(210, 160)});
        QVERIFY(s.panel()->isVisible());
        QVERIFY(s.console()->isVisible());
    }

    void restoredPositionsStayOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("console"); // stored, pixels
        QTest::addColumn<QPoint>("panel");
        // Tells whether the start-up must bring the windows back. The rows with false expect the
        // exact stored position, even where part of a window hangs over an edge.
        QTest::addColumn<bool>("moved"); // false: kept as stored
        QTest::newRow("both on the screen") << QPoint(100, 300) << QPoint(20, 10) << false;
        QTest::newRow("partly off the right and bottom edges")
            << QPoint(-200, -100) << QPoint(-600, -200) << false;
        QTest::newRow("far off the right and bottom")
            << QPoint(40000, 30000) << QPoint(9000, 9000) << true;
        QTest::newRow("far off the left and top")
            << QPoint(-40000, -30000) << QPoint(-5000, -900) << true;
    }

    void restoredPositionsStayOnTheScreen()
    {
        QFETCH(QPoint, console);
        QFETCH(QPoint, panel);
        QFETCH(bool, moved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        QVERIFY(writeSettingsWithPositions(path, console, panel));
        BoxAnswerer boxes(QMessageBox::Yes);
        Startup s(path);
        s.setExitAction([] {});
        s.Run();
        QVERIFY(boxes.texts.isEmpty());
        // The available area leaves out what the desktop keeps for itself, such as a task bar.
        const QRect screen = s.console()->screen()->availableGeometry();
        for (QWidget *w :
             {static_cast<QWidget *>(s.console()), static_cast<QWidget *>(s.panel())}) {
            // Holds for both kinds of row: wherever the settings put a window, some of it can be
            // seen.
            QVERIFY(screen.intersects(w->frameGeometry()));
            // Once framed, a window that was moved onto the screen lies wholly on it.
            if (moved && w->width() <= screen.width())
                QTRY_VERIFY_WITH_TIMEOUT(screen.contains(w->frameGeometry()), 2000);
        }
        if (!moved) {
            QCOMPARE(s.console()->pos(), console);
            QCOMPARE(s.panel()->pos(), panel);
        }
    }

    void everythingComesBackAtTheNextStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        // Outside the block, so its count of boxes covers both the first run and the start that
        // reads the file.
        BoxAnswerer boxes(QMessageBox::Yes);
        {
            // The first run has a block of its own: it must be gone, with its settings on the
            // disk, before another Startup reads the same file.
            Startup s(path);
            s.setExitAction([] {});
            s.Run();
            frmOption &o = *s.options();
            // The dialog is not shown in this test, so its pages are asked for before their
            // controls are used.
            o.ensurePages();
            o.Text2[0]->setText(QStringLiteral("運賃データ"));
            o.Text2[1]->setText(QStringLiteral("announce"));
            o.Check1->setChecked(false);
            // Comes back below as the colour at index 2 of the ticket number colours.
            o.Command5[2]->setBackColor(0x123456);
            o.Combo2->setCurrentIndex(5);
            o.Check2->setChecked(true);
            o.Option3[1]->setChecked(true);
            o.Option3[2]->setChecked(true);
            o.txtSelectPanel[1]->setText(QStringLiteral("on1.bmp"));
            o.Command8[2]->setBackColor(0x00FF00);
            o.Check3[0]->setChecked(true);
            // A list index counts from 0 but the settings count from 1: index 71 comes back as
            // cell 72, and index 149 further down as column 150.
            o.Combo4[0]->setCurrentIndex(71);
            o.Check3[4]->setChecked(true);
            o.Check3[3]->setChecked(true);
            o.Combo4[4]->setCurrentIndex(149);
            o.Command9[1]->setBackColor(0x0000FF);
            o.Combo3->setCurrentIndex(2);
            o.Check4->setChecked(true);
            o.txtSelectSound[1]->setText(QStringLiteral("key.wav"));
            o.Option2[1]->setChecked(true);
            o.Option6[0]->setChecked(true);
            o.Combo1->setCurrentIndex(9);
            // Comes back as StepSoundFiles[2]; the name outside ASCII also tests how the file
            // keeps text.
            o.txtSelectSound[10]->setText(QStringLiteral("三.mid"));
            o.Option7[1]->setChecked(true);
            o.chkUseSeiriPrev->setChecked(true);
            o.Option4[2]->setChecked(true);

            frmCtl &c = *s.console();
            // The two bars are the scroll speed and the wait before a scroll starts. Below they
            // are looked for on the panel as well as on the console.
            c.HScroll1[0]->setValue(300);
            c.HScroll1[1]->setValue(2500);
            c.Check2->setChecked(true);
            // Brings the lists to the front: at the next start EntryFrame is 1, Frame1[1] is
            // hidden and Frame1[0] is not.
            c.Frame1_DblClick(1);
            c.setPreviewOpen(true);
            c.move(210, 160);
            s.panel()->move(30, 40);
            for (int n = 1; n <= 72; ++n) {
                // Values are set on all 72 cells, so a loss at either end of the range would
                // change the file.
                s.panel()->Degit[n]->setShift(1);
                s.panel()->Degit[n]->setZeroMode(3);
                s.panel()->Degit[n]->setFillZero(2);
            }
            QVERIFY(s.RequestClose());
        }
        // Kept now, while no other run has had the chance to write to this path.
        const QByteArray written = readAll(path);
        QVERIFY(written.size() > 670);

        Startup s(path);
        s.setExitAction([] {});
        s.Run();
        QCOMPARE(boxes.texts.size(), 1); // only the close question
        const settings::OptionState &o = s.options()->Options();
        QCOMPARE(o.FareDataFolder, QStringLiteral("運賃データ"));
        QVERIFY(!o.AutoTicketNumbers);
        QCOMPARE(o.TicketNumberColors[2], Colorref(0x123456));
        QCOMPARE(o.TicketNumberStyle, qint16(5));
        QVERIFY(o.PanelImagesIndividual);
        QVERIFY(o.UserPanelSelected[1]);
        QCOMPARE(o.InfoStopOrderCell, qint16(72));
        QCOMPARE(o.InfoColumnIndex, qint16(150));
        QCOMPARE(o.StopNameFontMode, qint16(2));
        QVERIFY(o.StepSoundByColumn);
        QVERIFY(o.StepSoundSync);
        QVERIFY(!o.PreAnnounceSoundSync);
        QCOMPARE(o.StepSoundFiles[2], QStringLiteral("三.mid"));
        QCOMPARE(o.TicketDateMode, qint16(2));
        // Asked of the panel's own control, which shows that the settings were not only read but
        // also handed on.
        QCOMPARE(s.panel()->ChimeiCtl->Speed(), qint16(300));
        QCOMPARE(s.panel()->ChimeiCtl->ScrollStartWait(), 2500);
        QCOMPARE(s.panel()->ChimeiCtl->FontMode(), qint16(2));
        QCOMPARE(s.console()->Label1[0]->text(), QStringLiteral("300"));
        QCOMPARE(s.console()->HScroll1[1]->value(), 2500);
        QVERIFY(s.console()->Check2->isChecked());
        QVERIFY(s.console()->previewOpen());
        QCOMPARE(s.route().EntryFrame, qint16(1));
        QVERIFY(s.console()->Frame1[1]->isHidden()); // the lists in front
        QVERIFY(!s.console()->Frame1[0]->isHidden());
        QCOMPARE(s.console()->pos(), QPoint(210, 160));
        QCOMPARE(s.panel()->pos(), QPoint(30, 40));
        QCOMPARE(s.panel()->Degit[72]->ZeroMode(), qint16(3));
        QCOMPARE(s.panel()->Degit[1]->Value().toString(), QStringLiteral(" "));
        // A first start, with automatic ticket numbers on, shows this label; here they were saved
        // as off.
        QVERIFY(s.panel()->lblSeiriNum[1]->isHidden());

        // Written again unchanged, the file is the same byte for byte.
        const QString again = dir.filePath(QStringLiteral("again.in4"));
        // The copy is put in place after this Startup is built but before its Run(), which is when
        // the file is read. Its closing question is answered by the same boxes.
        Startup copy(again);
        bool copyEnded = false;
        copy.setExitAction([&] { copyEnded = true; });
        QFile::copy(path, again);
        copy.Run();
        QVERIFY(copy.RequestClose());
        // The flag is waited for because the file is complete only when the writing thread is
        // done; reading it earlier could find the bytes just copied in, and the comparison would
        // prove nothing.
        QTRY_VERIFY(copyEnded);
        // Covers the fields not checked one by one above: a value lost or altered between reading
        // and writing would change a byte.
        QCOMPARE(readAll(again), written);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

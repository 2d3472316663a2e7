/*
 * Runs mdlIniIo::SaveIni and LoadIni against a fake host instead of real windows. The fake keeps
 * one SettingsRecord as its state and logs the calls that apply loaded values, so a test can save
 * from one host, load into another and compare both the values and the order of the calls. A
 * BoxAnswerer, created before the call under test, collects the message boxes it raises. Except
 * for the case that needs a folder where nothing can be created, the tests work in temporary
 * directories of their own.
 */
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

#include "../common/ModalHelpers.h"
#include "settings/mdlIniIo.h"

namespace {

// Stands in for the three windows: holds a record as their state and logs the calls.
class FakeHost : public settings::SettingsHost
{
public:
    // Read by the getters and written by the applying calls. A test fills it before saving and
    // inspects it after loading.
    settings::SettingsRecord state;
    // The getters leave no entry here, so an empty list means that nothing was applied.
    QStringList calls;
    // When not empty, SetCtrlDataInfo reports this text as its failure and leaves the state
    // untouched.
    QString ctlError;

    // The three windows share the field numbers without overlap: 1 to 61, 62 to 68 and 69 to 70.
    // Cells and custom colours are outside this numbering and are copied whole.
    void GetOptionInfo(settings::SettingsRecord &r) override { copy(r, 1, 61); }
    void SetOptionInfo(const settings::SettingsRecord &r) override
    {
        take(r, 1, 61, "SetOptionInfo");
    }
    void GetCtrlDataInfo(settings::SettingsRecord &r) override { copy(r, 62, 68); }
    QString SetCtrlDataInfo(const settings::SettingsRecord &r) override
    {
        if (!ctlError.isEmpty()) {
            // Logged before the error is returned, so that a test can see the failing step was
            // reached.
            calls << QStringLiteral("SetCtrlDataInfo");
            return ctlError;
        }
        take(r, 62, 68, "SetCtrlDataInfo");
        return {};
    }
    void GetFormInfo(settings::SettingsRecord &r) override { copy(r, 69, 70); }
    void SetFormInfo(const settings::SettingsRecord &r) override { take(r, 69, 70, "SetFormInfo"); }
    void GetCellSettings(settings::SettingsRecord &r) override
    {
        r.Cells = state.Cells;
        r.CustomColors = state.CustomColors;
    }
    void ApplyLoadedDisplay(const settings::SettingsRecord &r) override
    {
        calls << QStringLiteral("ApplyLoadedDisplay");
        state.Cells = r.Cells;
        state.CustomColors = r.CustomColors;
    }
    void SetProp() override { calls << QStringLiteral("SetProp"); }
    QWidget *MessageOwner() override { return nullptr; }

private:
    // Copies fields first..last between records through the one field list.
    static void copyFields(const settings::SettingsRecord &from, settings::SettingsRecord &to,
                           int first, int last)
    {
        // Copying takes two passes: Collect queues the texts and numbers of the range, then Store
        // takes them back in the same order. This relies on VisitSettingsFields visiting the
        // fields of both records in one fixed order.
        std::vector<QString> texts;
        std::vector<qint32> numbers;
        struct Collect
        {
            int first, last;
            std::vector<QString> &texts;
            std::vector<qint32> &numbers;
            void text(int f, const QString &t)
            {
                if (f >= first && f <= last)
                    texts.push_back(t);
            }
            void i16(int f, const qint16 &v)
            {
                // Both integer sizes go into one queue, in visiting order, so a qint16 is widened
                // here and narrowed again in Store.
                if (f >= first && f <= last)
                    numbers.push_back(v);
            }
            void i32(int f, const qint32 &v)
            {
                if (f >= first && f <= last)
                    numbers.push_back(v);
            }
        } collect{first, last, texts, numbers};
        settings::VisitSettingsFields(from, collect);
        struct Store
        {
            int first, last;
            std::vector<QString> &texts;
            std::vector<qint32> &numbers;
            // Positions of the next unread text and number. Store has to accept exactly the field
            // numbers that Collect accepted, because the vectors are indexed without a bounds
            // check.
            size_t t = 0, n = 0;
            void text(int f, QString &s)
            {
                if (f >= first && f <= last)
                    s = texts[t++];
            }
            void i16(int f, qint16 &v)
            {
                if (f >= first && f <= last)
                    v = qint16(numbers[n++]);
            }
            void i32(int f, qint32 &v)
            {
                if (f >= first && f <= last)
                    v = numbers[n++];
            }
        } store{first, last, texts, numbers};
        // This record is not const, so the visitor gets references it can write through.
        settings::VisitSettingsFields(to, store);
    }
    void copy(settings::SettingsRecord &r, int first, int last)
    {
        copyFields(state, r, first, last);
    }
    void take(const settings::SettingsRecord &r, int first, int last, const char *name)
    {
        // The opposite direction of copy: the call is logged, then the range goes from the given
        // record into the state.
        calls << QString::fromLatin1(name);
        copyFields(r, state, first, last);
    }
};

} // namespace

class TestMdlIniIo : public QObject
{
    Q_OBJECT
private slots:
    void missingFileIsSilentAndAppliesNothing()
    {
        QTemporaryDir dir;
        FakeHost host;
        BoxAnswerer boxes;
        // The directory is new and nothing is written to it, so the file cannot exist. That counts
        // as success, not as an error.
        QVERIFY(mdlIniIo::LoadIni(host, dir.filePath(QStringLiteral("none.in4"))));
        QVERIFY(host.calls.isEmpty());
        QVERIFY(boxes.texts.isEmpty());
    }

    void saveThenLoadRestoresEverythingInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        FakeHost saved;
        // One value of each kind, so that a group lost while saving or loading shows up below.
        saved.state.Text2_0 = QStringLiteral("運賃");
        saved.state.HScroll1_0 = 1234;
        saved.state.FormLeft = 4500;
        saved.state.Cells[5] = {2, 3, 1};
        saved.state.CustomColors[16] = 0x123456;
        BoxAnswerer boxes;
        QVERIFY(mdlIniIo::SaveIni(saved, path));
        // The exact size, 674 bytes, also catches a change of the file layout that saving and
        // loading would agree on between themselves.
        QCOMPARE(QFileInfo(path).size(), 670 + 4);

        FakeHost loaded;
        QVERIFY(mdlIniIo::LoadIni(loaded, path));
        // SetProp has to come last, after the windows have taken their values.
        QCOMPARE(loaded.calls, (QStringList{"ApplyLoadedDisplay", "SetOptionInfo",
                                            "SetCtrlDataInfo", "SetFormInfo", "SetProp"}));
        QCOMPARE(loaded.state.Text2_0, saved.state.Text2_0);
        QCOMPARE(loaded.state.HScroll1_0, 1234);
        QCOMPARE(loaded.state.FormLeft, 4500);
        // The cell was saved as {2, 3, 1}; its second value is ZeroMode.
        QCOMPARE(loaded.state.Cells[5].ZeroMode, qint16(3));
        QCOMPARE(loaded.state.CustomColors[16], 0x123456);
        QVERIFY(boxes.texts.isEmpty());
    }

    void shortFileAppliesWhatWasReadAndSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        FakeHost saved;
        saved.state.Text2_0 = QStringLiteral("fare");
        saved.state.CtlLeft = 999;
        BoxAnswerer boxes;
        QVERIFY(mdlIniIo::SaveIni(saved, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Text2_0 lies within the first 100 bytes and CtlLeft beyond them, so one field is read
        // and the other is not.
        QVERIFY(f.resize(100));
        f.close();

        FakeHost loaded;
        // A field that was not read must keep this value and become neither 999 nor a default.
        loaded.state.CtlLeft = 15;
        QVERIFY(!mdlIniIo::LoadIni(loaded, path));
        QCOMPARE(loaded.state.Text2_0, QStringLiteral("fare"));
        QCOMPARE(loaded.state.CtlLeft, 15);
        QCOMPARE(boxes.texts.size(), 1);
        // Only the start and the end of the message are fixed here; the description between them
        // is left open.
        QVERIFY(boxes.texts[0].startsWith(QStringLiteral("エラー Code:62\r\n内容:")));
        QVERIFY(boxes.texts[0].endsWith(QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()")));
        // A plain box: OK only, no icon, the application's title.
        QCOMPARE(boxes.icons[0], QMessageBox::NoIcon);
        QCOMPARE(boxes.buttons[0], QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(boxes.titles[0], QCoreApplication::applicationName());
    }

    void failedApplyingSkipsTheRemainingSteps()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        FakeHost saved;
        BoxAnswerer boxes;
        QVERIFY(mdlIniIo::SaveIni(saved, path));
        FakeHost loaded;
        loaded.ctlError = QStringLiteral("オーバーフローしました。");
        QVERIFY(!mdlIniIo::LoadIni(loaded, path));
        // SetCtrlDataInfo is the last entry, so neither SetFormInfo nor SetProp ran after the
        // failure.
        QCOMPARE(loaded.calls.last(), QStringLiteral("SetCtrlDataInfo"));
        QCOMPARE(boxes.texts, (QStringList{mdlIniIo::LoadErrorText(6, loaded.ctlError)}));
    }

    void unwritableFolderShowsTheSaveBox()
    {
        FakeHost host;
        BoxAnswerer boxes;
        // Nothing can be created under /proc, not even by root.
        QVERIFY(!mdlIniIo::SaveIni(host, QStringLiteral("/proc/perumo-test/perumo.in4")));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].startsWith(QStringLiteral("エラー Code:75\r\n内容:")));
        // Unlike the load message, the save message has no module line.
        QVERIFY(!boxes.texts[0].contains(QStringLiteral("モジュール")));
        QCOMPARE(boxes.icons[0], QMessageBox::NoIcon);
        QCOMPARE(boxes.buttons[0], QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(boxes.titles[0], QCoreApplication::applicationName());
    }

    void failedWriteLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("perumo.in4"));
        FakeHost first;
        first.state.Text2_0 = QStringLiteral("old");
        BoxAnswerer boxes;
        QVERIFY(mdlIniIo::SaveIni(first, path));
        // The lambda's QFile closes on return, so the file is not held open during the second
        // save.
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        // Let the write run out of room halfway through.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // A record takes more than 600 bytes, so 300 stops the write partway. Only the soft limit
        // is lowered, which lets the process raise it again afterwards.
        small.rlim_cur = 300;
        // By default SIGXFSZ ends the process. With the signal ignored, the write fails with an
        // ordinary error that SaveIni can report.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        FakeHost second;
        second.state.Text2_0 = QStringLiteral("new");
        const bool ok = mdlIniIo::SaveIni(second, path);
        // Restored before the first check, because a failing QVERIFY returns at once and would
        // leave the limit on the whole process.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!ok);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(boxes.texts.size(), 1);
        // The system's own text for the error has to reach the user.
        QVERIFY2(boxes.texts[0].contains(QStringLiteral("File too large")),
                 qPrintable(boxes.texts[0]));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("perumo.in4")});
    }
};

QTEST_MAIN(TestMdlIniIo)
#include "tst_mdliniio.moc"

// The checked writer and the bounded reader on their own: what the file formats' writers and
// readers rely on (every writer and reader is also run against a full disk and special
// files in tests/tools).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "codec/SafeFile.h"

#include <sys/stat.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class tst_SafeFile : public QObject
{
    Q_OBJECT
private slots:
    void unitIsWholeOrNothing();
    void whatStandsAtTheTarget();
    void bound_data();
    void bound();
};

void tst_SafeFile::unitIsWholeOrNothing()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("10.hy3"));
    const QString b = dir.filePath(QStringLiteral("10tp.csv"));
    put(a, "old fares");
    // A folder where the second file goes: the first must not be replaced either.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("10tp.csv")));
    codec::AtomicFileSet set;
    set.add(a, "new fares");
    set.add(b, "new tape");
    const auto e = set.commit();
    QVERIFY(e);
    QCOMPARE(e->file, b);
    QVERIFY2(e->text().contains(QStringLiteral("Is a directory")), qPrintable(e->text()));
    QCOMPARE(contents(a), QByteArray("old fares"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("10.hy3"), QStringLiteral("10tp.csv")}));

    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("10tp.csv")));
    set.add(a, "new fares");
    set.add(b, "new tape");
    QVERIFY(!set.commit());
    QCOMPARE(contents(a), QByteArray("new fares"));
    QCOMPARE(contents(b), QByteArray("new tape"));
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        2);
}

void tst_SafeFile::whatStandsAtTheTarget()
{
    // A FIFO (or a device) in the target's place is refused, never renamed over.
    QTemporaryDir fifoDir;
    const QString fifo = fifoDir.filePath(QStringLiteral("out.png"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto refused = codec::WriteFileAtomically(fifo, "png");
    QVERIFY(refused);
    QVERIFY2(refused->message.contains(QStringLiteral("FIFO")), qPrintable(refused->message));
    QVERIFY(!QFileInfo(fifo).isFile());
    QCOMPARE(QDir(fifoDir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("out.png")});

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    put(target, "old");
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup));
    QVERIFY(QFile::link(target, link));
    QVERIFY(!codec::WriteFileAtomically(link, "new"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(target), QByteArray("new"));
    QCOMPARE(QFile::permissions(target), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                                             QFileDevice::ReadGroup);
}

void tst_SafeFile::bound_data()
{
    QTest::addColumn<int>("size");   // of the file; -1: none
    QTest::addColumn<bool>("whole"); // ReadRegularFile takes it
    QTest::addColumn<int>("kind");   // else the error's kind
    QTest::newRow("empty") << 0 << true << 0;
    QTest::newRow("at the bound") << 100 << true << 0;
    QTest::newRow("one byte over") << 101 << false << int(codec::FileError::Kind::TooLarge);
    QTest::newRow("missing") << -1 << false << int(codec::FileError::Kind::Missing);
}

void tst_SafeFile::bound()
{
    QFETCH(int, size);
    QFETCH(bool, whole);
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    const QByteArray bytes(qMax(size, 0), 'x');
    if (size >= 0)
        put(path, bytes);
    const auto read = codec::ReadRegularFile(path, 100);
    QCOMPARE(std::holds_alternative<QByteArray>(read), whole);
    if (whole)
        QCOMPARE(std::get<QByteArray>(read), bytes);
    else
        QCOMPARE(int(std::get<codec::FileError>(read).kind), kind);

    // The head of it, with its whole size, for formats that ignore what follows their data.
    qint64 fileSize = -1;
    const auto head = codec::ReadRegularFileHead(path, 100, &fileSize);
    if (size < 0) {
        QVERIFY(std::holds_alternative<codec::FileError>(head));
        return;
    }
    QCOMPARE(std::get<QByteArray>(head), bytes.left(100));
    QCOMPARE(fileSize, qint64(size));
}

QTEST_GUILESS_MAIN(tst_SafeFile)
#include "tst_safefile.moc"

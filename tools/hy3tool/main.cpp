// hy3tool: shows a fare data file as CSV and builds one from CSV.
//   hy3tool dump FILE.hy3             CSV on standard output
//   hy3tool build FILE.csv -o OUT.hy3 writes OUT.hy3, or nothing at all on error

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

#include "Hy3Csv.h"
#include "codec/Cp932.h"
#include "codec/LeIo.h"
#include "fare/FareFile.h"

namespace {

void say(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

int usage()
{
    say(QStringLiteral("使い方: hy3tool dump FILE.hy3\n"
                       "        hy3tool build FILE.csv -o OUT.hy3"));
    return 2;
}

// Names whose bytes would not come back the same from the CSV (undecodable bytes, or one of
// the characters code page 932 has twice) are reported, as are bytes after the last record.
void noteLosses(const QString &path, const QByteArray &bytes,
                const std::vector<StopRecord> &records)
{
    codec::LeReader in(bytes);
    qint16 count = 0;
    in.readI16(count);
    for (size_t e = 0; e < records.size(); ++e) {
        const qsizetype at = in.offset();
        QByteArray name;
        quint16 length = 0;
        in.readU16(length);
        in.readBytes(length, name);
        if (codec::toCp932(records[e].name) != name)
            say(QStringLiteral("hy3tool: %1: 注意: %2 件目のデータ（%3 バイト目から）の停名は "
                               "CSV から作り直すと元のバイト列に戻りません。")
                    .arg(path)
                    .arg(e + 1)
                    .arg(at));
        QByteArray rest;
        in.readBytes(DataIo::kFareRecordFixedBytes - 2, rest);
    }
    if (!in.atEnd())
        say(QStringLiteral("hy3tool: %1: 注意: 最後のデータの後の %2 バイトは読み込みません。")
                .arg(path)
                .arg(in.remaining()));
}

int dump(const QString &path)
{
    const DataIo::Result<QByteArray> read = DataIo::ReadFareFileBytes(path);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&read)) {
        say(QStringLiteral("hy3tool: %1: %2").arg(path, oneLine(e->description)));
        return 1;
    }
    const QByteArray &bytes = std::get<QByteArray>(read);
    const auto parsed = DataIo::ParseFareRecords(bytes);
    if (const auto *e = std::get_if<DataIo::FareFileError>(&parsed)) {
        say(QStringLiteral("hy3tool: %1: %2").arg(path, oneLine(e->description)));
        return 1;
    }
    const auto &records = std::get<std::vector<StopRecord>>(parsed);
    noteLosses(path, bytes, records);

    const QByteArray csv = hy3csv::toCsv(records);
    if (std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) != size_t(csv.size()) ||
        std::fflush(stdout) != 0) {
        say(QStringLiteral("hy3tool: 標準出力に書き込めません。"));
        return 1;
    }
    return 0;
}

int build(const QString &csvPath, const QString &outPath)
{
    QFile in(csvPath);
    if (!in.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("hy3tool: %1: 開けません（%2）。").arg(csvPath, in.errorString()));
        return 1;
    }
    const QByteArray csv = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        say(QStringLiteral("hy3tool: %1: 読み込めません（%2）。").arg(csvPath, in.errorString()));
        return 1;
    }
    in.close();

    const auto parsed = hy3csv::fromCsv(csv);
    if (const auto *e = std::get_if<hy3csv::CsvError>(&parsed)) {
        say(QStringLiteral("hy3tool: %1: %2 行目: %3").arg(csvPath).arg(e->line).arg(e->message));
        return 1;
    }
    const QByteArray bytes = DataIo::EncodeFareFile(std::get<std::vector<StopRecord>>(parsed));

    // Through a temporary file: a failed write leaves no output, nor a damaged old one.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        say(QStringLiteral("hy3tool: %1: 書き込めません（%2）。").arg(outPath, out.errorString()));
        out.cancelWriting();
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == u"dump")
        return dump(args[1]);
    if (args.size() == 4 && args[0] == u"build") {
        args.removeFirst();
        const qsizetype o = args.indexOf(QStringLiteral("-o"));
        if (o == 0 || o == 1) {
            const QString out = args[o + 1];
            args.remove(o, 2);
            return build(args[0], out);
        }
    }
    return usage();
}

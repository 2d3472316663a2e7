// perumo-ticket: the ticket plug-in author's companion. "check" reads a plug-in as the
// options dialog does and prints what it says about itself, or why it is refused; "render"
// draws its ticket into a PNG with sample values, through the same reader and drawing.

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <QTextStream>

#include <limits>
#include <optional>

#include "codec/SafeFile.h"
#include "ticket/PluginProperties.h"
#include "ticket/TicketDrawing.h"
#include "ticket/TicketReader.h"

namespace {

// One stream for the messages of the whole tool, built on first use. QTextStream buffers what it
// is given, so each message is followed by a flush.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Returns 2 so that callers can end with "return usage()"; trouble with the files themselves gives
// 1, through fail().
int usage()
{
    err() << "使い方: perumo-ticket check FILE.4SP\n"
             "        perumo-ticket render FILE.4SP -o OUT.png [--stop 停留所名] [--date 日付]\n"
             "              [--time 時刻] [--route 系統番号] [--ticket 整理券番号]\n"
             "              [--stop-number 停留所番号] [--company 社名の番号（0から、-1でなし）]\n";
    err().flush();
    return 2;
}

// Returns 1 so that a caller can report and leave in one statement. load() ignores that result,
// since it signals failure with an empty optional.
int fail(const QString &path, const QString &message)
{
    err() << "perumo-ticket: " << path << ": " << message << "\n";
    err().flush();
    return 1;
}

// Reads the plug-in, or says why not. Missing files and folders get their own words, as
// the reader only knows "not a file".
std::optional<ticket::TicketPlugin> load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        fail(path, QStringLiteral("ファイルがありません。"));
        return std::nullopt;
    }
    if (info.isDir()) {
        fail(path, QStringLiteral("フォルダーです。プラグインのファイルを指定してください。"));
        return std::nullopt;
    }
    ticket::TicketPluginResult r = ticket::loadTicketPlugin(path);
    if (!r.ok()) {
        // One line per fault, each with its line number, as a compiler lists them.
        for (const QString &reason : ticket::refusalReasons(r))
            fail(path, QStringLiteral("プラグインではありません: ") + reason);
        return std::nullopt;
    }
    // The move is spelled out because r.plugin is a member: a return moves a whole local by
    // itself, but not a part of one.
    return std::move(r.plugin);
}

// A refused plug-in gives 1 without a further message, as load() has already printed the reasons.
// "ok" is printed only after loading has succeeded.
int check(const QString &path)
{
    const auto plugin = load(path);
    if (!plugin)
        return 1;
    QTextStream out(stdout);
    out << "ok\n";
    out << "size " << plugin->size.width() << " x " << plugin->size.height() << "\n";
    for (const QString &line : ticket::PluginPropertyLines(ticket::describeTicketPlugin(*plugin)))
        out << line << "\n";
    // Counted from 0, so the number shown is the one the usage text asks for with --company.
    for (qsizetype i = 0; i < plugin->companies.size(); ++i)
        out << "company " << i << ": " << plugin->companies[i] << "\n";
    out << "elements " << plugin->elements.size() << ", drawing cost " << plugin->drawCost << " of "
        << ticket::limits::MaxDrawCost << "\n";
    // The flush must come before the status is read: text still in the buffer has not met a full
    // disk or a closed pipe yet, and the exit code would claim success.
    out.flush();
    return out.status() == QTextStream::Ok ? 0 : 1;
}

// Accepts both ends of the range. Empty text, words and numbers too large for 64 bits clear ok;
// "40000" with the 16-bit limits parses but exceeds 32767, so it gives nullopt as well.
std::optional<qint64> number(const QString &text, qint64 lo, qint64 hi)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return v;
}

// Starts from sample values, lets the options replace them, then loads, draws, encodes in memory
// and writes. Command line mistakes return 2 before the plug-in is opened; later failures return
// 1.
int render(const QStringList &args)
{
    QString input, output;
    ticket::TicketValues values;
    values.stopName = QStringLiteral("市役所前");
    values.date = QStringLiteral("05-12-2024");
    values.time = QStringLiteral("14:05:09");
    values.route = 45;
    values.ticketNumber = 12;
    values.stopIndex = 12;
    values.companyIndex = 0;
    constexpr qint64 min16 = std::numeric_limits<qint16>::min();
    constexpr qint64 max16 = std::numeric_limits<qint16>::max();

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Only words in option position get here, because an option's value is consumed together
        // with it. So in "--company -1" the -1 is never taken for an option. A second file name is
        // refused.
        if (!a.startsWith(u'-')) {
            if (!input.isEmpty())
                return usage();
            input = a;
            continue;
        }
        // Each option takes a value, so one standing last is an error; this also keeps args[++i]
        // inside the list.
        if (i + 1 >= args.size())
            return usage();
        const QString v = args[++i];
        // Writes the target only when the number fits, so the narrowing to qint16 cannot change
        // it.
        const auto n16 = [&](qint16 *out) {
            const auto n = number(v, min16, max16);
            if (n)
                *out = qint16(*n);
            return n.has_value();
        };
        bool ok = true;
        if (a == QLatin1String("-o")) {
            output = v;
        } else if (a == QLatin1String("--stop")) {
            values.stopName = v;
        } else if (a == QLatin1String("--date")) {
            values.date = v;
        } else if (a == QLatin1String("--time")) {
            values.time = v;
        } else if (a == QLatin1String("--route")) {
            const auto n =
                number(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
            ok = n.has_value();
            // The 0 is only a filler for a bad number: ok is false then, and the function returns
            // before the values are used.
            values.route = qint32(n.value_or(0));
        } else if (a == QLatin1String("--ticket")) {
            ok = n16(&values.ticketNumber);
        } else if (a == QLatin1String("--stop-number")) {
            ok = n16(&values.stopIndex);
        } else if (a == QLatin1String("--company")) {
            ok = n16(&values.companyIndex);
        } else {
            return usage();
        }
        if (!ok) {
            err() << "perumo-ticket: " << a << " の値「" << v << "」は数ではないか、範囲外です。\n";
            err().flush();
            return 2;
        }
    }
    if (input.isEmpty() || output.isEmpty())
        return usage();

    const auto plugin = load(input);
    if (!plugin)
        return 1;
    // The picture takes its size from the plug-in. QImage is null for an unusable size or when
    // memory runs out, so that is tested before anything is drawn.
    QImage image(plugin->size, QImage::Format_RGB32);
    if (image.isNull())
        return fail(output, QStringLiteral("画像を作れません。"));
    // A new QImage holds undefined pixels, so whatever the drawing leaves untouched needs this
    // background.
    image.fill(Qt::white);
    ticket::drawTicket(*plugin, image, values);

    // Written beside the target and renamed over it at the end: never half a picture.
    if (QFileInfo(output).isDir())
        return fail(output,
                    QStringLiteral("フォルダーです。出力するファイルの名前を指定してください。"));
    // The PNG is completed in memory first, so a failed encoding leaves an existing output file as
    // it was.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return fail(output, QStringLiteral("PNG にできません。"));
    // The result converts to true when it holds an error, so success skips this branch.
    if (const auto e = codec::WriteFileAtomically(output, png))
        return fail(output, QStringLiteral("書き込めません（%1）。").arg(e->message));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application, but nothing is shown: no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is constructed, so the variable has to be set
    // before it. A value already in the environment is kept.
    QGuiApplication app(argc, argv);
    codec::IgnoreFileSizeSignal();
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("check"))
        return check(args[1]);
    // render() gets everything after its own name and checks the rest itself, whereas check takes
    // exactly one file.
    if (args.size() >= 2 && args[0] == QLatin1String("render"))
        return render(args.mid(1));
    return usage();
}

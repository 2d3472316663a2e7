// How well a reader makes out stop names off the LED panel in each face: every name is drawn
// on the stop-name display, its dots enlarged as a passenger sees them (a dot fills its
// pitch), and Debian's tesseract reads the picture as vertical Japanese. Prints the share of
// characters read right per face; the bitmap face should read at least as well.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "panel/ChimeiCtl_A.h"

namespace {

// Edit distance between what was read and the name.
int distance(const QString &a, const QString &b)
{
    std::vector<int> row(size_t(b.size() + 1));
    for (int j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diag = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] =
                std::min({up + 1, row[size_t(j - 1)] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[size_t(b.size())];
}

// Dark dots on white with a margin around the name: each dot filling its 2 x 2 pitch (as
// the panel looks from a few steps away), or as the screen shows it when dot is 1.
QImage picture(const ChimeiCtl_A &w, int scale, int dot)
{
    const QImage &c = w.canvas();
    const QRgb back = c.pixel(c.width() - 1, 0);
    QImage out((c.width() + 16) * scale, (192 + 32) * scale, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < std::min(c.height(), 192); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) != back)
                for (int v = 0; v < dot * scale; ++v)
                    for (int u = 0; u < dot * scale; ++u) {
                        const int px = (x + 8) * scale + u, py = (y + 16) * scale + v;
                        if (px < out.width() && py < out.height())
                            out.scanLine(py)[px] = 0;
                    }
    return out;
}

QString read(const QString &png)
{
    QProcess p;
    p.start(QStringLiteral("tesseract"),
            {png, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("jpn_vert"),
             QStringLiteral("--psm"), QStringLiteral("5")});
    if (!p.waitForFinished(60000))
        return {};
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList names = {
        QStringLiteral("市役所前"),   QStringLiteral("本町二丁目"), QStringLiteral("中央病院"),
        QStringLiteral("県庁前"),     QStringLiteral("駅東口"),     QStringLiteral("図書館前"),
        QStringLiteral("文化会館"),   QStringLiteral("運動公園"),   QStringLiteral("大学病院前"),
        QStringLiteral("港町三丁目"), QStringLiteral("青葉台"),     QStringLiteral("新町"),
        QStringLiteral("センター前"), QStringLiteral("南小学校"),   QStringLiteral("東町"),
        QStringLiteral("西口"),       QStringLiteral("北高校前"),   QStringLiteral("市民会館"),
        QStringLiteral("警察署前"),   QStringLiteral("消防署"),     QStringLiteral("郵便局前"),
        QStringLiteral("公民館"),     QStringLiteral("八幡神社"),   QStringLiteral("桜木町"),
        QStringLiteral("緑ヶ丘"),     QStringLiteral("若葉町"),     QStringLiteral("旭通"),
        QStringLiteral("川口橋"),     QStringLiteral("総合運動場"), QStringLiteral("工業団地"),
        QStringLiteral("昭和通り"),   QStringLiteral("泉町"),
    };
    // The pictures go to a temporary folder, or to the folder given to look at them.
    QTemporaryDir temp;
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path());
    int total = 0;
    for (const QString &n : names)
        total += int(n.size());
    struct Look
    {
        const char *name;
        int scale, dot;
    };
    for (const Look look : {Look{"dots as on the screen", 1, 1}, Look{"dots filled, 1x", 1, 2},
                            Look{"dots filled, 2x", 2, 2}, Look{"dots filled, 3x", 3, 2}}) {
        std::printf("%s:\n", look.name);
        for (bool bitmap : {false, true}) {
            int wrong = 0, whole = 0;
            ChimeiCtl_A w;
            w.setBitmapFace(bitmap);
            for (int i = 0; i < int(names.size()); ++i) {
                w.SetChimei(names[i]);
                const QString png = dir.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                     .arg(i)
                                                     .arg(bitmap ? "bitmap" : "outline")
                                                     .arg(look.scale)
                                                     .arg(look.dot));
                picture(w, look.scale, look.dot).save(png);
                const QString text = read(png);
                wrong += std::min<int>(distance(text, names[i]), int(names[i].size()));
                whole += text == names[i] ? 1 : 0;
            }
            std::printf("  %s face: %.1f %% of %d characters read right, %d of %d names whole\n",
                        bitmap ? "bitmap" : "outline", 100.0 * (total - wrong) / total, total,
                        whole, int(names.size()));
        }
    }
    return 0;
}

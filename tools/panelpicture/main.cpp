// Draws the built-in face of the fare-display panel: the moulded bezel, the white face with
// its printed words, the frame of the stop-name display and the dimmed cell windows. The
// places come from the panel window itself, so the face always lies under its elements.
//
// Usage: panelpicture <output.png>
//        panelpicture --pixels <panel.gif> <output.pixels>   (the GIF's undecoded copy)

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include "codec/SafeFile.h"
#include "panel/Fonts.h"
#include "panel/Form1.h"
#include "panel/PanelPixels.h"

namespace {

const QString kGothic = QStringLiteral("Noto Sans CJK JP");

QFont printFont(int pixelSize, QFont::Weight weight)
{
    QFont f(kGothic);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void drawBezel(QPainter &p, const QRectF &outer)
{
    QLinearGradient shade(outer.topLeft(), outer.bottomLeft());
    shade.setColorAt(0.0, QColor(0xe4, 0xe5, 0xe6));
    shade.setColorAt(0.5, QColor(0xd3, 0xd4, 0xd6));
    shade.setColorAt(1.0, QColor(0xbd, 0xbe, 0xc0));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(outer, 6, 6);
    // Moulded edge: light on the upper left, dark on the lower right.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x8a, 0x8b, 0x8d), 1));
    p.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(QPen(QColor(0xf4, 0xf4, 0xf5), 1));
    p.drawLine(QPointF(6, 1.5), QPointF(outer.right() - 6, 1.5));
    p.drawLine(QPointF(1.5, 6), QPointF(1.5, outer.bottom() - 6));
}

void drawFace(QPainter &p, const QRectF &face)
{
    // The printed sheet lies a little below the bezel, behind the front glass: a dark rim on
    // top and left, a light one below and right, and a soft shadow along its upper edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf6, 0xf6, 0xf7));
    p.drawRoundedRect(face.adjusted(-1, -1, 1, 1), 5, 5);
    p.setBrush(QColor(0x8e, 0x8f, 0x91));
    p.drawRoundedRect(face.adjusted(-1, -1, 0, 0), 5, 5);
    p.setBrush(QColor(0xff, 0xff, 0xff));
    p.drawRoundedRect(face, 4, 4);
    QLinearGradient shadow(face.topLeft(), face.topLeft() + QPointF(0, 5));
    shadow.setColorAt(0.0, QColor(0, 0, 0, 40));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(shadow);
    p.drawRoundedRect(QRectF(face.left(), face.top(), face.width(), 6), 4, 4);
}

// A window in the face for one element: a thin dark recess around it.
void drawRecess(QPainter &p, const QRect &r, int margin, qreal radius)
{
    const QRectF outer = QRectF(r).adjusted(-margin, -margin, margin, margin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x3b, 0x3d));
    p.drawRoundedRect(outer, radius, radius);
    p.setBrush(QColor(0x1c, 0x1d, 0x1f));
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), radius, radius);
}

void drawWord(QPainter &p, const QRect &box, const QString &text, const QFont &font)
{
    p.setFont(font);
    p.setPen(QColor(0x1a, 0x1a, 0x1a));
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--pixels") {
        // At most 256 colours: the palette comes out exact, with nothing dithered.
        const QImage gif = QImage(QString::fromLocal8Bit(argv[2]))
                               .convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither);
        const QByteArray pixels = panel::EncodePanelPixels(gif);
        if (pixels.isEmpty()) {
            QTextStream(stderr) << "cannot turn " << argv[2] << " into pixels\n";
            return 1;
        }
        if (const auto e = codec::WriteFileAtomically(QString::fromLocal8Bit(argv[3]), pixels)) {
            QTextStream(stderr) << "cannot write " << e->text() << "\n";
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        QTextStream(stderr) << "usage: panelpicture <output.png>\n"
                               "       panelpicture --pixels <panel.gif> <output.pixels>\n";
        return 2;
    }
    panel::InstallPanelFonts();
    Form1 panel;
    const QRect all = panel.rect();

    QImage face(all.size(), QImage::Format_RGB32);
    face.fill(Qt::white);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    drawBezel(p, QRectF(all));
    drawFace(p, QRectF(all).adjusted(9, 9, -9, -9));

    // Stop-name display in its dark box, "まで" printed under it.
    const QRect chimei = panel.ChimeiCtl->geometry();
    drawRecess(p, chimei, 4, 3);
    drawWord(p, QRect(chimei.left() - 8, chimei.bottom() + 7, chimei.width() + 16, 24),
             QStringLiteral("まで"), printFont(18, QFont::Bold));

    // The grid of cells with their label rows.
    QRect grid;
    for (int n = 1; n <= 72; ++n)
        grid |= panel.Degit[n]->geometry() | panel.lblSeiriNum[n]->geometry();

    // "運" and "賃" large between the stop-name box and the grid, each centred on its half.
    const int wordLeft = chimei.right() + 6;
    const int wordWidth = grid.left() - 6 - wordLeft;
    const QFont big = printFont(40, QFont::Black);
    const QRect upper = panel.lblSeiriNum[1]->geometry() | panel.Degit[25]->geometry();
    const QRect lower = panel.lblSeiriNum[37]->geometry() | panel.Degit[61]->geometry();
    drawWord(p, QRect(wordLeft, upper.center().y() - 26, wordWidth, 52), QStringLiteral("運"), big);
    drawWord(p, QRect(wordLeft, lower.center().y() - 26, wordWidth, 52), QStringLiteral("賃"), big);

    // "整理券" over the first label row.
    p.setFont(printFont(17, QFont::Bold));
    p.setPen(QColor(0x1a, 0x1a, 0x1a));
    p.drawText(QRect(grid.left() + 2, 9, 90, grid.top() - 9), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("整理券"));

    // Thin rules between the columns, as printed on the face.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0xc8, 0xc9, 0xcb), 1));
    for (int col = 1; col < 12; ++col) {
        const int right = panel.Degit[col]->geometry().right();
        const int next = panel.Degit[col + 1]->x();
        const int x = (right + next + 1) / 2;
        p.drawLine(x, grid.top(), x, grid.bottom());
    }

    // The dimmed cell windows, drawn by a cell itself so every unlit segment lies where the
    // cell will draw it.
    for (int n = 1; n <= 72; ++n) {
        M_Degit *cell = panel.Degit[n];
        cell->ResetDegit(false);
        drawRecess(p, cell->geometry(), 1, 1);
        p.drawImage(cell->pos(), cell->image());
    }
    p.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!face.save(&buffer, "PNG")) {
        QTextStream(stderr) << "cannot encode " << argv[1] << "\n";
        return 1;
    }
    if (const auto e = codec::WriteFileAtomically(QString::fromLocal8Bit(argv[1]), png)) {
        QTextStream(stderr) << "cannot write " << e->text() << "\n";
        return 1;
    }
    return 0;
}

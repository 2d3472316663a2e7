// Writes the settings file of the sample route: folders, sounds and the ticket plug-in under
// samples/, named relative to it, since the program is started with samples/ as its working
// folder. scripts/run.sh puts it beside the program when none is there yet.
//
//   make_sample_settings OUT.in4

#include <QCoreApplication>

#include <cstdio>

#include "codec/SafeFile.h"
#include "settings/SettingsFile.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_settings OUT.in4\n");
        return 2;
    }
    constexpr qint16 selected = -1;
    settings::SettingsRecord r;
    r.Text2_0 = QStringLiteral("fare");
    r.Text2_1 = QStringLiteral("announce");

    r.Check1 = 1;
    r.Command5 = {0x008000, 0x00C000, 0x00C000};
    r.Combo2 = 0;
    r.Option3_0 = selected;
    r.Option3_7 = selected;
    r.Option3_3 = selected;
    r.Option3_4 = selected;

    r.Command8 = {0x1A1A1A, 0x2E2E2E, 0x00A8FF};
    r.Command9 = {0x202020, 0x00BEFF};
    r.Combo3 = 0;

    r.txtSelectSound0 = QStringLiteral("sounds/routeset.wav");
    r.txtSelectSound1 = QStringLiteral("sounds/key.wav");
    r.Option2_0 = selected; // one sound for every step
    r.Option6_1 = selected; // fares change while it plays
    r.txtSelectSound7 = QStringLiteral("sounds/step.wav");
    r.txtSelectSound8 = QStringLiteral("sounds/chime_pinpon.wav");
    r.txtSelectSound9 = QStringLiteral("sounds/chime_3tone.wav");
    r.txtSelectSound10 = QStringLiteral("sounds/chime_down.wav");
    r.Option2_3 = selected; // pre-announcement sound by the announcement's flag
    r.Option7_0 = selected; // speech starts when the chime has ended
    r.txtSelectSound3 = QStringLiteral("sounds/chime_pinpon.wav");
    r.txtSelectSound4 = QStringLiteral("sounds/chime_pinpon.wav");
    r.txtSelectSound5 = QStringLiteral("sounds/chime_3tone.wav");
    r.txtSelectSound6 = QStringLiteral("sounds/chime_down.wav");

    r.chkUseSeiriPrev = 1;
    r.txtSeiriPlgDir = QStringLiteral("tickets/hibari.4SP");
    r.Option4_0 = selected;
    r.Label10 = QStringLiteral("2026/04/01");

    r.EntryFrame = 0;
    r.HScroll1_0 = 5;
    r.HScroll1_1 = 1500;
    // The console under the panel's right end, the panel in the top-left corner (twips).
    r.CtlLeft = (827 - 359) * 15;
    r.CtlTop = 300 * 15;
    r.FormLeft = 0;
    r.FormTop = 0;

    const settings::SettingsWriteResult w = settings::WriteSettingsRecord(r);
    if (w.failedField != 0) {
        std::fprintf(stderr, "make_sample_settings: field %d is too long\n", w.failedField);
        return 1;
    }
    if (const auto e = codec::WriteFileAtomically(QString::fromLocal8Bit(argv[1]), w.bytes)) {
        std::fprintf(stderr, "make_sample_settings: %s\n", qPrintable(e->text()));
        return 1;
    }
    return 0;
}

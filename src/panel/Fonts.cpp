#include "Fonts.h"

#include "PanelLog.h"
#include "codec/SystemFaces.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QtDebug>

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

namespace {

using codec::FaceStandIns;
constexpr const auto &kStandIns = codec::kFaceStandIns;

} // namespace

static void InstallDigitFonts()
{
    // The panel library is static: without this the linker drops the unreferenced fonts.
    Q_INIT_RESOURCE(digitfonts);
    static const char *const faces[] = {"M_DegitA", "M_DegitB", "M_DegitC"};
    for (const char *face : faces) {
        const QString family = QString::fromLatin1(face);
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/digitfonts/%1.ttf").arg(family));
        // A missing face would silently fall back to some proportional font; say so where
        // a developer will see it.
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(family))
            qCWarning(panel::lcPanel, "digit font %s could not be registered", face);
    }
}

namespace panel {

namespace {

enum class Registration { NotStarted, Running, Done };

struct FontRegistration
{
    std::mutex mutex;
    Registration state = Registration::NotStarted;
    std::thread worker;
    std::thread configuration;

    // A run that never drew a digit still ends with both threads ended.
    ~FontRegistration()
    {
        if (worker.joinable())
            worker.join();
        if (configuration.joinable())
            configuration.join();
    }
};

FontRegistration &Digits()
{
    static FontRegistration r;
    return r;
}

// Kept for fonts made with a face's own name (a ticket plug-in's, say); the second stand-in
// also backs the first, for machines that lack it.
void InsertSubstitutions()
{
    for (const FaceStandIns &s : kStandIns) {
        const QString first = QString::fromLatin1(s.families[0]);
        const QString second = QString::fromLatin1(s.families[1]);
        QFont::insertSubstitutions(QString::fromUtf16(s.face), {first, second});
        QFont::insertSubstitution(first, second);
    }
}

} // namespace

void StartReadingFontConfiguration()
{
    FontRegistration &r = Digits();
    const std::lock_guard lock(r.mutex);
    // Reading the configuration files is what a first font costs; it runs while the
    // application object connects to the display, and the font database then takes the
    // configuration read here as fontconfig's current one.
    if (r.state == Registration::NotStarted && !r.configuration.joinable())
        r.configuration = std::thread([] { FcInit(); });
}

void StartInstallingPanelFonts()
{
    FontRegistration &r = Digits();
    const std::lock_guard lock(r.mutex);
    if (r.state != Registration::NotStarted)
        return;
    InsertSubstitutions();
    // The font database may be used from any thread.
    std::thread configuration = std::move(r.configuration);
    r.worker = std::thread([configuration = std::move(configuration)]() mutable {
        if (configuration.joinable())
            configuration.join();
        InstallDigitFonts();
        // The font database's list of every installed face is made on first use, by whichever
        // thread asks first: here rather than at the first text the windows measure.
        QFontDatabase::families();
    });
    r.state = Registration::Running;
}

void InstallPanelFonts()
{
    FontRegistration &r = Digits();
    const std::lock_guard lock(r.mutex);
    if (r.state == Registration::Done)
        return;
    if (r.state == Registration::Running) {
        r.worker.join();
    } else {
        if (r.configuration.joinable())
            r.configuration.join();
        InsertSubstitutions();
        InstallDigitFonts();
    }
    r.state = Registration::Done;
}

QString SystemFace(const QString &face)
{
    for (const FaceStandIns &s : kStandIns) {
        if (face == QString::fromUtf16(s.face))
            return QString::fromLatin1(s.families[0]);
    }
    return face;
}

} // namespace panel

/*
 * Turns text into speech samples through espeak-ng, keeping the library's calls on one worker
 * thread. Callers queue closures with Post(); the first job that needs the engine starts it, and
 * later ones find it running. Synthesize() runs inside such a job and hands its sink to the C
 * callback through fields of the shared thread object. Load(), SampleRate() and SynthesizeAll()
 * post a job and block on a promise, so calling them from inside a job would wait forever.
 */
#include "EspeakVoice.h"

#include "NativeLibs.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace sound::espeakvoice {
namespace {

class SynthThread
{
public:
    SynthThread()
        : m_thread([this] { run(); })
    {}

    ~SynthThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        // The worker finishes the jobs still queued before it ends, so join() can take as long as
        // they do.
        m_cv.notify_one();
        m_thread.join();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_cv.notify_one();
    }

    int rate = -1; // set on the thread once espeak-ng is up
    // Used without the mutex, as the sink fields are touched only on the synthesis thread. The
    // pointer is set just while espeak_Synth() runs.
    const Sink *sink = nullptr;
    bool sinkStopped = false;

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                // Woken with nothing queued means quitting; while jobs remain, m_quit alone does
                // not end the loop.
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Run with the mutex released, so others can post during a long synthesis.
            job();
        }
        if (rate > 0)
            Espeak()->espeak_Terminate();
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    // Declared last: the thread starts in the constructor and uses the members above at once.
    std::thread m_thread;
};

SynthThread &Thread()
{
    static SynthThread thread;
    return thread;
}

int OnSamples(short *wav, int count, espeak_EVENT *)
{
    SynthThread &t = Thread();
    // espeak-ng signals the end of a text with a null wav, which must not reach the sink.
    // Returning 1 aborts the synthesis, 0 continues it.
    if (wav && count > 0 && t.sink && !(*t.sink)(wav, count)) {
        t.sinkStopped = true;
        return 1;
    }
    return 0;
}

// On the synthesis thread.
bool EnsureStarted(QString *error = nullptr)
{
    SynthThread &t = Thread();
    // A failed start leaves rate at -1, so the next call tries again.
    if (t.rate > 0)
        return true;
    QString why;
    const EspeakLib *lib = Espeak(&why);
    if (!lib) {
        if (error)
            *error = QStringLiteral("espeak-ng could not be loaded: %1").arg(why);
        return false;
    }
    // 20 ms blocks: the first samples reach the mixer soon after a text is handed over.
    const int rate =
        lib->espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 20, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        if (error)
            *error = QStringLiteral("espeak-ng could not start (no voice data)");
        return false;
    }
    lib->espeak_SetSynthCallback(OnSamples);
    t.rate = rate;
    return true;
}

// Only once EnsureStarted() has succeeded.
const EspeakLib &Started()
{
    return *Espeak();
}

// The pauses of our readings as espeak-ng's clause ends.
QByteArray EspeakText(const QString &text)
{
    // For example "右、左。" becomes "右, 左. ".
    QString t = text;
    t.replace(u'、', QStringLiteral(", "));
    t.replace(u'。', QStringLiteral(". "));
    return t.toUtf8();
}

} // namespace

bool Load(const QString &voice, QString *error)
{
    std::promise<QString> result;
    // Capturing locals by reference works because this function waits for the result; each path
    // must set it exactly once.
    Post([&] {
        QString why;
        if (!EnsureStarted(&why)) {
            result.set_value(why);
            return;
        }
        if (Started().espeak_SetVoiceByName(voice.toUtf8().constData()) != EE_OK) {
            result.set_value(QStringLiteral("espeak-ng has no voice \"%1\"").arg(voice));
            return;
        }
        result.set_value(QString());
    });
    const QString why = result.get_future().get();
    if (error)
        *error = why;
    return why.isEmpty();
}

int SampleRate()
{
    std::promise<int> rate;
    Post([&] { rate.set_value(EnsureStarted() ? Thread().rate : 0); });
    return rate.get_future().get();
}

void Post(std::function<void()> job)
{
    Thread().post(std::move(job));
}

bool Synthesize(const QString &voice, const QString &text, const VoiceParams &params,
                const Sink &sink)
{
    // The voice is engine-wide state that another job may have changed, so it is selected for each
    // text.
    if (!EnsureStarted() || Started().espeak_SetVoiceByName(voice.toUtf8().constData()) != EE_OK)
        return false;
    const EspeakLib &lib = Started();
    lib.espeak_SetParameter(espeakRATE, qBound(espeakRATE_MINIMUM, params.rate, espeakRATE_MAXIMUM),
                            0);
    lib.espeak_SetParameter(espeakPITCH, qBound(0, params.pitch, 100), 0);
    lib.espeak_SetParameter(espeakVOLUME, qBound(0, params.volume, 100), 0);
    const QByteArray utf8 = EspeakText(text);
    SynthThread &t = Thread();
    t.sink = &sink;
    t.sinkStopped = false;
    // The size counts the terminating zero. In synchronous mode the call returns after the last
    // callback, so the caller's sink outlives its use.
    const espeak_ERROR e = lib.espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0,
                                            POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    t.sink = nullptr;
    // A stop asked for by the sink counts as success, whatever espeak_Synth() returned.
    return e == EE_OK || t.sinkStopped;
}

bool SynthesizeAll(const QString &voice, const QString &text, const VoiceParams &params,
                   std::vector<qint16> *samples)
{
    std::promise<bool> ok;
    Post([&] {
        const Sink sink = [samples](const qint16 *s, int n) {
            // Appends, so what the vector already held stays in front.
            samples->insert(samples->end(), s, s + n);
            return true;
        };
        ok.set_value(Synthesize(voice, text, params, sink));
    });
    return ok.get_future().get();
}

} // namespace sound::espeakvoice

#include "mdlSndAPI.h"

#include "Mixer.h"

#include "NativeLibs.h"
#include "codec/FileNames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <QDateTime>

#include <algorithm>
#include <array>
#include <limits>
#include <list>
#include <memory>

namespace mdlSndAPI {
namespace {

using ChunkPtr = std::shared_ptr<Mix_Chunk>;

struct Slot
{
    ChunkPtr chunk; // the opened sound; playing or finished
};

std::array<Slot, sound::kSlotCount> g_slots;
int g_mixerUser = 0;

// Decoded sounds, most recent first. A MIDI file takes FluidSynth a few hundred
// milliseconds to render, too long for a key sound on every press; a file changed on disk
// is decoded again.
struct Decoded
{
    QString path;
    qint64 size = 0;
    QDateTime modified;
    ChunkPtr chunk;
};
std::list<Decoded> g_decoded;
constexpr qint64 kDecodedBytes = 32 * 1024 * 1024;

QString ExeBase()
{
    return codec::ExeBaseName();
}

// The slot's channel, found through its alias as the slot is known by it; -1 for none.
int SlotChannel(const QString &slot)
{
    const QString alias = SlotAlias(slot);
    if (alias.isEmpty())
        return -1;
    for (int i = 0; i < sound::kSlotCount; ++i) {
        if (alias.compare(ExeBase() + QStringLiteral("S%1").arg(i + 1), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void CloseSlot(int channel)
{
    Slot &s = g_slots[size_t(channel)];
    if (!s.chunk)
        return;
    sound::OpenSdl().Mix_HaltChannel(channel);
    s.chunk.reset();
}

enum class SoundType { None, Wave, Mpeg, Midi };

SoundType TypeOf(const QString &file)
{
    const QString last = file.right(3).trimmed().toUpper();
    if (last == QLatin1String("WAV"))
        return SoundType::Wave;
    if (last == QLatin1String("MP3"))
        return SoundType::Mpeg;
    if (last == QLatin1String("MID"))
        return SoundType::Midi;
    return SoundType::None;
}

bool EnsureMixer()
{
    if (!sound::OpenMixer())
        return false;
    if (!g_mixerUser) {
        // The device always opens in one format, so decoded sounds stay good for the next.
        g_mixerUser = sound::AddMixerUser(
            [] {
                for (int i = 0; i < sound::kSlotCount; ++i)
                    CloseSlot(i);
            },
            [] {
                for (int i = 0; i < sound::kSlotCount; ++i) {
                    if (sound::OpenSdl().Mix_Playing(i))
                        return true;
                }
                return false;
            });
    }
    return true;
}

// FluidSynth renders at its default gain of 0.2, far below what wave files play at, and goes
// on rendering the instruments' release long after anything can be heard (ten seconds of a
// glockenspiel). Lift the level to a gain of 0.5 and end the sound where it falls below
// -60 dB, so a waiting play ends when the music does.
void FinishMidi(Mix_Chunk *chunk)
{
    if (sound::CurrentMixerSpec().format != AUDIO_S16SYS)
        return;
    auto *s = reinterpret_cast<Sint16 *>(chunk->abuf);
    const Uint32 count = chunk->alen / 2;
    Uint32 end = 0;
    for (Uint32 i = 0; i < count; ++i) {
        const int v = qBound(-32768, s[i] * 5 / 2, 32767);
        s[i] = Sint16(v);
        if (v > 32 || v < -32)
            end = i + 1;
    }
    const Uint32 frame = Uint32(sound::CurrentMixerSpec().channels);
    end = (end + frame - 1) / frame * frame;
    chunk->alen = end * 2;
}

ChunkPtr Decode(const QString &file, SoundType type)
{
    const QFileInfo info(file);
    for (auto it = g_decoded.begin(); it != g_decoded.end(); ++it) {
        if (it->path == info.absoluteFilePath() && it->size == info.size() &&
            it->modified == info.lastModified()) {
            g_decoded.splice(g_decoded.begin(), g_decoded, it);
            return it->chunk;
        }
    }
    // WAV, MP3 and MIDI are all decoded whole into one chunk; MIDI through FluidSynth.
    const sound::SdlLib &sdl = sound::OpenSdl();
    Mix_Chunk *raw =
        sdl.Mix_LoadWAV_RW(sdl.SDL_RWFromFile(QFile::encodeName(file).constData(), "rb"), 1);
    if (!raw)
        return {};
    if (type == SoundType::Midi)
        FinishMidi(raw);
    ChunkPtr chunk(raw, sdl.Mix_FreeChunk);
    if (qint64(raw->alen) > kDecodedBytes)
        return chunk;
    g_decoded.push_front({info.absoluteFilePath(), info.size(), info.lastModified(), chunk});
    qint64 total = 0;
    for (auto it = g_decoded.begin(); it != g_decoded.end();) {
        total += it->chunk->alen;
        it = total > kDecodedBytes ? g_decoded.erase(it) : std::next(it);
    }
    return chunk;
}

qint64 ChunkMilliseconds(const Mix_Chunk *chunk)
{
    const sound::MixerSpec mix = sound::CurrentMixerSpec();
    const qint64 frameBytes = qint64(SDL_AUDIO_BITSIZE(mix.format) / 8) * mix.channels;
    if (frameBytes <= 0 || mix.rate <= 0)
        return 0;
    return qint64(chunk->alen) / frameBytes * 1000 / mix.rate;
}

} // namespace

QString SlotAlias(const QString &slot)
{
    static const std::array<QLatin1String, sound::kSlotCount> names = {
        QLatin1String("S1"), QLatin1String("S2"), QLatin1String("S3"), QLatin1String("S4")};
    for (const QLatin1String &n : names) {
        if (slot.compare(n, Qt::CaseInsensitive) == 0)
            return ExeBase() + n;
    }
    return {};
}

namespace {

// The file decoded into the slot, the slot's old sound closed; null when nothing is to play.
// Nothing is touched for a missing file: what the slot plays goes on.
Mix_Chunk *OpenOnSlot(const QString &file, const QString &slot, int *channelOut)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return nullptr;
    const int channel = SlotChannel(slot);
    if (channel < 0)
        return nullptr;
    CloseSlot(channel);

    if (TypeOf(file) == SoundType::None)
        return nullptr;
    if (!EnsureMixer())
        return nullptr;
    const ChunkPtr decoded = Decode(file, TypeOf(file));
    if (!decoded)
        return nullptr;
    g_slots[size_t(channel)].chunk = decoded;
    *channelOut = channel;
    return decoded.get();
}

} // namespace

int StartSlotSound(const QString &file, const QString &slot)
{
    int channel = -1;
    Mix_Chunk *chunk = OpenOnSlot(file, slot, &channel);
    if (!chunk)
        return 0;
    sound::NoteMixerUse();
    const sound::SdlLib &sdl = sound::OpenSdl();
    sdl.Mix_HaltChannel(channel);
    if (sdl.Mix_PlayChannelTimed(channel, chunk, 0, -1) < 0)
        return 0;
    return int(std::min<qint64>(ChunkMilliseconds(chunk), std::numeric_limits<int>::max()));
}

void PlaySlotSound(const QString &file, const QString &slot, qint16 wait, qint16 pause)
{
    int channel = -1;
    Mix_Chunk *chunk = OpenOnSlot(file, slot, &channel);
    if (!chunk)
        return;

    sound::NoteMixerUse();
    const sound::SdlLib &sdl = sound::OpenSdl();
    if (wait != 0) {
        if (sdl.Mix_PlayChannelTimed(channel, chunk, 0, -1) < 0)
            return;
        // A device that stops consuming samples must not hold the program for ever.
        QDeadlineTimer deadline(ChunkMilliseconds(chunk) + 2000);
        while (sdl.Mix_Playing(channel) && !deadline.hasExpired())
            sdl.SDL_Delay(2);
        if (pause > 0)
            QThread::msleep(static_cast<unsigned long>(pause));
    } else {
        sdl.Mix_HaltChannel(channel);
        sdl.Mix_PlayChannelTimed(channel, chunk, 0, -1);
        QThread::yieldCurrentThread();
    }
}

bool DecodeStereo(const QString &file, int rate, std::vector<qint16> *out)
{
    out->clear();
    if (file.isEmpty() || !QFileInfo(file).isFile() || TypeOf(file) == SoundType::None ||
        rate <= 0 || !EnsureMixer())
        return false;
    const ChunkPtr chunk = Decode(file, TypeOf(file));
    if (!chunk)
        return false;
    const sound::MixerSpec mix = sound::CurrentMixerSpec();
    const sound::SdlLib &sdl = sound::OpenSdl();
    SDL_AudioStream *stream =
        sdl.SDL_NewAudioStream(mix.format, Uint8(mix.channels), mix.rate, AUDIO_S16SYS, 2, rate);
    if (!stream)
        return false;
    bool ok = sdl.SDL_AudioStreamPut(stream, chunk->abuf, int(chunk->alen)) == 0 &&
              sdl.SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        out->resize(size_t(sdl.SDL_AudioStreamAvailable(stream)) / sizeof(qint16));
        const int got = sdl.SDL_AudioStreamGet(stream, out->data(), int(out->size() * 2));
        ok = got >= 0;
        out->resize(ok ? size_t(got) / sizeof(qint16) / 2 * 2 : 0);
    }
    sdl.SDL_FreeAudioStream(stream);
    return ok;
}

void CloseAllSounds()
{
    for (int i = 0; i < sound::kSlotCount; ++i)
        CloseSlot(i);
}

bool SlotIsOpen(const QString &slot)
{
    const int channel = SlotChannel(slot);
    return channel >= 0 && g_slots[size_t(channel)].chunk != nullptr;
}

bool SlotIsPlaying(const QString &slot)
{
    const int channel = SlotChannel(slot);
    return SlotIsOpen(slot) && sound::MixerIsOpen() && sound::OpenSdl().Mix_Playing(channel);
}

bool AudioAvailable()
{
    return EnsureMixer();
}

void CloseMixer()
{
    sound::CloseMixer();
}

} // namespace mdlSndAPI

#include "SpeechEngine.h"

// Placeholder until the engine is built: creation fails.
std::unique_ptr<SpeechEngine> CreateSpeechEngine()
{
    return CreateSpeechEngine(SpeechEngineConfig{});
}

std::unique_ptr<SpeechEngine> CreateSpeechEngine(const SpeechEngineConfig &, QString *error)
{
    if (error)
        *error = QStringLiteral("not built yet");
    return nullptr;
}

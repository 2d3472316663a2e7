#include "SpeechEngine.h"

// Placeholder until the engine is built: creation fails.
std::unique_ptr<SpeechEngine> CreateSpeechEngine()
{
    return nullptr;
}

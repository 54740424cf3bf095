#pragma once
// What every live recognizer has in common, so a caller can hold any of them
// as a StreamingAsrManager: load, feed audio, decode what is buffered, finish
// with the final transcript, reset for the next utterance. Three small
// provider interfaces expose per-token detail where a recognizer has it.
//
//   std::unique_ptr<StreamingAsrManager> asr = makeSomeRecognizer();
//   asr->loadModels();
//   asr->appendAudio(buffer);
//   asr->processBufferedAudio();
//   std::string text = asr->finish();
//
// Threading: implementations are thread-safe; each holds one mutex for a
// whole operation, so calls on one recognizer never interleave mid-chunk.
// Callbacks run on the calling thread under that mutex and must not call
// back into the recognizer.

#include "speech/foundation/platform/AudioPCMBuffer.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

// Receives one text; may be called from any thread.
using StreamingTextCallback = std::function<void(const std::string&)>;

class StreamingAsrManager {
public:
    virtual ~StreamingAsrManager() = default;

    // Human-readable name of the recognizer and its chunking.
    virtual std::string displayName() const = 0;
    // Obtains the models with default settings (downloading when missing) and loads them.
    virtual void loadModels(std::stop_token stop = {}) = 0;
    // Converts and buffers the audio without decoding.
    virtual void appendAudio(const AudioPCMBuffer& buffer) = 0;
    // Decodes every complete chunk already buffered.
    virtual void processBufferedAudio(std::stop_token stop = {}) = 0;
    // Flushes the remaining audio and returns the final transcript.
    virtual std::string finish(std::stop_token stop = {}) = 0;
    // Clears all per-utterance state; the models stay.
    virtual void reset() = 0;
    // Releases the models and state.
    virtual void cleanup() = 0;
    virtual void setPartialTranscriptCallback(StreamingTextCallback callback) = 0;
    // The transcript of everything decoded so far.
    virtual std::string getPartialTranscript() const = 0;
};

// Time of each emitted token in milliseconds.
class StreamingAsrTokenTimestampProvider {
public:
    virtual ~StreamingAsrTokenTimestampProvider() = default;
    virtual std::vector<int> getTokenTimestampsMs() const = 0;
};

// Vocabulary piece of each emitted token.
class StreamingAsrRawTokenProvider {
public:
    virtual ~StreamingAsrRawTokenProvider() = default;
    virtual std::vector<std::string> getRawTokenStrings() const = 0;
};

// Times in milliseconds at which an end of utterance was confirmed.
class StreamingAsrEouProvider {
public:
    virtual ~StreamingAsrEouProvider() = default;
    virtual std::vector<int> getEouTimestampsMs() const = 0;
};

} // namespace brannowick

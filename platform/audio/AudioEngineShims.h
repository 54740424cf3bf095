// Exception-guarded calls on a microphone capture graph (the audio layer's
// AudioInputEngine). Each shim makes one engine call, catches any exception
// and turns it into an error of the domain "ZorelAudioEngineGraphErrorDomain":
//   code 1  "<operation> raised <exception type>: <reason>" (reason "No reason
//           provided" when empty); operations "inputNode", "attach/connect",
//           "prepare/start";
//   code 2  "Engine not running after start";
//   code 3  "binding input device <id> failed (OSStatus <status>)" (from the engine).
// A failed call always fills the error when one is asked for; the capture code
// classifies it with CaptureError::fromGraphError.
//
// Stateless; runs on the caller's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio/AudioInputEngine.h"

namespace zorel {

// Binds `deviceID` (0: keep the current input) and stores the input's format.
// On failure stores none as the format and returns false.
bool guardedEngineBindInputDevice(platform::AudioInputEngine& engine, std::uint32_t deviceID,
                                  std::optional<platform::InputStreamFormat>* format,
                                  platform::AudioGraphError* error);

// Attaches the capture sink, connected from the input in `format`.
bool guardedEngineAttachAndConnect(platform::AudioInputEngine& engine, const platform::InputStreamFormat& format,
                                   platform::InputRenderCallback sink, platform::AudioGraphError* error);

// Prepares and starts; a start the engine reports as successful while it is
// not running fails with code 2. The engine's own start error passes through.
bool guardedEnginePrepareAndStart(platform::AudioInputEngine& engine, platform::AudioGraphError* error);

// Tears the graph down (sink removed, stopped, reset; every step runs) and
// returns the first failure's text, or none. An exception out of the whole
// teardown gives "teardown raised <type>: <reason>".
std::optional<std::string> guardedEngineTeardown(platform::AudioInputEngine& engine);

}  // namespace zorel

#pragma once
// How the application gets its audio services: the shared cue service, device
// manager and output ducker over the system's audio server, and new capture
// engines and file recorders for the recording service. The composition root
// may configure the shared instances before their first use; otherwise they
// use the main actor, the standard user defaults and the default notification
// centre.
//
// Main-thread-only.
#include <memory>

#include "audio/SimpleRecorder.h"
#include "audio/StreamingCaptureEngine.h"

namespace zorel {

// An in-memory capture engine on the system's default or preferred input,
// restarted when the preferred input disconnects.
std::unique_ptr<StreamingCaptureEngine> makeStreamingCaptureEngine();
// A file recorder on the system's input, restarted the same way.
std::unique_ptr<SimpleRecorder> makeSimpleRecorder();

}  // namespace zorel

#pragma once
// The calling thread's stack as error-report frames, caller-most first (the
// order the service expects). Each frame carries its instruction address,
// the binary it lives in as its file name, and its function (demangled) when
// the binary exports the symbol; frames of the main executable are marked
// in-app. Names of the executable's own functions need its symbols exported
// (linked with -rdynamic) or symbolication by the service. Thread-safe;
// allocates.
#include "platform/errorreport/ErrorReportTypes.h"

namespace zorel::platform {

// skip: innermost frames to leave out besides this function's own.
ErrorReportStacktrace captureCurrentStack(int skip = 0);

}  // namespace zorel::platform

// Which application the user is working in: the process that owns the active
// window, and a notice each time another application becomes active.
//
//   auto subscription = front.subscribeActivations([](std::optional<ProcessId> pid) {
//     mainActor.post([pid] { focusWaiter.activated(pid); });
//   });
//   if (front.frontmostProcess() == target) ...
//
// Implementations: X11FrontApplication (EWMH active window on its own xcb
// connection and thread) and FakeFrontApplication (tests). The composition
// root chooses one.
// Thread-safety: implementations are thread-safe. Activation handlers run on
// the implementation's own thread (the caller's for the fake), never on the
// main thread by design: a handler hops to the thread it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/frontapp/ActivationObservers.h"

namespace zorel::platform {

class FrontApplication {
 public:
  virtual ~FrontApplication() = default;

  // The process of the active application; none when no application is
  // active or its process cannot be told.
  virtual std::optional<ProcessId> frontmostProcess() = 0;

  // Calls the handler with the new front process (none when no application is
  // active) each time the active application changes. Dropping the returned
  // subscription stops the calls; once it is gone the handler is never called
  // again.
  virtual ActivationSubscription subscribeActivations(ActivationHandler handler) = 0;
};

}  // namespace zorel::platform

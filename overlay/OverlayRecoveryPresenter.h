// Offers text that could not be delivered: as a recovery card on the
// overlay when it can take one, else in the text-recovery window, unless the
// text is already safe in the history while a new recording runs.
//
// The code that delivers text binds what it knows of the delivery (origin,
// target, whether Return was to follow, the overlay session) for the
// duration of the delivery:
//
//   auto bound = OverlayRecoveryPresenter::deliveryContext.bind(context);
//   co_await insertion.deliver(text);   // a failure calls present(text, reason)
//
// Main-thread only; the context follows the delivering task.
#pragma once

#include "ai/DeliveryRecovery.h"
#include "insertion/TextInsertionOutcome.h"
#include "runtime/TaskLocal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

enum class OverlayOfferOutcome { shown, heldBack, notShown };

class OverlayRecoveryPresenter {
 public:
  struct DeliveryContext {
    DeliveryRecovery::Origin origin = DeliveryRecovery::Origin::other;
    std::optional<std::string> appName;
    std::optional<std::int32_t> pid;
    bool pressEnterRequested = false;
    std::optional<std::uint64_t> surfaceSession;
    std::function<void()> onPresented;
  };
  static inline runtime::TaskLocal<std::optional<DeliveryContext>> deliveryContext{std::nullopt};

  struct Environment {
    // The overlay coordinator's offer; unset before start-up has built it.
    std::function<OverlayOfferOutcome(const DeliveryRecovery&, std::optional<std::uint64_t>)> offer;
    // The front application when it is not this process: (pid, name).
    std::function<std::optional<std::pair<std::int32_t, std::optional<std::string>>>()> frontmostOtherApplication;
    std::function<bool()> saveTranscriptionHistory;
    std::function<void(const std::string& text, const std::string& message)> showTextRecoveryWindow;
    std::function<std::string(TextInsertionFailure)> failureMessage;  // the long form
  };

  explicit OverlayRecoveryPresenter(Environment env) : env_(std::move(env)) {}

  void present(const std::string& text, TextInsertionFailure reason);
  // The record built for a failed delivery (exposed for tests).
  DeliveryRecovery makeRecovery(const std::string& text, TextInsertionFailure reason,
                                const std::optional<DeliveryContext>& context) const;
  const std::vector<std::string>& logLines() const { return logLines_; }

 private:
  Environment env_;
  std::vector<std::string> logLines_;
};

}  // namespace zorel

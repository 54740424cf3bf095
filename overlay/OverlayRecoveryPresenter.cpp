#include "overlay/OverlayRecoveryPresenter.h"

#include "diagnostics/DebugLogger.h"

namespace zorel {

DeliveryRecovery OverlayRecoveryPresenter::makeRecovery(const std::string& text, TextInsertionFailure reason,
                                                        const std::optional<DeliveryContext>& context) const {
  std::optional<std::pair<std::int32_t, std::optional<std::string>>> front;
  if (env_.frontmostOtherApplication) front = env_.frontmostOtherApplication();
  DeliveryRecovery r;
  r.id = platform::Uuid::random();
  r.text = text;
  r.reason = reason;
  r.targetAppName = context && context->appName ? context->appName : (front ? front->second : std::nullopt);
  r.targetPID = context && context->pid ? context->pid : (front ? std::optional<std::int32_t>(front->first) : std::nullopt);
  r.origin = context ? context->origin : DeliveryRecovery::Origin::other;
  r.withheldReturn = context ? context->pressEnterRequested : false;
  r.historyKept = env_.saveTranscriptionHistory ? env_.saveTranscriptionHistory() : true;
  return r;
}

void OverlayRecoveryPresenter::present(const std::string& text, TextInsertionFailure reason) {
  const auto context = deliveryContext.get();
  const auto recovery = makeRecovery(text, reason, context);
  auto presented = [&] {
    if (context && context->onPresented) context->onPresented();
  };
  if (env_.offer) {
    const auto outcome = env_.offer(recovery, context ? context->surfaceSession : std::nullopt);
    if (outcome == OverlayOfferOutcome::shown) {
      presented();
      return;
    }
    if (outcome == OverlayOfferOutcome::heldBack && recovery.origin == DeliveryRecovery::Origin::dictation &&
        recovery.historyKept) {
      const std::string line = "Recovery for " + std::string(caseName(reason)) +
                               " not shown: a new recording is active; text is in History";
      logLines_.push_back(line);
      DebugLogger::shared().log(line, DebugLogger::LogLevel::debug, "OverlayRecoveryPresenter");
      return;
    }
  }
  // An unconfirmed delivery may well have arrived: the window would only
  // repeat it, unless nothing else keeps the text.
  if (reason == TextInsertionFailure::deliveryUnconfirmed && recovery.historyKept) return;
  presented();
  if (env_.showTextRecoveryWindow)
    env_.showTextRecoveryWindow(text, env_.failureMessage ? env_.failureMessage(reason) : std::string());
}

}  // namespace zorel

// The application's feedback prompt: over the standard user defaults and the
// promotion-spacing store it shares with feature education; and the
// analytics service's hand-over of completed dictations to it.
#include "diagnostics/FeedbackPromptService.h"
#include "diagnostics/internal/FeedbackHandoff.h"
#include "platform/defaults/JsonFileUserDefaults.h"
#include "diagnostics/PromoSpacingStore.h"

namespace zorel {
namespace {

class PromoSpacingStoreSlot final : public FeedbackPromoSlot {
public:
    explicit PromoSpacingStoreSlot(PromoSpacingStore& store) : store_(store) {}
    bool promoShownThisSession() const override { return store_.state().promoShownThisSession; }
    std::optional<FeedbackClock::time_point> lastSupportPromptDate() const override {
        return store_.state().lastSupportPromptDate;
    }
    bool reserveCommunityPromo(FeedbackClock::time_point now) override { return store_.reserveCommunityPromo(now); }

private:
    PromoSpacingStore& store_;
};

}  // namespace

FeedbackPromptService& FeedbackPromptService::shared() {
    static FeedbackPromptService* service = new FeedbackPromptService(
        platform::JsonFileUserDefaults::standard(),
        std::make_shared<PromoSpacingStoreSlot>(PromoSpacingStore::shared()));
    return *service;
}

namespace diagnostics_internal {

std::function<void(std::int64_t, std::chrono::system_clock::time_point)> defaultDictationCompletedHandler() {
    return [](std::int64_t total, std::chrono::system_clock::time_point now) {
        FeedbackPromptService::shared().recordDictation(total, now);
    };
}

}  // namespace diagnostics_internal
}  // namespace zorel

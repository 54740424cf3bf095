#include "diagnostics/PromoSpacingStore.h"

#include "platform/defaults/JsonFileUserDefaults.h"

namespace zorel {

PromoSpacingStore& PromoSpacingStore::shared() {
  static auto* store = new PromoSpacingStore(platform::JsonFileUserDefaults::standard());
  return *store;
}

PromoSpacingStore::PromoSpacingStore(platform::UserDefaults& defaults) : defaults_(defaults) {
  if (auto d = defaults_.dateValue(kLastCommunityPromoDateKey)) state_.lastCommunityPromoDate = d->timePoint();
  if (auto d = defaults_.dateValue(kLastSupportPromptDateKey)) state_.lastSupportPromptDate = d->timePoint();
}

bool PromoSpacingStore::reserveCommunityPromo(std::chrono::system_clock::time_point now) {
  if (state_.promoShownThisSession) return false;
  state_.lastCommunityPromoDate = now;
  state_.promoShownThisSession = true;
  defaults_.set(kLastCommunityPromoDateKey, platform::DefaultsValue(platform::DefaultsDate::fromTimePoint(now)));
  return true;
}

}  // namespace zorel

// The super properties' link to the settings store: kept apart from the rest
// of the analytics facade (diagnostics/ProductAnalytics.h) so that only the
// callers of the refresh need the store, and the facade stays below it.
//
//   SettingsStore::Environment env;
//   env.refreshAnalyticsSuperProperties = refreshAnalyticsSuperProperties;
#pragma once

#include "diagnostics/ProductAnalytics.h"

namespace zorel {

class SettingsStore;

// The snapshot of the settings store's current values (main actor).
AnalyticsSettingsSnapshot analyticsSettingsSnapshot(SettingsStore& settings);

// Main actor: recomputes the super properties from the settings store and,
// outside a test run, registers them and captures "$set" with them as
// person properties.
void refreshAnalyticsSuperProperties();

}  // namespace zorel

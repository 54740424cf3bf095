#include "diagnostics/settings/AnalyticsSuperProperties.h"

#include "settings/SettingsStore.h"
#include "platform/defaults/UserDefaults.h"

namespace zorel {

AnalyticsSettingsSnapshot analyticsSettingsSnapshot(SettingsStore& settings) {
    using Key = SettingsStore::Key;
    const platform::UserDefaults& defaults = settings.defaults();
    AnalyticsSettingsSnapshot s;
    s.selectedVoiceModel = defaults.stringValue(Key::selectedVoiceModel);
    s.selectedAIProvider = defaults.stringValue(Key::selectedAIProvider);
    s.captureClipboard = settings.captureClipboard();
    s.captureWindowInfo = settings.captureWindowInfo();
    s.captureScreenText = settings.captureScreenText();
    s.captureTextBoxContext = settings.captureTextBoxContext();
    s.pressAndHoldMode = settings.pressAndHoldMode();
    s.effectiveAIModel = settings.effectiveAIModel();
    s.aiSpeedTier = std::string(rawValue(settings.aiSpeedTier()));
    s.enableAIProcessing = settings.enableAIProcessing();
    s.systemPrompt = defaults.stringValue(Key::systemPrompt);
    s.overlayStyle = defaults.stringValue(Key::overlayStyle);
    s.languageMode = std::string(SettingsStore::languageModeRawValue(settings.languageMode()));
    s.voiceModelProperties = voiceModelAnalyticsProperties(
        s.selectedVoiceModel.value_or(std::string(SettingsStore::kDefaultVoiceModel)),
        settings.languageMode() == SettingsStore::LanguageModeSetting::englishOnly);
    return s;
}

void refreshAnalyticsSuperProperties() {
    static const MachineFacts machine = MachineFacts::current();
    registerAnalyticsSuperProperties(analyticsSuperProperties(analyticsSettingsSnapshot(SettingsStore::shared()), machine));
}

}  // namespace zorel

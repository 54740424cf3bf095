// Process entry: starts the Qt event loop that serves as the main actor and
// loads the settings (running their one-time migrations).
#include "audio/SoundEffectAudioEngine.h"
#include "audio/SoundEffectsService.h"
#include "audio/SoundType.h"
#include "settings/SettingsStore.h"
#include "platform/mainactor/QtMainActorExecutor.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <utility>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName("zorel");
  QGuiApplication::setOrganizationDomain("tolqa.com");
  auto mainActor = zorel::platform::installQtMainActor();

  // The settings store over the standard environment, with the sound-cue
  // hooks (the cue service is created only when a sound setting first changes).
  auto environment = zorel::SettingsStore::standardEnvironment();
  environment.prewarmSoundEffects = [](bool shortIdle) { zorel::SoundEffectsService::shared().prewarm(shortIdle); };
  environment.shutdownSoundEffects = [] { zorel::SoundEffectsService::shared().audioEngine().shutdown(); };
  environment.refreshCueBuffers = [](const std::string& start, const std::string& stop) {
    auto& cues = zorel::SoundEffectsService::shared();
    if (auto type = zorel::startSoundTypeFromName(start)) cues.startCueBuffer(*type);
    if (auto type = zorel::stopSoundTypeFromName(stop)) cues.stopCueBuffer(*type);
  };
  zorel::SettingsStore::configureShared(std::move(environment));
  auto& settings = zorel::SettingsStore::shared();
  const std::string line = "Zorel: settings loaded (dictation shortcut " +
                           settings.hotkeyShortcut().displayComponents() + ", voice model " +
                           settings.selectedVoiceModel() + "); dictation is not available yet.";
  std::puts(line.c_str());
  std::fflush(stdout);
  return QGuiApplication::exec();
}

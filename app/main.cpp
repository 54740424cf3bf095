// Process entry: starts the Qt event loop that serves as the main actor and
// loads the settings (running their one-time migrations).
#include "settings/SettingsStore.h"
#include "platform/mainactor/QtMainActorExecutor.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName("zorel");
  QGuiApplication::setOrganizationDomain("tolqa.com");
  auto mainActor = zorel::platform::installQtMainActor();

  auto& settings = zorel::SettingsStore::shared();
  const std::string line = "Zorel: settings loaded (dictation shortcut " +
                           settings.hotkeyShortcut().displayComponents() + ", voice model " +
                           settings.selectedVoiceModel() + "); dictation is not available yet.";
  std::puts(line.c_str());
  std::fflush(stdout);
  return QGuiApplication::exec();
}

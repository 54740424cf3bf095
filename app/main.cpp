// Process entry: starts the Qt event loop that serves as the main actor.
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName("zorel");
  QGuiApplication::setOrganizationDomain("tolqa.com");
  std::puts("Zorel: foundation only; dictation is not available yet.");
  std::fflush(stdout);
  return QGuiApplication::exec();
}

// Puts the dictation intent on the session bus, so scripts can ask for one
// dictation's text:
//
//   gdbus call --session --timeout 3700 --dest com.tolqa.zorel2 \
//     --object-path /com/tolqa/zorel2 --method com.tolqa.zorel2.Dictation.Dictate asConfigured 180
//
// Dictate(s cleanup, i timeLimit) → s answers once the dictation is done
// (the reply is delayed until then, so callers need a long timeout). Each
// failure is an error named "<application id>.Error.<Kind>" carrying its
// text; an unknown cleanup is org.freedesktop.DBus.Error.InvalidArgs. A
// caller that leaves the bus while it waits cancels its dictation.
//
// Main-thread only (the Qt event loop that is the main actor). The intent
// must outlive the service; dictations still waiting when the service goes
// are cancelled and get no answer.
#pragma once

#include <memory>
#include <string>

class QDBusConnection;

namespace zorel {

class DictateWithZorelIntent;

class DictationIntentDBusService {
 public:
  struct Names {
    std::string service;    // bus name to own ("" keeps whatever the connection owns)
    std::string path;       // object path
    std::string interface;  // interface of the Dictate method
    std::string errorPrefix;  // error names are errorPrefix + "." + kind name
    // The names for an application id: bus name = id, path "/" + id with
    // "." as "/", interface id + ".Dictation", errors id + ".Error".
    static Names forApplication(const std::string& applicationId);
  };

  DictationIntentDBusService(DictateWithZorelIntent& intent, Names names);
  ~DictationIntentDBusService();

  // Registers the object (and the bus name, when given) on the connection.
  // False when the path or the name is taken.
  bool registerOn(QDBusConnection connection);

 private:
  class Object;
  std::unique_ptr<Object> object_;
};

}  // namespace zorel

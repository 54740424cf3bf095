// An in-process notification centre: posters name a notification, optionally
// with an object (the sender) and a user-info map; observers register for a
// name, optionally only from one object.
//
//   auto token = NotificationCenter::defaultCenter().addObserver(
//       "ZorelOverlayPositionDidChange", nullptr, NotificationCenter::Delivery::mainActor,
//       [](const Notification& n) { ... });
//   NotificationCenter::defaultCenter().post("ZorelOverlayPositionDidChange", &store);
//   ...
//   token.reset();   // or removeObserver(id): the observer is never called afterwards
//
// Delivery::posting calls the observer synchronously on the posting thread.
// Delivery::mainActor calls it on the main thread: synchronously when posted
// from the main thread, otherwise queued to the main thread's event loop (the
// poster does not wait).
//
// Thread-safe: any thread may post, add and remove observers. Observers are
// called without the centre's lock held, so they may post or (un)register.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorel::platform {

struct Notification {
  std::string name;
  // The sender, compared by identity only; never dereferenced by the centre.
  const void* object = nullptr;
  std::map<std::string, std::any> userInfo;
};

class NotificationCenter {
 public:
  enum class Delivery { posting, mainActor };
  using ObserverId = std::uint64_t;
  using Handler = std::function<void(const Notification&)>;
  // Runs a job on the main thread's event loop, later.
  using MainDispatcher = std::function<void(std::function<void()>)>;
  using IsMainThread = std::function<bool()>;

  // Removes its observer when destroyed.
  class Token {
   public:
    Token() = default;
    Token(NotificationCenter* center, ObserverId id) : center_(center), id_(id) {}
    Token(Token&& o) noexcept : center_(o.center_), id_(o.id_) { o.center_ = nullptr; }
    Token& operator=(Token&& o) noexcept;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { reset(); }
    void reset();
    ObserverId id() const { return id_; }

   private:
    NotificationCenter* center_ = nullptr;
    ObserverId id_ = 0;
  };

  // The process-wide centre; its main-actor delivery goes through the
  // runtime's main executor (the Qt event loop in the application, a manual
  // executor in tests).
  static NotificationCenter& defaultCenter();

  // A centre with its own main-thread hooks (tests pass a manual queue).
  NotificationCenter(MainDispatcher dispatcher, IsMainThread isMainThread);
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // object: only notifications posted with this object; nullptr for any.
  ObserverId addObserver(std::string name, const void* object, Delivery delivery,
                         Handler handler);
  // The same, returning a token that removes the observer when destroyed.
  Token observe(std::string name, const void* object, Delivery delivery, Handler handler);
  void removeObserver(ObserverId id);

  void post(Notification notification);
  void post(std::string name, const void* object = nullptr,
            std::map<std::string, std::any> userInfo = {});

 private:
  struct Entry {
    ObserverId id;
    std::string name;
    const void* object;
    Delivery delivery;
    // Shared so a removal while a delivery is queued stops that delivery.
    std::shared_ptr<Handler> handler;
    std::shared_ptr<std::atomic<bool>> alive;
  };

  MainDispatcher dispatcher_;
  IsMainThread isMainThread_;
  mutable std::mutex mutex_;  // guards entries_, nextId_
  std::vector<Entry> entries_;
  ObserverId nextId_ = 1;
};

// Names of the change notifications posted through the default centre.
namespace notification_names {
inline constexpr std::string_view kDictionaryDidChange = "DictionaryDidChange";
inline constexpr std::string_view kHistoryDidChange = "HistoryDidChange";
inline constexpr std::string_view kVocabularyMemoryDidChange = "VocabularyMemoryDidChange";
inline constexpr std::string_view kEducationStateDidChange = "EducationStateDidChange";
inline constexpr std::string_view kAudioDeviceListChanged = "audioDeviceListChanged";
inline constexpr std::string_view kOpenMainWindow = "openMainWindow";
inline constexpr std::string_view kOpenSettings = "openSettings";
inline constexpr std::string_view kOverlayPositionDidChange = "ZorelOverlayPositionDidChange";
inline constexpr std::string_view kThemeDidChange = "NotionColorSystemThemeDidChange";
// Posted by the standard user defaults after any key changed (object: the defaults).
inline constexpr std::string_view kUserDefaultsDidChange = "UserDefaultsDidChange";
}  // namespace notification_names

}  // namespace zorel::platform

// The X11 clipboard (the CLIPBOARD selection) as a Pasteboard, on its own xcb
// connection and its own event thread, so it can be used from any thread
// (the pasteboard lane's background tasks) and never waits on the Qt event
// loop.
//
//   auto clipboard = X11SelectionPasteboard::connect({});  // null without a display
//   clipboard->clearContents();
//   clipboard->setStringForType("text", pasteboard_type::kString);
//
// - The change count counts selection-owner changes (XFixes): another
//   program's copy counts once; our own clear takes ownership with nothing
//   offered and counts once too.
// - Reads ask the owner for TARGETS and then each type, within the read
//   time-out, following INCR transfers; while we own the selection they are
//   answered from memory. Plain text is offered and read as UTF8_STRING,
//   "text/plain;charset=utf-8" and "text/plain"; every other type keeps its
//   literal target name (marker types included).
// - Large representations are served incrementally (INCR).
// - When the object goes away while it owns the selection, it hands its
//   contents to the clipboard manager (CLIPBOARD_MANAGER / SAVE_TARGETS), so
//   a clipboard it restored outlives the application.
//
// The X11 clipboard holds one set of representations: several items written
// are offered as one (the first item's representation of a type wins).
// Thread-safety: thread-safe.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/pasteboard/Pasteboard.h"

namespace zorel::platform {

class X11SelectionPasteboard final : public Pasteboard {
 public:
  struct Options {
    std::string display;                                 // DISPLAY when empty
    std::string selection = "CLIPBOARD";
    std::chrono::milliseconds readTimeout{1000};         // one conversion, INCR included
    std::chrono::milliseconds handOverTimeout{2000};     // clipboard manager at exit
  };

  // Null when there is no display or it lacks the XFixes extension.
  static std::unique_ptr<X11SelectionPasteboard> connect(const Options& options);
  ~X11SelectionPasteboard() override;
  X11SelectionPasteboard(const X11SelectionPasteboard&) = delete;
  X11SelectionPasteboard& operator=(const X11SelectionPasteboard&) = delete;

  std::int64_t changeCount() const override;
  std::optional<std::string> stringForType(std::string_view type) const override;
  std::optional<PasteboardData> dataForType(std::string_view type) const override;
  std::int64_t clearContents() override;
  bool setStringForType(std::string_view text, std::string_view type) override;
  bool setDataForType(const PasteboardData& data, std::string_view type) override;
  std::vector<PasteboardItem> pasteboardItems() const override;
  bool writeObjects(const std::vector<PasteboardItem>& items) override;

  // Whether this object owns the selection now.
  bool ownsSelection() const;

 private:
  struct Impl;
  explicit X11SelectionPasteboard(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorel::platform

#include "platform/accessibility/AtspiAccessibilityTree.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <sstream>

#include "platform/accessibility/Utf16Text.h"

namespace zorel::platform {

namespace {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
struct GFree {
  void operator()(gchar* s) const { g_free(s); }
};
struct GHashTableUnref {
  void operator()(GHashTable* t) const {
    if (t) g_hash_table_unref(t);
  }
};
struct GArrayUnref {
  void operator()(GArray* a) const {
    if (a) g_array_unref(a);
  }
};

// One element: holds a reference to the AT-SPI proxy object.
struct AtspiElement final : AccessibilityElement {
  explicit AtspiElement(AtspiAccessible* a) : object(a) {}  // takes the reference
  std::unique_ptr<AtspiAccessible, GObjectUnref> object;
};

AtspiAccessible* raw(const AccessibilityElementRef& element) {
  auto* e = dynamic_cast<AtspiElement*>(element.get());
  return e ? e->object.get() : nullptr;
}

AccessibilityElementRef wrap(AtspiAccessible* owned) {
  if (!owned) return nullptr;
  return std::make_shared<AtspiElement>(owned);
}

std::optional<std::string> takeString(gchar* text, GError* error) {
  std::unique_ptr<GError, GErrorFree> e(error);
  std::unique_ptr<gchar, GFree> t(text);
  if (e || !t) return std::nullopt;
  return std::string(t.get());
}

std::string_view axRole(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_APPLICATION: return role::kApplication;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG: return role::kWindow;
    case ATSPI_ROLE_DOCUMENT_WEB: return role::kWebArea;
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT: return role::kTextField;
    case ATSPI_ROLE_TERMINAL: return role::kTerminal;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_DOCUMENT_TEXT: return role::kTextArea;
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION: return role::kStaticText;
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_BLOCK_QUOTE: return role::kGroup;
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON: return role::kButton;
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX: return role::kList;
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE: return role::kTable;
    case ATSPI_ROLE_TREE: return role::kOutline;
    case ATSPI_ROLE_TABLE_ROW: return role::kRow;
    case ATSPI_ROLE_TABLE_CELL: return role::kCell;
    case ATSPI_ROLE_SCROLL_PANE: return role::kScrollArea;
    case ATSPI_ROLE_LINK: return "AXLink";
    case ATSPI_ROLE_HEADING: return "AXHeading";
    case ATSPI_ROLE_IMAGE: return "AXImage";
    case ATSPI_ROLE_MENU_BAR: return "AXMenuBar";
    case ATSPI_ROLE_MENU: return "AXMenu";
    case ATSPI_ROLE_MENU_ITEM: return "AXMenuItem";
    case ATSPI_ROLE_CHECK_BOX: return "AXCheckBox";
    case ATSPI_ROLE_RADIO_BUTTON: return "AXRadioButton";
    case ATSPI_ROLE_COMBO_BOX: return "AXComboBox";
    case ATSPI_ROLE_TOOL_BAR: return "AXToolbar";
    case ATSPI_ROLE_PAGE_TAB_LIST: return "AXTabGroup";
    default: return role::kUnknown;
  }
}

std::optional<std::string> ariaSubrole(const std::string& xmlRoles) {
  // The first ARIA role of the element, in the subrole names web areas use.
  std::istringstream in(xmlRoles);
  std::string first;
  in >> first;
  if (first.empty()) return std::nullopt;
  static const std::pair<const char*, const char*> kLandmarks[] = {
      {"main", "AXLandmarkMain"},       {"navigation", "AXLandmarkNavigation"},
      {"search", "AXLandmarkSearch"},   {"banner", "AXLandmarkBanner"},
      {"complementary", "AXLandmarkComplementary"}, {"contentinfo", "AXLandmarkContentInfo"},
      {"region", "AXLandmarkRegion"},   {"form", "AXLandmarkForm"},
      {"article", "AXDocumentArticle"}, {"document", "AXDocument"},
      {"dialog", "AXApplicationDialog"}, {"log", "AXApplicationLog"},
      {"textbox", "AXTextField"},        {"searchbox", "AXSearchField"},
  };
  for (const auto& [aria, ax] : kLandmarks) {
    if (first == aria) return std::string(ax);
  }
  return std::nullopt;
}

std::optional<std::string> objectAttribute(AtspiAccessible* obj, const char* name) {
  GError* error = nullptr;
  std::unique_ptr<GHashTable, GHashTableUnref> table(atspi_accessible_get_attributes(obj, &error));
  std::unique_ptr<GError, GErrorFree> e(error);
  if (e || !table) return std::nullopt;
  auto* value = static_cast<const gchar*>(g_hash_table_lookup(table.get(), name));
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> textContent(AtspiAccessible* obj) {
  std::unique_ptr<AtspiText, GObjectUnref> text(atspi_accessible_get_text_iface(obj));
  if (!text) return std::nullopt;
  GError* error = nullptr;
  const gint count = atspi_text_get_character_count(text.get(), &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  gchar* content = atspi_text_get_text(text.get(), 0, count, &error);
  return takeString(content, error);
}

std::optional<std::string> selectedText(AtspiAccessible* obj) {
  std::unique_ptr<AtspiText, GObjectUnref> text(atspi_accessible_get_text_iface(obj));
  if (!text) return std::nullopt;
  GError* error = nullptr;
  AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error);
  if (error || !range) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  const gint start = range->start_offset;
  const gint end = range->end_offset;
  g_free(range);
  if (end <= start) return std::nullopt;
  gchar* content = atspi_text_get_text(text.get(), start, end, &error);
  return takeString(content, error);
}

bool hasState(AtspiAccessible* obj, AtspiStateType state) {
  std::unique_ptr<AtspiStateSet, GObjectUnref> states(atspi_accessible_get_state_set(obj));
  return states && atspi_state_set_contains(states.get(), state);
}

// Breadth-first from the given windows to the focused element, bounded so a
// huge tree cannot stall us. `held` keeps the visited proxies alive.
AccessibilityElementRef focusedBelow(std::deque<AtspiAccessible*>& queue,
                                     std::vector<std::unique_ptr<AtspiAccessible, GObjectUnref>>& held) {
  int budget = 4000;
  while (!queue.empty() && budget-- > 0) {
    AtspiAccessible* current = queue.front();
    queue.pop_front();
    if (hasState(current, ATSPI_STATE_FOCUSED)) return wrap(static_cast<AtspiAccessible*>(g_object_ref(current)));
    const gint count = atspi_accessible_get_child_count(current, nullptr);
    for (gint i = 0; i < count && i < 500; ++i) {
      held.emplace_back(atspi_accessible_get_child_at_index(current, i, nullptr));
      if (held.back()) queue.push_back(held.back().get());
    }
  }
  return nullptr;
}

}  // namespace

bool hasSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path bus =
      runtimeDir && *runtimeDir ? std::filesystem::path(runtimeDir) / "bus"
                                : std::filesystem::path("/run/user") / std::to_string(::getuid()) / "bus";
  std::error_code ec;
  return std::filesystem::is_socket(bus, ec);
}

AtspiAccessibilityTree::AtspiAccessibilityTree() {
  // Without a session bus libatspi would try to launch one; stay empty instead.
  if (!hasSessionBus()) return;
  std::lock_guard lock(mutex_);
  const int rc = atspi_init();
  available_ = rc == 0 || rc == 1;  // 1: already initialised
}

std::optional<std::string> AtspiAccessibilityTree::stringAttribute(const AccessibilityElementRef& element,
                                                                   std::string_view attribute) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj) return std::nullopt;
  GError* error = nullptr;
  if (attribute == attr::kRole || attribute == attr::kSubrole) {
    const AtspiRole r = atspi_accessible_get_role(obj, &error);
    if (error) {
      g_error_free(error);
      return std::nullopt;
    }
    if (attribute == attr::kRole) return std::string(axRole(r));
    if (r == ATSPI_ROLE_PASSWORD_TEXT) return std::string("AXSecureTextField");
    if (auto roles = objectAttribute(obj, "xml-roles")) return ariaSubrole(*roles);
    return std::nullopt;
  }
  if (attribute == attr::kTitle) return takeString(atspi_accessible_get_name(obj, &error), error);
  if (attribute == attr::kDescription) return takeString(atspi_accessible_get_description(obj, &error), error);
  if (attribute == attr::kRoleDescription) {
    return takeString(atspi_accessible_get_localized_role_name(obj, &error), error);
  }
  if (attribute == attr::kValue) return textContent(obj);
  if (attribute == attr::kSelectedText) return selectedText(obj);
  return std::nullopt;
}

std::optional<std::vector<AccessibilityElementRef>> AtspiAccessibilityTree::children(
    const AccessibilityElementRef& element) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj) return std::nullopt;
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(obj, &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  std::vector<AccessibilityElementRef> out;
  out.reserve(static_cast<size_t>(std::max(count, 0)));
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(obj, i, &error);
    if (error) {
      g_error_free(error);
      error = nullptr;
      continue;
    }
    if (auto ref = wrap(child)) out.push_back(std::move(ref));
  }
  return out;
}

AccessibilityElementRef AtspiAccessibilityTree::focusedElement() {
  std::lock_guard lock(mutex_);
  if (!available_) return nullptr;
  std::unique_ptr<AtspiAccessible, GObjectUnref> desktop(atspi_get_desktop(0));
  if (!desktop) return nullptr;
  GError* error = nullptr;
  // Breadth-first from the active windows, bounded so a huge tree cannot stall us.
  std::deque<AtspiAccessible*> queue;
  std::vector<std::unique_ptr<AtspiAccessible, GObjectUnref>> held;
  const gint apps = atspi_accessible_get_child_count(desktop.get(), &error);
  if (error) {
    g_error_free(error);
    return nullptr;
  }
  for (gint a = 0; a < apps; ++a) {
    held.emplace_back(atspi_accessible_get_child_at_index(desktop.get(), a, nullptr));
    AtspiAccessible* app = held.back().get();
    if (!app) continue;
    const gint windows = atspi_accessible_get_child_count(app, nullptr);
    for (gint w = 0; w < windows; ++w) {
      held.emplace_back(atspi_accessible_get_child_at_index(app, w, nullptr));
      if (held.back() && hasState(held.back().get(), ATSPI_STATE_ACTIVE)) queue.push_back(held.back().get());
    }
  }
  return focusedBelow(queue, held);
}

AccessibilityElementRef AtspiAccessibilityTree::application(const AccessibilityElementRef& element) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj) return nullptr;
  GError* error = nullptr;
  AtspiAccessible* app = atspi_accessible_get_application(obj, &error);
  if (error) {
    g_error_free(error);
    return nullptr;
  }
  return wrap(app);
}

bool AtspiAccessibilityTree::isSameElement(const AccessibilityElementRef& a, const AccessibilityElementRef& b) {
  // libatspi keeps one proxy per (bus name, object path), so identity is pointer identity.
  AtspiAccessible* x = raw(a);
  return x && x == raw(b);
}

void AtspiAccessibilityTree::setMessagingTimeout(std::chrono::duration<double> timeout) {
  std::lock_guard lock(mutex_);
  if (!available_) return;
  const gint ms = static_cast<gint>(std::max(1.0, timeout.count() * 1000.0));
  atspi_set_timeout(ms, ms);
}

namespace {

using TextIface = std::unique_ptr<AtspiText, GObjectUnref>;

// The first `characters` characters of a text (AT-SPI counts characters,
// i.e. code points); none on error.
std::optional<std::string> textPrefix(AtspiText* text, gint characters) {
  GError* error = nullptr;
  return takeString(atspi_text_get_text(text, 0, characters, &error), error);
}

std::optional<gint> characterTotal(AtspiText* text) {
  GError* error = nullptr;
  const gint count = atspi_text_get_character_count(text, &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return count;
}

// The code-point offset of a UTF-16 position in a text; none inside a character.
std::optional<gint> characterOffset(const std::string& text, std::int64_t utf16) {
  auto bytes = utf8OffsetOfUtf16(text, utf16);
  if (!bytes) return std::nullopt;
  gint points = 0;
  for (std::size_t i = 0; i < *bytes; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++points;
  }
  return points;
}

bool isWindowRole(AtspiRole role) {
  return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

}  // namespace

AccessibilityElementRef AtspiAccessibilityTree::applicationElement(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  if (!available_ || pid <= 0) return nullptr;
  std::unique_ptr<AtspiAccessible, GObjectUnref> desktop(atspi_get_desktop(0));
  if (!desktop) return nullptr;
  const gint apps = atspi_accessible_get_child_count(desktop.get(), nullptr);
  for (gint a = 0; a < apps; ++a) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop.get(), a, nullptr);
    if (!app) continue;
    GError* error = nullptr;
    const guint appPid = atspi_accessible_get_process_id(app, &error);
    if (!error && static_cast<std::int32_t>(appPid) == pid) return wrap(app);
    if (error) g_error_free(error);
    g_object_unref(app);
  }
  return nullptr;
}

AccessibilityElementRef AtspiAccessibilityTree::elementAttribute(const AccessibilityElementRef& element,
                                                                 std::string_view attribute) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj) return nullptr;
  if (attribute == attr::kWindow) {
    // The nearest frame, window or dialog above the element.
    AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(obj));
    for (int depth = 0; current && depth < 64; ++depth) {
      if (isWindowRole(atspi_accessible_get_role(current, nullptr))) return wrap(current);
      AtspiAccessible* parent = atspi_accessible_get_parent(current, nullptr);
      g_object_unref(current);
      current = parent;
    }
    if (current) g_object_unref(current);
    return nullptr;
  }
  const bool focusedElement = attribute == attr::kFocusedUIElement;
  if (!focusedElement && attribute != attr::kFocusedWindow && attribute != attr::kMainWindow) return nullptr;
  // Windows of the application: the active one first.
  std::vector<std::unique_ptr<AtspiAccessible, GObjectUnref>> held;
  AtspiAccessible* active = nullptr;
  AtspiAccessible* first = nullptr;
  const gint windows = atspi_accessible_get_child_count(obj, nullptr);
  for (gint w = 0; w < windows && w < 200; ++w) {
    held.emplace_back(atspi_accessible_get_child_at_index(obj, w, nullptr));
    AtspiAccessible* window = held.back().get();
    if (!window) continue;
    if (!first) first = window;
    if (!active && hasState(window, ATSPI_STATE_ACTIVE)) active = window;
  }
  if (attribute == attr::kFocusedWindow) return active ? wrap(static_cast<AtspiAccessible*>(g_object_ref(active))) : nullptr;
  if (attribute == attr::kMainWindow) return first ? wrap(static_cast<AtspiAccessible*>(g_object_ref(first))) : nullptr;
  if (!active) return nullptr;
  std::deque<AtspiAccessible*> queue{active};
  return focusedBelow(queue, held);
}

std::optional<std::vector<AccessibilityElementRef>> AtspiAccessibilityTree::elementArrayAttribute(
    const AccessibilityElementRef& element, std::string_view attribute) {
  if (attribute != attr::kWindows) return std::nullopt;
  return children(element);
}

std::optional<bool> AtspiAccessibilityTree::isAttributeSettable(const AccessibilityElementRef& element,
                                                                std::string_view attribute) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj || attribute != attr::kValue) return std::nullopt;
  std::unique_ptr<AtspiStateSet, GObjectUnref> states(atspi_accessible_get_state_set(obj));
  if (!states) return std::nullopt;
  return atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE) != 0;
}

std::optional<AccessibilityTextRange> AtspiAccessibilityTree::selectedTextRange(const AccessibilityElementRef& element) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj) return std::nullopt;
  TextIface text(atspi_accessible_get_text_iface(obj));
  if (!text) return std::nullopt;
  GError* error = nullptr;
  gint start = 0, end = 0;
  const gint selections = atspi_text_get_n_selections(text.get(), &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  if (selections > 0) {
    AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error);
    if (error || !range) {
      if (error) g_error_free(error);
      return std::nullopt;
    }
    start = std::min(range->start_offset, range->end_offset);
    end = std::max(range->start_offset, range->end_offset);
    g_free(range);
  } else {
    start = end = atspi_text_get_caret_offset(text.get(), &error);
    if (error) {
      g_error_free(error);
      return std::nullopt;
    }
  }
  // Offsets are characters here; the application counts UTF-16 units.
  auto prefix = textPrefix(text.get(), end);
  if (!prefix) return std::nullopt;
  gint seen = 0;
  std::size_t startByte = prefix->size();
  for (std::size_t i = 0; i < prefix->size(); ++i) {
    if ((static_cast<unsigned char>((*prefix)[i]) & 0xC0) != 0x80) {
      if (seen == start) {
        startByte = i;
        break;
      }
      ++seen;
    }
  }
  const std::int64_t location = utf16Length(std::string_view(*prefix).substr(0, startByte));
  return AccessibilityTextRange{location, utf16Length(*prefix) - location};
}

std::optional<std::int64_t> AtspiAccessibilityTree::characterCount(const AccessibilityElementRef& element) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj) return std::nullopt;
  TextIface text(atspi_accessible_get_text_iface(obj));
  if (!text) return std::nullopt;
  const auto total = characterTotal(text.get());
  if (!total) return std::nullopt;
  auto content = textPrefix(text.get(), *total);
  if (!content) return std::nullopt;
  return utf16Length(*content);
}

std::optional<std::string> AtspiAccessibilityTree::stringForRange(const AccessibilityElementRef& element,
                                                                  AccessibilityTextRange range) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj || range.location < 0 || range.length < 0) return std::nullopt;
  TextIface text(atspi_accessible_get_text_iface(obj));
  if (!text) return std::nullopt;
  const auto total = characterTotal(text.get());
  if (!total) return std::nullopt;
  // A character is at least one UTF-16 unit, so this many characters cover the range.
  const gint needed = static_cast<gint>(std::min<std::int64_t>(*total, range.location + range.length));
  auto prefix = textPrefix(text.get(), needed);
  if (!prefix) return std::nullopt;
  return utf16Substring(*prefix, range.location, range.length);
}

bool AtspiAccessibilityTree::setSelectedTextRange(const AccessibilityElementRef& element, AccessibilityTextRange range) {
  std::lock_guard lock(mutex_);
  AtspiAccessible* obj = raw(element);
  if (!available_ || !obj || range.location < 0 || range.length < 0) return false;
  TextIface text(atspi_accessible_get_text_iface(obj));
  if (!text) return false;
  const auto total = characterTotal(text.get());
  if (!total) return false;
  const gint needed = static_cast<gint>(std::min<std::int64_t>(*total, range.location + range.length));
  auto prefix = textPrefix(text.get(), needed);
  if (!prefix) return false;
  const auto start = characterOffset(*prefix, range.location);
  const auto end = characterOffset(*prefix, range.location + range.length);
  if (!start || !end) return false;
  GError* error = nullptr;
  gboolean done;
  if (*start == *end) {
    done = atspi_text_set_caret_offset(text.get(), *start, &error);
  } else if (atspi_text_get_n_selections(text.get(), nullptr) > 0) {
    done = atspi_text_set_selection(text.get(), 0, *start, *end, &error);
  } else {
    done = atspi_text_add_selection(text.get(), *start, *end, &error);
  }
  if (error) {
    g_error_free(error);
    return false;
  }
  return done != 0;
}

}  // namespace zorel::platform

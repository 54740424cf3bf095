#include "platform/accessibility/AtspiAccessibilityTree.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <sstream>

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

}  // namespace zorel::platform

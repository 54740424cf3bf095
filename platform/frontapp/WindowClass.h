// An X11 window's WM_CLASS: the instance name and the class name (for
// example "Navigator" and "firefox").
#pragma once

#include <string>

namespace zorel::platform {

struct WindowClass {
  std::string instance;
  std::string className;
  bool operator==(const WindowClass&) const = default;
};

}  // namespace zorel::platform

// Ownership of xcb replies (malloc'ed by libxcb, freed with free()), shared
// by the X11 services that each keep their own xcb connection.
//
//   XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
#pragma once

#include <cstdlib>
#include <memory>

namespace zorel::platform {

struct XcbFree {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

}  // namespace zorel::platform

#include "platform/log/ExceptionDescription.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace zorel::internal {

namespace {

std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                  &std::free);
  return (status == 0 && out) ? std::string(out.get()) : std::string(mangled);
}

}  // namespace

ExceptionDescription describeCurrentException() {
  ExceptionDescription d;
  const std::type_info* type = abi::__cxa_current_exception_type();
  d.name = type ? demangle(type->name()) : "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    d.reason = e.what() ? e.what() : "";
  } catch (...) {
  }
  return d;
}

std::string reasonOrPlaceholder(const ExceptionDescription& d) {
  return d.reason.empty() ? std::string("No reason provided") : d.reason;
}

}  // namespace zorel::internal

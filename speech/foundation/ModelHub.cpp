#include "speech/foundation/ModelHub.h"

#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/internal/CurlUrl.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdlib>

namespace brannowick::ModelHub {
namespace {
std::atomic<bool> gOfflineMode{false};
}  // namespace

bool offlineMode() { return gOfflineMode.load(); }
void setOfflineMode(bool on) { gOfflineMode.store(on); }

const HubSession& session() {
  // Made once; later changes of the proxy variables do not reach it.
  static const HubSession* shared = new HubSession(SessionConfiguration{ModelRegistry::proxyDictionary()});
  return *shared;
}

std::optional<std::string> authorizationToken() {
  for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
    if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

void authorize(HttpRequest& request) {
  if (auto token = authorizationToken()) request.headers.set("Authorization", "Bearer " + *token);
}

bool isHTMLBody(std::string_view bytes) {
  const auto head = bytes.substr(0, 512);
  UChar text[1024];
  int32_t length = 0;
  int32_t substitutions = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text, 1024, &length, head.data(), static_cast<int32_t>(head.size()), 0xFFFD,
                       &substitutions, &status);
  if (U_FAILURE(status)) return false;
  int32_t start = 0;
  int32_t end = length;
  while (start < end && u_isUWhiteSpace(text[start])) ++start;
  while (end > start && u_isUWhiteSpace(text[end - 1])) --end;
  std::string lowered;
  for (int32_t i = start; i < end && lowered.size() < 16; ++i) {
    const UChar c = text[i];
    lowered.push_back(c < 0x80 ? static_cast<char>(u_tolower(c)) : '\x01');
  }
  for (std::string_view prefix : {"<!doctype html", "<html", "<?xml"})
    if (std::string_view(lowered).substr(0, prefix.size()) == prefix) return true;
  return false;
}

DataResult fetchWithAuth(const std::string& url, std::stop_token stop) {
  if (offlineMode()) throw DownloadError::networkDisabled("fetchWithAuth(" + url + ")");
  HttpRequest request;
  request.url = url;
  request.timeoutSeconds = 1800;
  authorize(request);
  return session().data(request, stop);
}

}  // namespace brannowick::ModelHub

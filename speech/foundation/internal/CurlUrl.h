#pragma once
// Owning wrapper of libcurl's URL handle.

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace brannowick::internal {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Parses an absolute URL (any scheme); none when it does not parse.
inline CurlUrlPtr parseUrl(const std::string& text) {
  CurlUrlPtr url(curl_url());
  if (!url) return nullptr;
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return nullptr;
  return url;
}

inline std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace brannowick::internal

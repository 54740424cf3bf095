#pragma once
// What every request to the model hub shares: the process-wide offline switch,
// the shared session (with the registry's proxies), the access token from the
// environment, the HTML-page test and the plain authorised fetch.
//
// The cache operations are in ModelHubCache.h, the single-file download in
// ModelHubFileDownload.h, the repository downloads in ModelHubDownload.h.
// Thread-safe: the switch is atomic, the session is made once.

#include "speech/foundation/HubSession.h"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace brannowick::ModelHub {

// While on, every network operation of the hub code fails at once with
// DownloadError::networkDisabled. Off at start.
bool offlineMode();
void setOfflineMode(bool on);

// The process-wide session, made once from the registry's proxy settings.
const HubSession& session();

// $HF_TOKEN, else $HUGGING_FACE_HUB_TOKEN, else $HUGGINGFACEHUB_API_TOKEN (an
// empty value counts); none when none is set. Never stored or logged.
std::optional<std::string> authorizationToken();
// Sets "Authorization: Bearer <token>" when a token is present.
void authorize(HttpRequest& request);

// True when the first 512 bytes, decoded leniently, lower-cased and trimmed,
// begin with "<!doctype html", "<html" or "<?xml".
bool isHTMLBody(std::string_view bytes);

// Authorised GET of one hub URL with the shared session; no status check.
DataResult fetchWithAuth(const std::string& url, std::stop_token stop = {});

}  // namespace brannowick::ModelHub

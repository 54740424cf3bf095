#include "quickactions/QuickActionURLBuilder.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <array>
#include <vector>

#include "text/Unicode.h"

namespace zorel::QuickActionURLBuilder {

namespace {

// The web hosts the site kinds are recognised by (after lower-casing and
// dropping a leading "www.").
enum class SiteKind { claude, chatgpt, perplexity, google, duckduckgo, bing, youtube };

constexpr std::array<std::string_view, 6> kTelephonySchemes{"tel", "sms", "callto", "facetime", "facetime-audio",
                                                            "mailto"};

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool isValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const char32_t c = text::nextScalar(s, i);
    if (c == U'\uFFFD' && s.substr(at, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

bool hasWhiteSpace(std::string_view s) {
  for (char32_t c : text::scalarsOf(s))
    if (text::isWhiteSpace(c)) return true;
  return false;
}

// The scheme as typed (RFC 3986: a letter, then letters, digits, "+", "-",
// "."), up to the first colon; empty when the text has none.
std::string rawScheme(std::string_view s) {
  const auto colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!isAlpha(s[0])) return {};
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = s[i];
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  }
  return std::string(s.substr(0, colon));
}

QUrl parse(std::string_view s) {
  return QUrl(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())), QUrl::TolerantMode);
}

std::string toText(const QUrl& u) { return u.toString(QUrl::FullyEncoded).toStdString(); }

bool hasHost(const QUrl& u) { return !u.host().isEmpty(); }

// A host and port typed without a scheme ("localhost:3000/app"), which the
// parser reads as the scheme "localhost".
bool looksLikeHostAndPort(std::string_view s, std::string_view scheme) {
  if (std::find(kTelephonySchemes.begin(), kTelephonySchemes.end(), lowerAscii(scheme)) != kTelephonySchemes.end())
    return false;
  const std::string_view rest = s.substr(scheme.size() + 1);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0 || digits > 5) return false;
  return digits == rest.size() || rest[digits] == '/' || rest[digits] == '?' || rest[digits] == '#';
}

// A parsed link with its scheme exactly as typed ("https" when a bare host
// was completed); the web-site rules compare it without lower-casing.
struct Link {
  QUrl url;
  std::string scheme;
};

std::optional<Link> httpsWithHost(std::string_view s) {
  QUrl u = parse("https://" + std::string(s));
  if (!u.isValid() || !hasHost(u)) return std::nullopt;
  return Link{u, "https"};
}

std::optional<Link> normalized(std::string_view typed) {
  const std::string_view s = text::trimWhiteSpace(typed);
  if (s.empty() || hasWhiteSpace(s)) return std::nullopt;
  const std::string scheme = rawScheme(s);
  const QUrl u = parse(s);
  if (u.isValid() && !scheme.empty()) {
    if (scheme == "http" || scheme == "https") {
      if (!hasHost(u)) return std::nullopt;
      return Link{u, scheme};
    }
    if (hasHost(u)) return Link{u, scheme};
    if (looksLikeHostAndPort(s, scheme)) return httpsWithHost(s);
    return Link{u, scheme};
  }
  if (s.find('.') != std::string_view::npos) return httpsWithHost(s);
  return std::nullopt;
}

std::optional<SiteKind> siteKind(const QUrl& u, std::string_view scheme) {
  if ((scheme != "http" && scheme != "https") || !hasHost(u)) return std::nullopt;
  std::string host = lowerAscii(u.host(QUrl::FullyEncoded).toStdString());
  if (host.starts_with("www.")) host.erase(0, 4);
  if (host == "claude.ai") return SiteKind::claude;
  if (host == "chatgpt.com" || host == "chat.openai.com") return SiteKind::chatgpt;
  if (host == "perplexity.ai") return SiteKind::perplexity;
  if (host == "duckduckgo.com") return SiteKind::duckduckgo;
  if (host == "bing.com") return SiteKind::bing;
  if (host == "youtube.com" || host == "m.youtube.com") return SiteKind::youtube;
  if (host.starts_with("google.")) return SiteKind::google;
  return std::nullopt;
}

// The query's items in their encoded form, split at "&".
std::vector<std::string> queryItems(const QUrl& u) {
  std::vector<std::string> items;
  if (!u.hasQuery()) return items;
  const std::string q = u.query(QUrl::FullyEncoded).toStdString();
  std::size_t start = 0;
  while (start <= q.size()) {
    const auto amp = q.find('&', start);
    const auto end = amp == std::string::npos ? q.size() : amp;
    items.push_back(q.substr(start, end - start));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return items;
}

std::string itemName(const std::string& item) {
  const auto eq = item.find('=');
  const std::string raw = item.substr(0, eq);
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(raw)).toStdString();
}

bool hasItem(const std::vector<std::string>& items, std::string_view name) {
  return std::any_of(items.begin(), items.end(), [&](const std::string& i) { return itemName(i) == name; });
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) {
    if (!out.empty()) out += '&';
    out += i;
  }
  return out;
}

QUrl withQuery(QUrl u, const std::vector<std::string>& items) {
  u.setQuery(QString::fromStdString(joined(items)), QUrl::TolerantMode);
  return u;
}

std::optional<QUrl> shortcutRunURL(const QUrl& u, std::string_view scheme, std::string_view words) {
  if (lowerAscii(scheme) != "shortcuts" || lowerAscii(u.host().toStdString()) != "run-shortcut") return std::nullopt;
  auto items = queryItems(u);
  if (!hasItem(items, "name") || hasItem(items, "input") || hasItem(items, "text")) return std::nullopt;
  items.push_back("input=text");
  items.push_back("text=" + percentEncoded(words));
  return withQuery(u, items);
}

std::vector<std::string> pathSegments(const QUrl& u) {
  std::vector<std::string> out;
  for (const QString& s : u.path().split('/', Qt::SkipEmptyParts)) out.push_back(s.toStdString());
  return out;
}

std::optional<QUrl> searchURL(QUrl u, std::string_view words, SiteKind kind) {
  if (!u.isValid()) return std::nullopt;
  const std::string key = kind == SiteKind::youtube ? "search_query" : "q";
  std::vector<std::string> items;
  for (auto& item : queryItems(u))
    if (itemName(item) != key) items.push_back(std::move(item));
  const QString path = u.path();
  if (path.isEmpty() || path == "/") {
    switch (kind) {
      case SiteKind::claude: u.setPath("/new"); break;
      case SiteKind::google:
      case SiteKind::bing: u.setPath("/search"); break;
      case SiteKind::youtube: u.setPath("/results"); break;
      case SiteKind::chatgpt:
      case SiteKind::perplexity:
      case SiteKind::duckduckgo: break;
    }
  } else if (kind == SiteKind::claude) {
    const auto segments = pathSegments(u);
    if (segments.size() >= 2 && segments[0] == "project") {
      u.setPath("/new");
      std::erase_if(items, [](const std::string& i) { return itemName(i) == "project"; });
      items.push_back("project=" + percentEncoded(segments[1]));
    }
  }
  items.push_back(key + "=" + percentEncoded(words));
  return withQuery(u, items);
}

std::string replacingPlaceholders(std::string_view link, std::string_view with) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto at = link.find(kPlaceholder, start);
    if (at == std::string_view::npos) break;
    out.append(link.substr(start, at - start));
    out.append(with);
    start = at + kPlaceholder.size();
  }
  out.append(link.substr(start));
  return out;
}

}  // namespace

std::string percentEncoded(std::string_view words) {
  if (!isValidUtf8(words)) return std::string(words);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(words.size());
  for (unsigned char c : words) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> normalizedURL(std::string_view typed) {
  auto link = normalized(typed);
  if (!link) return std::nullopt;
  return toText(link->url);
}

std::optional<Plan> plan(std::string_view linkText, std::string_view wordsText) {
  const std::string_view typed = text::trimWhiteSpace(linkText);
  const std::string_view words = text::trimWhiteSpace(wordsText);
  if (typed.empty()) return std::nullopt;
  if (typed.find(kPlaceholder) != std::string_view::npos) {
    auto link = normalized(replacingPlaceholders(typed, percentEncoded(words)));
    if (!link) return std::nullopt;
    return Plan{toText(link->url), words.empty() ? Delivery::none : Delivery::inURL};
  }
  auto link = normalized(typed);
  if (!link) return std::nullopt;
  const QUrl& u = link->url;
  if (words.empty()) return Plan{toText(u), Delivery::none};
  if (lowerAscii(link->scheme) == "file") return Plan{toText(u), Delivery::none};
  if (auto run = shortcutRunURL(u, link->scheme, words)) return Plan{toText(*run), Delivery::inURL};
  const auto kind = siteKind(u, link->scheme);
  if (!kind) return Plan{toText(u), Delivery::clipboard};
  if (auto search = searchURL(u, words, *kind)) return Plan{toText(*search), Delivery::inURL};
  return Plan{toText(u), Delivery::clipboard};
}

std::string displayName(std::string_view urlText) {
  const QUrl u = parse(urlText);
  const std::string scheme = rawScheme(urlText);
  if (u.isLocalFile() || lowerAscii(scheme) == "file") {
    const QString path = u.path();
    const QString last = path.section('/', -1, -1, QString::SectionSkipEmpty);
    return (last.isEmpty() ? path : last).toStdString();
  }
  if (scheme.empty()) return std::string(urlText);
  if ((scheme == "http" || scheme == "https") && hasHost(u)) {
    std::string host = u.host().toStdString();
    if (host.starts_with("www.")) host.erase(0, 4);
    const auto segments = pathSegments(u);
    if (!segments.empty()) host += "/" + segments.front();
    if (segments.size() > 1) host += "/\u2026";
    return host;
  }
  std::string out = scheme + "://";
  if (hasHost(u)) return out + u.host().toStdString() + "\u2026";
  const auto segments = pathSegments(u);
  if (!segments.empty()) return out + segments.front() + "\u2026";
  return out;
}

std::string editorGuidance(std::string_view phrase, std::string_view linkText) {
  const auto pieces = text::splitAtWhiteSpace(phrase);
  std::string shortPhrase;
  for (std::size_t i = 0; i < pieces.size() && i < 4; ++i) {
    if (i) shortPhrase += ' ';
    shortPhrase += pieces[i];
  }
  const std::string_view link = text::trimWhiteSpace(linkText);
  if (!shortPhrase.empty() && link.empty()) return "Paste the link \u201C" + shortPhrase + "\u201D opens";
  if (shortPhrase.empty() && link.empty()) return "Pick a phrase, then paste the link it opens";
  const auto sample = plan(link, kSampleWords);
  if (!sample) return "That doesn\u2019t look like a link";
  const auto norm = normalizedURL(link);
  const std::string name = displayName(norm ? *norm : sample->url);
  if (shortPhrase.empty()) return "Pick what you\u2019ll say to open " + name;
  const std::string said = "Say \u201C" + shortPhrase;
  switch (sample->delivery) {
    case Delivery::none: return said + "\u201D \u2192 opens " + name;
    case Delivery::inURL:
      return said + " " + std::string(kSampleWords) + "\u201D \u2192 opens " + name + " with \u201C" +
             std::string(kSampleWords) + "\u201D filled in";
    case Delivery::clipboard:
      return said + " " + std::string(kSampleWords) + "\u201D \u2192 opens " + name +
             " and copies your words so you can paste them";
  }
  return {};
}

}  // namespace zorel::QuickActionURLBuilder

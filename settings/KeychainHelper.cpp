#include "settings/KeychainHelper.h"

#include <unicode/utf8.h>

namespace zorel {
namespace {

using platform::KeychainStatus::itemNotFound;
using platform::KeychainStatus::success;

std::string describe(KeychainHelper::KeychainError::Kind kind, std::optional<std::int32_t> status) {
  using Kind = KeychainHelper::KeychainError::Kind;
  auto msg = [&] { return platform::KeychainItems::messageForStatus(status.value_or(0)); };
  switch (kind) {
    case Kind::saveError: return "Failed to save to keychain: " + msg();
    case Kind::readError: return "Failed to read from keychain: " + msg();
    case Kind::updateError: return "Failed to update keychain: " + msg();
    case Kind::deleteError: return "Failed to delete from keychain: " + msg();
    case Kind::dataConversionError: return "Failed to convert data";
    case Kind::unexpectedData: return "Unexpected data format in keychain";
  }
  return "Unknown error";
}

bool isValidUTF8(const platform::KeychainBytes& bytes) {
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(bytes.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes.data(), i, length, c);
    if (c < 0) return false;
  }
  return true;
}

platform::KeychainBytes utf8Data(const std::string& text) {
  platform::KeychainBytes data(text.begin(), text.end());
  if (!isValidUTF8(data))
    throw KeychainHelper::KeychainError(KeychainHelper::KeychainError::Kind::dataConversionError,
                                        std::nullopt);
  return data;
}

}  // namespace

KeychainHelper::KeychainError::KeychainError(Kind kind, std::optional<std::int32_t> status)
    : std::runtime_error(describe(kind, status)), kind_(kind), status_(status) {}

KeychainHelper::KeychainHelper(std::shared_ptr<platform::KeychainItems> items)
    : items_(std::move(items)) {}

std::optional<std::string> KeychainHelper::read(const std::string& account) const {
  auto r = items_->read(account);
  if (r.status == itemNotFound) return std::nullopt;
  if (r.status != success) throw KeychainError(KeychainError::Kind::readError, r.status);
  if (!r.data || !isValidUTF8(*r.data))
    throw KeychainError(KeychainError::Kind::unexpectedData, std::nullopt);
  return std::string(r.data->begin(), r.data->end());
}

void KeychainHelper::update(const std::string& account, const std::string& text) const {
  auto data = utf8Data(text);
  auto status = items_->update(account, data);
  if (status != success) throw KeychainError(KeychainError::Kind::updateError, status);
}

void KeychainHelper::add(const std::string& account, const std::string& text) const {
  auto data = utf8Data(text);
  items_->remove(account);  // result ignored: only clears a stale item
  auto status = items_->add(account, data);
  if (status != success) throw KeychainError(KeychainError::Kind::saveError, status);
}

void KeychainHelper::save(const std::string& account, const std::string& text) const {
  try {
    update(account, text);
  } catch (const KeychainError& e) {
    if (e.kind() == KeychainError::Kind::updateError && e.status() == itemNotFound) {
      add(account, text);
      return;
    }
    throw;
  }
}

void KeychainHelper::remove(const std::string& account) const {
  auto status = items_->remove(account);
  if (status != success && status != itemNotFound)
    throw KeychainError(KeychainError::Kind::deleteError, status);
}

}  // namespace zorel

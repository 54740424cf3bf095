// Why a pasteboard lane operation failed. Thrown by PasteboardIO; the
// insertion service maps it to a delivery failure and never passes it on.
// Plain value; thread-compatible.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorel {

class PasteboardIOError : public std::runtime_error {
 public:
  enum class Kind {
    promisedRepresentation,  // type
    tooManyItems,            // count
    tooManyTypes,            // count
    representationTooLarge,  // type, byte count
    snapshotTooLarge,        // byte count
    timedOut,
    busy,
    unreadable,
    changedDuringRead,
    writeFailed,
    unsupportedContent,
  };

  static PasteboardIOError promisedRepresentation(std::string type) { return {Kind::promisedRepresentation, std::move(type), 0}; }
  static PasteboardIOError tooManyItems(std::int64_t count) { return {Kind::tooManyItems, {}, count}; }
  static PasteboardIOError tooManyTypes(std::int64_t count) { return {Kind::tooManyTypes, {}, count}; }
  static PasteboardIOError representationTooLarge(std::string type, std::int64_t bytes) {
    return {Kind::representationTooLarge, std::move(type), bytes};
  }
  static PasteboardIOError snapshotTooLarge(std::int64_t bytes) { return {Kind::snapshotTooLarge, {}, bytes}; }
  static PasteboardIOError timedOut() { return {Kind::timedOut, {}, 0}; }
  static PasteboardIOError busy() { return {Kind::busy, {}, 0}; }
  static PasteboardIOError unreadable() { return {Kind::unreadable, {}, 0}; }
  static PasteboardIOError changedDuringRead() { return {Kind::changedDuringRead, {}, 0}; }
  static PasteboardIOError writeFailed() { return {Kind::writeFailed, {}, 0}; }
  static PasteboardIOError unsupportedContent() { return {Kind::unsupportedContent, {}, 0}; }

  Kind kind() const { return kind_; }
  // The type payload (promisedRepresentation, representationTooLarge).
  const std::string& type() const { return type_; }
  // The count or byte payload (tooManyItems, tooManyTypes, representationTooLarge, snapshotTooLarge).
  std::int64_t amount() const { return amount_; }

  // The code written to logs ("timed_out", "busy", ...).
  static std::string_view code(Kind kind);
  std::string_view code() const { return code(kind_); }

  bool operator==(const PasteboardIOError& other) const {
    return kind_ == other.kind_ && type_ == other.type_ && amount_ == other.amount_;
  }

 private:
  PasteboardIOError(Kind kind, std::string type, std::int64_t amount)
      : std::runtime_error(std::string(code(kind))), kind_(kind), type_(std::move(type)), amount_(amount) {}
  Kind kind_;
  std::string type_;
  std::int64_t amount_;
};

inline std::string_view PasteboardIOError::code(Kind kind) {
  switch (kind) {
    case Kind::promisedRepresentation: return "promised_representation";
    case Kind::tooManyItems: return "too_many_items";
    case Kind::tooManyTypes: return "too_many_types";
    case Kind::representationTooLarge: return "representation_too_large";
    case Kind::snapshotTooLarge: return "snapshot_too_large";
    case Kind::timedOut: return "timed_out";
    case Kind::busy: return "busy";
    case Kind::unreadable: return "unreadable";
    case Kind::changedDuringRead: return "changed_during_read";
    case Kind::writeFailed: return "write_failed";
    case Kind::unsupportedContent: return "unsupported_content";
  }
  return "unexpected_error";
}

}  // namespace zorel

// The error of an AI request, thrown by the providers and turned into user
// texts by the alert service. Each case keeps what that text needs.
// Thread-compatible.
#pragma once

#include "ai/ChatGPTPlanError.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace zorel {

class AIProcessingError : public std::runtime_error {
 public:
  enum class Kind {
    httpError,
    networkError,
    incompleteResponse,
    chatGPT,
    operationCancelled,
    invalidBaseURL,
    requestEncodingFailed,
    responseDecodingFailed,
    missingAPIKey,
    emptyResponse
  };

  static AIProcessingError httpError(std::int64_t status, std::string body, std::string detail = {}) {
    AIProcessingError e(Kind::httpError, "HTTP " + std::to_string(status));
    e.status_ = status;
    e.body_ = std::move(body);
    e.detail_ = std::move(detail);
    return e;
  }
  // `description`: the underlying error's readable text.
  static AIProcessingError networkError(std::string description) {
    AIProcessingError e(Kind::networkError, description);
    e.detail_ = std::move(description);
    return e;
  }
  static AIProcessingError chatGPT(ChatGPTPlanError error) {
    AIProcessingError e(Kind::chatGPT, "ChatGPT plan error");
    e.chatGPT_ = std::move(error);
    return e;
  }
  static AIProcessingError of(Kind kind) { return AIProcessingError(kind, "AI request failed"); }

  Kind kind() const { return kind_; }
  // httpError: the status code and the response body.
  std::optional<std::int64_t> status() const { return status_; }
  const std::string& body() const { return body_; }
  // httpError: the further value; networkError: the underlying error's text.
  const std::string& detail() const { return detail_; }
  const std::optional<ChatGPTPlanError>& chatGPTError() const { return chatGPT_; }

 private:
  AIProcessingError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}

  Kind kind_;
  std::optional<std::int64_t> status_;
  std::string body_;
  std::string detail_;
  std::optional<ChatGPTPlanError> chatGPT_;
};

}  // namespace zorel

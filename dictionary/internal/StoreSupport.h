// What the dictionary's two stores share: the save step's failure line, a
// fetch that reads a failure as no rows, and standard output.
// Main-thread-only.
#pragma once

#include "platform/persistence/ModelContext.h"

#include <functional>
#include <iostream>
#include <string>
#include <string_view>

namespace zorel::dictionary_store {

inline void printToStandardOutput(const std::string& line) { std::cout << line << std::endl; }

// Runs the save; when it throws, prints "⚠️ <store> save failed while
// <operation>: <error>" and returns false. Nothing is rolled back.
inline bool runSave(const std::function<void()>& saveChanges, std::string_view store, std::string_view operation,
                    const std::function<void(const std::string&)>& printLine) {
  try {
    saveChanges();
    return true;
  } catch (const std::exception& e) {
    printLine("\u26A0\uFE0F " + std::string(store) + " save failed while " + std::string(operation) + ": " +
              e.what());
    return false;
  }
}

// A failed fetch is never reported: it reads as no rows.
template <typename T>
std::vector<std::shared_ptr<T>> fetchOrEmpty(platform::ModelContext& context,
                                             const platform::Predicate& predicate = platform::Predicate::all()) {
  try {
    return context.template fetch<T>(predicate);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zorel::dictionary_store

// The one shared object of the application that builds, wires and tears down
// the long-lived dictation services without a natural owner of their own.
// For now it holds the "UI is ready" gate: services that must not touch the
// interface before the launch step has built it await waitForUIReady(); the
// launch step calls markUIReady() once the transcription processor exists.
//
//   co_await AppServices::shared().waitForUIReady();
//
// Main-actor only: isUIReady() and markUIReady() must be called on the main
// actor; waitForUIReady() switches there itself, so any task may await it.
// shared() is created on first use and lives for the whole process; tests
// make their own instances.
#pragma once

#include <vector>

#include "runtime/Continuation.h"
#include "runtime/Task.h"

namespace zorel {

class AppServices {
 public:
  static AppServices& shared();

  AppServices() = default;
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  bool isUIReady() const { return isUIReady_; }
  // Opens the gate once and resumes every waiter in the order it arrived.
  // Later calls only log.
  void markUIReady();
  // Returns at once when the gate is open, else when markUIReady() runs.
  // Never fails and has no time-out.
  runtime::Task<void> waitForUIReady();

 private:
  bool isUIReady_ = false;
  std::vector<runtime::Continuation<void>> uiReadyContinuations_;
};

}  // namespace zorel

#pragma once
// In-memory AudioFileRecorderFactory for tests: scripted failures per sample
// rate (creation, prepare, record), scripted meter readings, and manual
// finish notices. Each created recording writes a small file at its path so
// tests can see what is on disk.
//
// Thread-compatible: drive from the test thread.
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "platform/audio/AudioFileRecorder.h"

namespace zorel::platform {

class FakeFileRecording;

struct FakeFileRecorderScript {
  std::set<double> createFailures, prepareFailures, recordFailures;  // by sample rate
  std::deque<float> powers;                                          // next meter readings, dBFS
  float defaultPower = -20.0f;
  std::vector<FakeFileRecording*> live;  // recordings not yet destroyed
  std::vector<std::pair<std::string, double>> created;  // path, rate
};

class FakeFileRecording final : public AudioFileRecording {
 public:
  FakeFileRecording(std::shared_ptr<FakeFileRecorderScript> script, std::string path, double rate)
      : script_(std::move(script)), path_(std::move(path)), rate_(rate) {
    std::ofstream(path_) << "fake";
    script_->live.push_back(this);
  }
  ~FakeFileRecording() override {
    auto& v = script_->live;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (*it == this) {
        v.erase(it);
        break;
      }
  }
  bool prepareToRecord() override { return !script_->prepareFailures.count(rate_); }
  bool record() override {
    recording = !script_->recordFailures.count(rate_);
    return recording;
  }
  void stop() override {
    recording = false;
    stopped = true;
  }
  void updateMeters() override {
    if (!script_->powers.empty()) {
      current_ = script_->powers.front();
      script_->powers.pop_front();
    } else {
      current_ = script_->defaultPower;
    }
  }
  float averagePower(uint32_t) override { return current_; }
  const std::string& path() const override { return path_; }
  double rate() const { return rate_; }
  void finish(bool ok = true) {
    if (onFinished) onFinished(ok);
  }

  bool recording = false;
  bool stopped = false;

 private:
  std::shared_ptr<FakeFileRecorderScript> script_;
  std::string path_;
  double rate_;
  float current_ = -160.0f;
};

class FakeFileRecorderFactory final : public AudioFileRecorderFactory {
 public:
  std::shared_ptr<FakeFileRecorderScript> script = std::make_shared<FakeFileRecorderScript>();
  std::unique_ptr<AudioFileRecording> create(const std::string& path, const FileRecordingSettings& settings) override {
    script->created.emplace_back(path, settings.sampleRate);
    if (script->createFailures.count(settings.sampleRate)) {
      std::ofstream(path) << "partial";
      throw std::runtime_error("The operation couldn't be completed. (rate refused)");
    }
    return std::make_unique<FakeFileRecording>(script, path, settings.sampleRate);
  }
};

}  // namespace zorel::platform

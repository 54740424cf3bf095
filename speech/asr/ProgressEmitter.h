#pragma once
// Progress of long transcriptions as a stream of fractions: 0.0 when a stream
// opens, fractions in [0, 1] as chunks complete, then 1.0 and the end on
// success, or the end with the transcription's error.
//
//   auto stream = manager.transcriptionProgressStream();
//   while (auto fraction = stream->next()) show(*fraction);   // throws the error, if any
//
// At most one stream is open at a time; every asker gets the open one.
// Thread-safety: thread-safe; values are buffered without limit.

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace brannowick {

class ProgressStream {
public:
    // The next fraction, waiting for it; none once the stream ended normally.
    // Throws the error the stream ended with.
    std::optional<double> next();
    // The next fraction when one is buffered or the stream has ended; none
    // when it would have to wait (or ended normally). Throws like next().
    std::optional<double> tryNext();
    bool isFinished() const;

private:
    friend class ProgressEmitter;
    void yield(double value);
    void finish(std::exception_ptr error);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<double> values_;    // guarded by mutex_
    bool finished_ = false;        // guarded by mutex_
    std::exception_ptr error_;     // guarded by mutex_
};

class ProgressEmitter {
public:
    // The open stream, or a new one (0.0 yielded into it) when none is open.
    std::shared_ptr<ProgressStream> makeStream();
    // Yields the fraction clamped to [0, 1] into the open stream; nothing when idle.
    void report(double fraction);
    // Yields 1.0 and ends the open stream; nothing when idle.
    void complete();
    // Ends the open stream with the error.
    void fail(std::exception_ptr error);
    bool isActive() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ProgressStream> stream_; // guarded by mutex_
    bool isActive_ = false;                  // guarded by mutex_
};

} // namespace brannowick

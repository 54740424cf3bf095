#pragma once
// Diarization error rate of a hypothesis against a reference labelling, on a
// frame grid: hypothesis speakers are mapped one-to-one onto reference
// speakers for the largest total overlap, then missed speech, false alarm and
// speaker confusion are counted per scored frame. A collar (full width, half
// on each side) removes frames around every reference boundary.
//
//   auto outcome = DiarizationDER::compute(reference, hypothesis, 0.01, 0.25);
//   if (auto* result = std::get_if<DERResult>(&outcome)) report(result->der);
//
// Thread-safety: pure functions.

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace brannowick {

struct DERSpeakerSegment {
    std::string speaker;
    double start;  // seconds
    double end;    // seconds
    bool operator==(const DERSpeakerSegment&) const = default;
};

struct DERResult {
    double der = 0;  // (confusion + falseAlarm + miss) / totalRefSpeech; 0 without reference speech
    double confusion = 0;
    double falseAlarm = 0;
    double miss = 0;
    double totalRefSpeech = 0;
    std::map<std::string, std::string> mapping;  // hypothesis label -> reference label
};

// Why a scoring request was refused.
struct DERFailure {
    std::string reason;
};

namespace DiarizationDER {

// Refuses (DERFailure) a frame step that is not positive and finite, a negative
// or non-finite collar, a non-finite time, or a grid of more than 2^31 frames.
std::variant<DERResult, DERFailure> compute(const std::vector<DERSpeakerSegment>& ref,
                                            const std::vector<DERSpeakerSegment>& hyp, double frameStep,
                                            double collar);

// Frames that count (1) after the collar around every reference boundary.
std::vector<unsigned char> scoringMask(const std::vector<DERSpeakerSegment>& ref, long long frames, double frameStep,
                                       double collar);

} // namespace DiarizationDER
} // namespace brannowick

#pragma once
// The in-memory database of known speakers. An embedding of speech is matched
// to the speaker at the smallest cosine distance: below speakerThreshold the
// speech is attributed to it (and below embeddingThreshold also refines its
// embedding); otherwise, with enough speech, a new speaker "Speaker <n>" is
// created. Known speakers can be loaded under four policies, made permanent,
// merged, removed and reset. Refusals are logged ("SpeakerManager") and leave
// the database unchanged; nothing throws.
//
//   SpeakerManager db(0.84f, 0.56f, 1.0f, 2.0f);
//   if (auto speaker = db.assignSpeaker(embedding, 2.5f)) use(speaker->id());
//
// Walks (closest speaker, lists, pairs, removals) follow insertion order.
// Thread-safety: a value without a lock; its owner serialises all access.

#include "speech/diarization/Speaker.h"
#include "speech/foundation/AppLogger.h"

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brannowick {

class SpeakerManager {
public:
    static constexpr std::size_t embeddingSize = 256;

    SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                   float minEmbeddingUpdateDuration);

    float speakerThreshold;
    float embeddingThreshold;
    float minSpeechDuration;           // seconds
    float minEmbeddingUpdateDuration;  // seconds; stored, read by no rule

    int64_t nextSpeakerId() const { return nextSpeakerId_; }
    int64_t highestSpeakerId() const { return highestSpeakerId_; }

    struct Match {
        std::optional<std::string> id;
        float distance;
    };
    struct MergePair {
        std::string speakerToMerge;
        std::string destination;
        bool operator==(const MergePair&) const = default;
    };
    struct GlobalStats {
        int64_t totalSpeakers;
        float totalDuration;
        float averageConfidence;
        int64_t speakersWithHistory;
    };

    // The matched or new speaker as stored, or none (size not 256, or no match
    // and less than minSpeechDuration of speech). A created speaker never takes
    // an id already in the database.
    std::optional<Speaker> assignSpeaker(std::span<const float> embedding, float speechDuration, float confidence = 1.0f,
                                         std::optional<float> speakerThreshold = std::nullopt,
                                         const std::optional<std::string>& newName = std::nullopt);
    // The closest speaker when its distance is <= the threshold.
    Match findSpeaker(std::span<const float> embedding, std::optional<float> threshold = std::nullopt) const;
    std::vector<std::pair<std::string, float>> findMatchingSpeakers(std::span<const float> embedding,
                                                                    std::optional<float> threshold = std::nullopt) const;
    std::vector<std::string> findSpeakers(const std::function<bool(const Speaker&)>& where) const;
    bool hasSpeaker(const std::string& id) const;
    std::optional<Speaker> getSpeaker(const std::string& id) const;
    std::vector<Speaker> getSpeakerList() const { return speakers_; }
    std::map<std::string, Speaker> getAllSpeakers() const;
    std::size_t speakerCount() const { return speakers_.size(); }
    std::vector<std::string> speakerIds() const;  // ascending text order ("1", "10", "2")
    std::vector<std::string> getCurrentSpeakerNames() const { return speakerIds(); }
    std::vector<std::string> permanentSpeakerIds() const;

    void initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                 bool preserveIfPermanent);
    void reset(bool keepIfPermanent = false);
    void makeSpeakerPermanent(const std::string& id);
    void revokePermanence(const std::string& from);
    void resetPermanentFlags();
    void mergeSpeaker(const std::string& source, const std::string& into,
                      const std::optional<std::string>& mergedName = std::nullopt, bool stopIfPermanent = true);
    std::vector<MergePair> findMergeablePairs(std::optional<float> speakerThreshold = std::nullopt,
                                              bool excludeIfBothPermanent = true) const;
    void removeSpeaker(const std::string& id, bool keepIfPermanent = true);
    void removeSpeakersInactive(Date since, bool keepIfPermanent = true);
    void removeSpeakersInactive(double forSeconds, bool keepIfPermanent = true);
    void removeSpeakers(const std::function<bool(const Speaker&)>& where, bool keepIfPermanent = true);
    void upsertSpeaker(const Speaker& speaker);
    void upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                       const std::vector<float>& currentEmbedding, float duration,
                       const std::vector<RawEmbedding>& rawEmbeddings, int64_t updateCount,
                       std::optional<Date> createdAt, std::optional<Date> updatedAt, bool isPermanent);
    bool reassignSegment(const Uuid& segmentId, const std::string& from, const std::string& to);
    GlobalStats getGlobalSpeakerStats() const;

private:
    Speaker* find(const std::string& id);
    const Speaker* find(const std::string& id) const;
    Match findClosestSpeaker(std::span<const float> embedding) const;
    void updateSpeaker(const std::string& id, const std::vector<float>& embedding, float duration, float distance);
    void erase(const std::string& id);
    std::vector<std::string> sortedIds(bool permanentOnly) const;

    AppLogger logger_{"SpeakerManager"};
    std::vector<Speaker> speakers_;  // insertion order; ids unique
    int64_t nextSpeakerId_ = 1;
    int64_t highestSpeakerId_ = 0;
};

} // namespace brannowick

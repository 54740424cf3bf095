#include "speech/diarization/SpeakerManager.h"

#include "speech/diarization/SpeakerUtilities.h"
#include "speech/diarization/internal/FloatText.h"
#include "speech/diarization/offline/EmbeddingMath.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace brannowick {

using diarization_detail::floatText;

SpeakerManager::SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                               float minEmbeddingUpdateDuration)
    : speakerThreshold(speakerThreshold), embeddingThreshold(embeddingThreshold), minSpeechDuration(minSpeechDuration),
      minEmbeddingUpdateDuration(minEmbeddingUpdateDuration) {}

Speaker* SpeakerManager::find(const std::string& id) {
    auto it = std::find_if(speakers_.begin(), speakers_.end(), [&](const Speaker& s) { return s.id() == id; });
    return it == speakers_.end() ? nullptr : &*it;
}

const Speaker* SpeakerManager::find(const std::string& id) const {
    return const_cast<SpeakerManager*>(this)->find(id);
}

void SpeakerManager::erase(const std::string& id) {
    std::erase_if(speakers_, [&](const Speaker& s) { return s.id() == id; });
}

SpeakerManager::Match SpeakerManager::findClosestSpeaker(std::span<const float> embedding) const {
    Match best{std::nullopt, std::numeric_limits<float>::infinity()};
    for (const auto& speaker : speakers_) {
        const float d = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (d < best.distance) best = {speaker.id(), d};
    }
    return best;
}

std::optional<Speaker> SpeakerManager::assignSpeaker(std::span<const float> embedding, float speechDuration, float,
                                                     std::optional<float> threshold,
                                                     const std::optional<std::string>&) {
    if (embedding.size() != embeddingSize) {
        logger_.error("Invalid embedding size: " + std::to_string(embedding.size()));
        return std::nullopt;
    }
    const std::vector<float> v = l2Normalize(embedding);
    const float limit = threshold.value_or(speakerThreshold);
    const Match closest = findClosestSpeaker(v);
    if (closest.id && closest.distance < limit) {
        updateSpeaker(*closest.id, v, speechDuration, closest.distance);
        return *find(*closest.id);
    }
    if (speechDuration >= minSpeechDuration) {
        // Loaded or upserted speakers may already hold the next number.
        int64_t n = nextSpeakerId_;
        while (find(std::to_string(n)) && n < std::numeric_limits<int64_t>::max()) ++n;
        const std::string id = std::to_string(n);
        nextSpeakerId_ = n + 1;
        highestSpeakerId_ = std::max(highestSpeakerId_, n);
        const Date now = std::chrono::system_clock::now();
        Speaker speaker(id, "Speaker " + id, v, speechDuration, now, now, false);
        speaker.addRawEmbedding(RawEmbedding(Uuid::random(), v, now));
        speakers_.push_back(speaker);
        logger_.info("Created new speaker " + id + " (distance to closest: " + floatText(closest.distance) + ")");
        return speaker;
    }
    logger_.debug("Audio segment too short (" + floatText(speechDuration) + "s) to create new speaker");
    return std::nullopt;
}

void SpeakerManager::updateSpeaker(const std::string& id, const std::vector<float>& embedding, float duration,
                                   float distance) {
    Speaker* speaker = find(id);
    if (!speaker) return;
    if (distance < embeddingThreshold) {
        if (!(sumOfSquares(embedding) > 0.01f)) return;
        speaker->updateMainEmbedding(duration, embedding, Uuid::random(), 0.9f);
        return;
    }
    speaker->duration += duration;
    speaker->updatedAt = std::chrono::system_clock::now();
}

SpeakerManager::Match SpeakerManager::findSpeaker(std::span<const float> embedding,
                                                  std::optional<float> threshold) const {
    const Match closest = findClosestSpeaker(embedding);
    if (closest.id && closest.distance <= threshold.value_or(speakerThreshold)) return closest;
    return {std::nullopt, std::numeric_limits<float>::infinity()};
}

std::vector<std::pair<std::string, float>> SpeakerManager::findMatchingSpeakers(std::span<const float> embedding,
                                                                                std::optional<float> threshold) const {
    const float limit = threshold.value_or(speakerThreshold);
    std::vector<std::pair<std::string, float>> matches;
    for (const auto& speaker : speakers_) {
        const float d = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (d <= limit) matches.emplace_back(speaker.id(), d);
    }
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return matches;
}

std::vector<std::string> SpeakerManager::findSpeakers(const std::function<bool(const Speaker&)>& where) const {
    std::vector<std::string> ids;
    for (const auto& speaker : speakers_)
        if (where(speaker)) ids.push_back(speaker.id());
    return ids;
}

bool SpeakerManager::hasSpeaker(const std::string& id) const { return find(id) != nullptr; }

std::optional<Speaker> SpeakerManager::getSpeaker(const std::string& id) const {
    const Speaker* speaker = find(id);
    return speaker ? std::optional<Speaker>(*speaker) : std::nullopt;
}

std::map<std::string, Speaker> SpeakerManager::getAllSpeakers() const {
    std::map<std::string, Speaker> all;
    for (const auto& speaker : speakers_) all.emplace(speaker.id(), speaker);
    return all;
}

std::vector<std::string> SpeakerManager::sortedIds(bool permanentOnly) const {
    std::vector<std::string> ids;
    for (const auto& speaker : speakers_)
        if (!permanentOnly || speaker.isPermanent) ids.push_back(speaker.id());
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> SpeakerManager::speakerIds() const { return sortedIds(false); }
std::vector<std::string> SpeakerManager::permanentSpeakerIds() const { return sortedIds(true); }

void SpeakerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                             bool preserveIfPermanent) {
    using Mode = SpeakerInitializationMode;
    if (mode == Mode::reset) reset(preserveIfPermanent);
    int64_t highest = 0;
    for (const auto& s : speakers) {
        if (s.currentEmbedding.size() != embeddingSize) {
            logger_.warning("Skipping speaker " + s.id() +
                            " - invalid embedding size: " + std::to_string(s.currentEmbedding.size()));
            continue;
        }
        Speaker* existing = find(s.id());
        if (!existing) {
            speakers_.push_back(s);
        } else {
            switch (mode) {
                case Mode::skip:
                    logger_.warning("Speaker " + s.id() + " is already initialized. Skipping new speaker.");
                    continue;
                case Mode::merge:
                    if (existing->isPermanent && preserveIfPermanent) {
                        logger_.warning("Failed to merge Speaker " + s.id() + " into Speaker " + existing->id() +
                                        " because the existing speaker is permanent. Skipping");
                        continue;
                    }
                    logger_.warning("Speaker " + s.id() + " is already initialized. Merging with old speaker.");
                    existing->mergeWith(s, s.name);
                    break;
                case Mode::overwrite:
                case Mode::reset:
                    if (existing->isPermanent && preserveIfPermanent) {
                        logger_.warning("Failed to overwrite Speaker " + s.id() + " because it is permanent. Skipping");
                        continue;
                    }
                    logger_.warning("Speaker " + s.id() + " is already initialized. Overwriting old speaker.");
                    *existing = s;
                    break;
            }
        }
        if (auto number = decimalSpeakerId(s.id())) highest = std::max(highest, *number);
        logger_.info("Initialized known speaker: " + s.id() + " with " + std::to_string(s.rawEmbeddings.size()) +
                     " raw embeddings");
    }
    highestSpeakerId_ = highest;
    nextSpeakerId_ = highest == std::numeric_limits<int64_t>::max() ? highest : highest + 1;
    logger_.info("Initialized with " + std::to_string(speakers_.size()) + " known speakers, next ID will be: " +
                 std::to_string(nextSpeakerId_));
}

void SpeakerManager::reset(bool keepIfPermanent) {
    if (!keepIfPermanent) {
        speakers_.clear();
        nextSpeakerId_ = 1;
        highestSpeakerId_ = 0;
    } else {
        std::erase_if(speakers_, [](const Speaker& s) { return !s.isPermanent; });
        int64_t highest = 0;
        for (const auto& s : speakers_)
            if (auto number = decimalSpeakerId(s.id())) highest = std::max(highest, *number);
        highestSpeakerId_ = highest;
        nextSpeakerId_ = highest == std::numeric_limits<int64_t>::max() ? highest : highest + 1;
    }
    logger_.info("Speaker database reset");
}

void SpeakerManager::makeSpeakerPermanent(const std::string& id) {
    Speaker* speaker = find(id);
    if (!speaker) {
        logger_.warning("Failed to mark speaker " + id + " as permanent (speaker not found).");
        return;
    }
    logger_.info("Marking speaker " + id + " as permanent.");
    speaker->isPermanent = true;
}

void SpeakerManager::revokePermanence(const std::string& id) {
    Speaker* speaker = find(id);
    if (!speaker) {
        logger_.warning("Failed to revoke permanence from speaker " + id + " (speaker not found).");
        return;
    }
    logger_.info("Revoking permanence from speaker " + id + ".");
    speaker->isPermanent = false;
}

void SpeakerManager::resetPermanentFlags() {
    for (auto& s : speakers_) s.isPermanent = false;
}

void SpeakerManager::mergeSpeaker(const std::string& source, const std::string& into,
                                  const std::optional<std::string>& mergedName, bool stopIfPermanent) {
    if (source == into) return;
    const Speaker* from = find(source);
    Speaker* destination = find(into);
    if (!from || !destination) return;
    if (stopIfPermanent && from->isPermanent) return;
    destination->mergeWith(*from, mergedName);
    erase(source);
}

std::vector<SpeakerManager::MergePair> SpeakerManager::findMergeablePairs(std::optional<float> threshold,
                                                                          bool excludeIfBothPermanent) const {
    const float limit = threshold.value_or(speakerThreshold);
    std::vector<MergePair> pairs;
    for (std::size_t i = 0; i < speakers_.size(); ++i) {
        for (std::size_t j = i + 1; j < speakers_.size(); ++j) {
            const Speaker& a = speakers_[i];
            const Speaker& b = speakers_[j];
            if (excludeIfBothPermanent && a.isPermanent && b.isPermanent) {
                logger_.info("findMergeablePairs: Skipping " + a.id() + " and " + b.id() + " as both are permanent");
                continue;
            }
            if (SpeakerUtilities::cosineDistance(a.currentEmbedding, b.currentEmbedding) < limit)
                pairs.push_back(b.isPermanent ? MergePair{a.id(), b.id()} : MergePair{b.id(), a.id()});
        }
    }
    return pairs;
}

void SpeakerManager::removeSpeaker(const std::string& id, bool keepIfPermanent) {
    const Speaker* speaker = find(id);
    if (keepIfPermanent && speaker && speaker->isPermanent) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker is permanent)");
        return;
    }
    if (!speaker) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker not found)");
        return;
    }
    erase(id);
    logger_.info("Removing speaker: " + id);
}

void SpeakerManager::removeSpeakersInactive(Date since, bool keepIfPermanent) {
    const auto snapshot = speakers_;
    for (const auto& s : snapshot) {
        if (s.updatedAt < since && !(keepIfPermanent && s.isPermanent)) {
            erase(s.id());
            logger_.info("Removing speaker " + s.id() + " due to inactivity");
        }
    }
}

void SpeakerManager::removeSpeakersInactive(double forSeconds, bool keepIfPermanent) {
    const auto offset = std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(forSeconds));
    removeSpeakersInactive(std::chrono::system_clock::now() - offset, keepIfPermanent);
}

void SpeakerManager::removeSpeakers(const std::function<bool(const Speaker&)>& where, bool keepIfPermanent) {
    const auto snapshot = speakers_;
    for (const auto& s : snapshot) {
        if (where(s) && !(keepIfPermanent && s.isPermanent)) {
            erase(s.id());
            logger_.info("Removing speaker " + s.id() + " based on predicate");
        }
    }
}

void SpeakerManager::upsertSpeaker(const Speaker& s) {
    upsertSpeaker(s.id(), s.name, s.currentEmbedding, s.duration, s.rawEmbeddings, s.updateCount, s.createdAt,
                  s.updatedAt, s.isPermanent);
}

void SpeakerManager::upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                                   const std::vector<float>& currentEmbedding, float duration,
                                   const std::vector<RawEmbedding>& rawEmbeddings, int64_t updateCount,
                                   std::optional<Date> createdAt, std::optional<Date> updatedAt, bool isPermanent) {
    const Date now = std::chrono::system_clock::now();
    if (Speaker* existing = find(id)) {
        existing->currentEmbedding = currentEmbedding;
        existing->duration = duration;
        existing->rawEmbeddings = rawEmbeddings;
        existing->updateCount = updateCount;
        existing->updatedAt = updatedAt.value_or(now);
        if (name) existing->name = *name;
        if (isPermanent) existing->isPermanent = true;
        logger_.info("Updated existing speaker: " + id);
        return;
    }
    Speaker speaker(id, name.value_or(id), currentEmbedding, duration, createdAt.value_or(now), updatedAt.value_or(now),
                    isPermanent);
    speaker.rawEmbeddings = rawEmbeddings;
    speaker.updateCount = updateCount;
    speakers_.push_back(std::move(speaker));
    if (auto number = decimalSpeakerId(id)) {
        highestSpeakerId_ = std::max(highestSpeakerId_, *number);
        if (*number < std::numeric_limits<int64_t>::max()) nextSpeakerId_ = std::max(nextSpeakerId_, *number + 1);
    }
    logger_.info("Inserted new speaker: " + id);
}

bool SpeakerManager::reassignSegment(const Uuid& segmentId, const std::string& from, const std::string& to) {
    Speaker* source = find(from);
    Speaker* target = find(to);
    if (!source || !target) {
        logger_.warning("One or both speakers not found: from=" + from + ", to=" + to);
        return false;
    }
    auto it = std::find_if(source->rawEmbeddings.begin(), source->rawEmbeddings.end(),
                           [&](const RawEmbedding& r) { return r.segmentId == segmentId; });
    if (it == source->rawEmbeddings.end()) {
        logger_.warning("Segment " + segmentId.text() + " not found in speaker " + from);
        return false;
    }
    // Moving within one speaker would only reorder its list; done as a move,
    // the entry never appears twice.
    RawEmbedding moved = *it;
    source->rawEmbeddings.erase(it);
    target->rawEmbeddings.push_back(std::move(moved));
    logger_.info("Reassigned segment " + segmentId.text() + " from " + from + " to " + to);
    return true;
}

SpeakerManager::GlobalStats SpeakerManager::getGlobalSpeakerStats() const {
    if (speakers_.empty()) return {0, 0, 0, 0};
    float totalDuration = 0;
    int64_t updates = 0, withHistory = 0;
    for (const auto& s : speakers_) {
        totalDuration += s.duration;
        updates += s.updateCount;
        if (!s.rawEmbeddings.empty()) ++withHistory;
    }
    const auto count = static_cast<int64_t>(speakers_.size());
    const float average = static_cast<float>(updates) / static_cast<float>(count) / 10.0f;
    char text[160];
    std::snprintf(text, sizeof text, "Global stats - Speakers: %lld, Duration: %.1fs, Avg confidence: %.2f, With history: %lld",
                  static_cast<long long>(count), totalDuration, average, static_cast<long long>(withHistory));
    logger_.info(text);
    return {count, totalDuration, std::min(average, 1.0f), withHistory};
}

} // namespace brannowick

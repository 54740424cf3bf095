#pragma once
// The voices the diarizers keep track of. A Speaker holds a current (unit
// length) embedding, the recent per-segment embeddings it is averaged from,
// its total speech and a permanent mark. SendableSpeaker is a frozen copy with
// a numeric id. Embeddings stored by these operations are L2-normalised.
//
//   Speaker alice(std::nullopt, "Alice", embedding, 3.0f);
//   alice.updateMainEmbedding(1.5f, segmentEmbedding, Uuid::random(), 0.9f);
//
// Thread-safety: value types; a Speaker is mutated through one owner's copy.

#include "speech/diarization/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brannowick {

using Date = std::chrono::system_clock::time_point;

struct RawEmbedding {
    RawEmbedding(Uuid segmentId, const std::vector<float>& embedding, Date timestamp);  // stores it normalised
    RawEmbedding() = default;  // for decoding

    Uuid segmentId;
    std::vector<float> embedding;
    Date timestamp{};
};

enum class SpeakerInitializationMode { reset, merge, overwrite, skip };

struct SendableSpeaker;

class Speaker {
public:
    static constexpr std::size_t maxRawEmbeddings = 50;

    // A missing id becomes a random UUID text, a missing name the id, missing
    // dates now. The embedding is stored normalised.
    Speaker(std::optional<std::string> id = std::nullopt, std::optional<std::string> name = std::nullopt,
            const std::vector<float>& currentEmbedding = {}, float duration = 0,
            std::optional<Date> createdAt = std::nullopt, std::optional<Date> updatedAt = std::nullopt,
            bool isPermanent = false);

    const std::string& id() const { return id_; }

    std::string name;
    std::vector<float> currentEmbedding;
    float duration = 0;  // seconds
    Date createdAt{};
    Date updatedAt{};
    int64_t updateCount = 1;
    std::vector<RawEmbedding> rawEmbeddings;  // oldest first
    bool isPermanent = false;

    // Whether an embedding's sum of squares is strictly above 0.01.
    static bool isUsable(const std::vector<float>& embedding);

    void addRawEmbedding(const RawEmbedding& raw);
    std::optional<RawEmbedding> removeRawEmbedding(const Uuid& segmentId);
    void updateMainEmbedding(float duration, const std::vector<float>& embedding, const Uuid& segmentId, float alpha);
    void recalculateMainEmbedding();
    void mergeWith(const Speaker& other, const std::optional<std::string>& keepName = std::nullopt);
    SendableSpeaker toSendable() const;

    // Identity is the id alone.
    bool operator==(const Speaker& other) const { return id_ == other.id_; }

private:
    friend void from_json(const nlohmann::json& j, Speaker& s);
    std::string id_;
};

struct SendableSpeaker {
    SendableSpeaker(int64_t id, std::string name, float duration, std::vector<float> mainEmbedding, Date createdAt,
                    Date updatedAt)
        : id(id), name(std::move(name)), duration(duration), mainEmbedding(std::move(mainEmbedding)),
          createdAt(createdAt), updatedAt(updatedAt) {}
    explicit SendableSpeaker(const Speaker& from);

    int64_t id;
    std::string name;
    float duration;
    std::vector<float> mainEmbedding;
    Date createdAt;
    Date updatedAt;

    // The name, or "Speaker #<id>" when it is empty.
    std::string label() const;
    bool operator==(const SendableSpeaker& o) const { return id == o.id && name == o.name; }
};

// A speaker id read as a signed 64-bit decimal: optional sign, digits only,
// in range. None for anything else.
std::optional<int64_t> decimalSpeakerId(const std::string& text);

// Encoded as keyed records ("id", "name", "currentEmbedding", "duration",
// "createdAt", "updatedAt", "updateCount", "rawEmbeddings", "isPermanent";
// raw: "segmentId", "embedding", "timestamp"). Dates are seconds since
// 1970-01-01 UTC. Decoding takes values as stored; a missing key throws.
void to_json(nlohmann::json& j, const RawEmbedding& r);
void from_json(const nlohmann::json& j, RawEmbedding& r);
void to_json(nlohmann::json& j, const Speaker& s);
void from_json(const nlohmann::json& j, Speaker& s);

} // namespace brannowick

template <>
struct std::hash<brannowick::Speaker> {
    std::size_t operator()(const brannowick::Speaker& s) const noexcept { return std::hash<std::string>{}(s.id()); }
};
template <>
struct std::hash<brannowick::SendableSpeaker> {
    std::size_t operator()(const brannowick::SendableSpeaker& s) const noexcept { return std::hash<int64_t>{}(s.id); }
};

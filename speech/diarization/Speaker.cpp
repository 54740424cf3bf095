#include "speech/diarization/Speaker.h"

#include "speech/diarization/SpeakerUtilities.h"
#include "speech/diarization/offline/EmbeddingMath.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace brannowick {

RawEmbedding::RawEmbedding(Uuid segmentId, const std::vector<float>& embedding, Date timestamp)
    : segmentId(segmentId), embedding(l2Normalize(embedding)), timestamp(timestamp) {}

Speaker::Speaker(std::optional<std::string> id, std::optional<std::string> name,
                 const std::vector<float>& currentEmbedding, float duration, std::optional<Date> createdAt,
                 std::optional<Date> updatedAt, bool isPermanent)
    : duration(duration), isPermanent(isPermanent) {
    const Date now = std::chrono::system_clock::now();
    id_ = id ? *id : Uuid::random().text();
    this->name = name ? *name : id_;
    this->currentEmbedding = l2Normalize(currentEmbedding);
    this->createdAt = createdAt.value_or(now);
    this->updatedAt = updatedAt.value_or(now);
}

bool Speaker::isUsable(const std::vector<float>& embedding) { return sumOfSquares(embedding) > 0.01f; }

void Speaker::addRawEmbedding(const RawEmbedding& raw) {
    if (!isUsable(raw.embedding)) return;
    if (rawEmbeddings.size() >= maxRawEmbeddings) rawEmbeddings.erase(rawEmbeddings.begin());
    rawEmbeddings.push_back(raw);
    recalculateMainEmbedding();
}

void Speaker::recalculateMainEmbedding() {
    std::vector<std::vector<float>> vectors;
    vectors.reserve(rawEmbeddings.size());
    for (const auto& raw : rawEmbeddings) vectors.push_back(raw.embedding);
    auto mean = SpeakerUtilities::averageEmbeddings(vectors);
    if (!mean) return;
    currentEmbedding = std::move(*mean);
    updatedAt = std::chrono::system_clock::now();
}

void Speaker::updateMainEmbedding(float segmentDuration, const std::vector<float>& embedding, const Uuid& segmentId,
                                  float alpha) {
    if (!isUsable(embedding)) return;
    const std::vector<float> v = l2Normalize(embedding);
    addRawEmbedding(RawEmbedding(segmentId, v, std::chrono::system_clock::now()));
    if (currentEmbedding.size() == v.size()) {
        std::vector<float> blended(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) blended[i] = alpha * currentEmbedding[i] + (1 - alpha) * v[i];
        currentEmbedding = l2Normalize(blended);
    }
    duration += segmentDuration;
    updatedAt = std::chrono::system_clock::now();
    updateCount += 1;
}

void Speaker::mergeWith(const Speaker& other, const std::optional<std::string>& keepName) {
    rawEmbeddings = SpeakerUtilities::mergeSpeakers(rawEmbeddings, 0, other.rawEmbeddings, 0, maxRawEmbeddings).mergedRaw;
    duration += other.duration;
    if (keepName) name = *keepName;
    recalculateMainEmbedding();
    updatedAt = std::chrono::system_clock::now();
    updateCount += other.updateCount;
}

std::optional<RawEmbedding> Speaker::removeRawEmbedding(const Uuid& segmentId) {
    auto it = std::find_if(rawEmbeddings.begin(), rawEmbeddings.end(),
                           [&](const RawEmbedding& r) { return r.segmentId == segmentId; });
    if (it == rawEmbeddings.end()) return std::nullopt;
    RawEmbedding removed = *it;
    rawEmbeddings.erase(it);
    recalculateMainEmbedding();
    return removed;
}

SendableSpeaker Speaker::toSendable() const { return SendableSpeaker(*this); }

std::optional<int64_t> decimalSpeakerId(const std::string& text) {
    std::size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size()) return std::nullopt;
    for (std::size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Read the magnitude as unsigned so INT64_MIN fits.
    uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + text.size(), magnitude);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    if (magnitude > limit) return std::nullopt;
    if (negative) return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude);
}

SendableSpeaker::SendableSpeaker(const Speaker& from)
    : name(from.name), duration(from.duration), mainEmbedding(from.currentEmbedding), createdAt(from.createdAt),
      updatedAt(from.updatedAt) {
    if (auto number = decimalSpeakerId(from.id()))
        id = *number;
    else  // masked rather than negated: the magnitude of INT64_MIN does not fit
        id = static_cast<int64_t>(std::hash<std::string>{}(from.id()) & uint64_t(std::numeric_limits<int64_t>::max()));
}

std::string SendableSpeaker::label() const { return name.empty() ? "Speaker #" + std::to_string(id) : name; }

namespace {
double dateSeconds(Date d) { return std::chrono::duration<double>(d.time_since_epoch()).count(); }
Date dateFromSeconds(double s) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(s)));
}
} // namespace

void to_json(nlohmann::json& j, const RawEmbedding& r) {
    j = nlohmann::json::object();
    j["segmentId"] = r.segmentId.text();
    j["embedding"] = r.embedding;
    j["timestamp"] = dateSeconds(r.timestamp);
}

void from_json(const nlohmann::json& j, RawEmbedding& r) {
    const auto id = Uuid::parse(j.at("segmentId").get<std::string>());
    if (!id) throw std::invalid_argument("segmentId is not a UUID");
    r.segmentId = *id;
    j.at("embedding").get_to(r.embedding);
    r.timestamp = dateFromSeconds(j.at("timestamp").get<double>());
}

void to_json(nlohmann::json& j, const Speaker& s) {
    j = nlohmann::json::object();
    j["id"] = s.id();
    j["name"] = s.name;
    j["currentEmbedding"] = s.currentEmbedding;
    j["duration"] = s.duration;
    j["createdAt"] = dateSeconds(s.createdAt);
    j["updatedAt"] = dateSeconds(s.updatedAt);
    j["updateCount"] = s.updateCount;
    j["rawEmbeddings"] = s.rawEmbeddings;
    j["isPermanent"] = s.isPermanent;
}

void from_json(const nlohmann::json& j, Speaker& s) {
    Speaker decoded;
    decoded.id_ = j.at("id").get<std::string>();
    j.at("name").get_to(decoded.name);
    j.at("currentEmbedding").get_to(decoded.currentEmbedding);
    j.at("duration").get_to(decoded.duration);
    decoded.createdAt = dateFromSeconds(j.at("createdAt").get<double>());
    decoded.updatedAt = dateFromSeconds(j.at("updatedAt").get<double>());
    j.at("updateCount").get_to(decoded.updateCount);
    j.at("rawEmbeddings").get_to(decoded.rawEmbeddings);
    j.at("isPermanent").get_to(decoded.isPermanent);
    s = std::move(decoded);
}

} // namespace brannowick

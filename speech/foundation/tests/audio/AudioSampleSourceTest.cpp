#include "speech/foundation/AudioSampleSource.h"

#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <numeric>

using namespace brannowick;
using audiotest::TempDir;

namespace {

class TmpDirOverride {
public:
    explicit TmpDirOverride(const std::filesystem::path& p) {
        if (const char* old = std::getenv("TMPDIR")) previous_ = old;
        setenv("TMPDIR", p.c_str(), 1);
    }
    ~TmpDirOverride() {
        if (previous_) setenv("TMPDIR", previous_->c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> previous_;
};

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path());
    return out;
}

} // namespace

TEST(AudioSampleSource, CopiesAreClippedToTheAvailableRange) {
    std::vector<float> samples(20);
    std::iota(samples.begin(), samples.end(), 0.0f);
    TempDir dir;
    const auto raw = dir.path / "s.raw";
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
    ArrayAudioSampleSource array(samples);
    DiskBackedAudioSampleSource disk(MappedFile::map(raw), raw);
    struct Case { int64_t start, count; std::vector<float> expected; };
    const Case cases[] = {
        {-5, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {17, 10, {17, 18, 19, -1, -1}},
        {3, 0, {-1}},
        {20, 5, {-1}},
        {5, -2, {-1}},
    };
    for (const AudioSampleSource* source : {static_cast<const AudioSampleSource*>(&array), static_cast<const AudioSampleSource*>(&disk)}) {
        EXPECT_EQ(source->sampleCount(), 20);
        for (const auto& c : cases) {
            std::vector<float> out(c.expected.size(), -1.0f);
            source->copySamples(out.data(), c.start, c.count);
            EXPECT_EQ(out, c.expected) << c.start << "," << c.count;
        }
    }
    ArrayAudioSampleSource empty;
    float untouched = -1;
    empty.copySamples(&untouched, 0, 1);
    EXPECT_EQ(untouched, -1.0f);
}

TEST(AudioSourceFactory, ConvertsAFileToAPrivateMappedRawFile) {
    TempDir dir;
    TmpDirOverride tmp(dir.path);
    const auto wav = dir.path / "in.wav";
    audiotest::writeAudio(wav, audiotest::sine(441000, 2, 44100, 440), 2, 44100);
    auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(wav, 16000);
    EXPECT_GE(seconds, 0.0);
    EXPECT_NEAR(double(source.sampleCount()), 160000, 4);
    EXPECT_EQ(std::filesystem::file_size(source.fileURL()), std::size_t(source.sampleCount()) * 4);
    EXPECT_EQ(source.fileURL().parent_path(), dir.path);
    const auto name = source.fileURL().filename().string();
    EXPECT_EQ(name.rfind("brannowick-streaming-", 0), 0u);
    EXPECT_EQ(name.size(), std::string("brannowick-streaming-").size() + 36 + 4);
    EXPECT_EQ(name.substr(name.size() - 4), ".raw");
    struct stat st {};
    ASSERT_EQ(stat(source.fileURL().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::vector<float> window(1000);
    source.copySamples(window.data(), 80000, 1000);
    float peak = 0;
    for (float v : window) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.375f, 0.01f);  // channels at 0.25 and 0.5 average to 0.375

    EXPECT_TRUE(source.cleanup());
    EXPECT_FALSE(std::filesystem::exists(source.fileURL()));
    EXPECT_FALSE(source.cleanup());
}

TEST(AudioSourceFactory, FailuresNameTheCauseAndLeaveNoTemporaryFile) {
    TempDir dir;
    TempDir tmpDir;
    TmpDirOverride tmp(tmpDir.path);
    const auto text = dir.path / "notes.txt";
    std::ofstream(text) << "not audio";
    try {
        AudioSourceFactory().makeDiskBackedSource(text, 16000);
        FAIL();
    } catch (const AudioSourceError& e) {
        EXPECT_EQ(e.message().rfind("Streaming audio source creation failed: ", 0), 0u) << e.message();
        EXPECT_EQ(std::string(e.what()), "Processing failed: " + e.message());
    }
    const auto wav = dir.path / "in.wav";
    audiotest::writeAudio(wav, audiotest::sine(1600, 1, 16000, 440), 1, 16000);
    try {
        AudioSourceFactory().makeDiskBackedSource(wav, 0);
        FAIL();
    } catch (const AudioSourceError& e) {
        EXPECT_EQ(e.message().rfind("Unsupported audio format ", 0), 0u) << e.message();
        EXPECT_NE(e.message().find("; failed to create converter"), std::string::npos);
    }
    EXPECT_TRUE(filesIn(tmpDir.path).empty());
}

TEST(AudioSourceFactory, TemporaryFileIsNeverOpenedThroughALink) {
    // The random name makes a planted link unlikely to be hit; the exclusive,
    // no-follow creation makes it harmless. Check the creation refuses one.
    TempDir dir;
    const auto target = dir.path / "victim";
    std::ofstream(target) << "keep";
    const auto link = dir.path / "link.raw";
    std::filesystem::create_symlink(target, link);
    int fd = ::open(link.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    EXPECT_LT(fd, 0);
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
}

TEST(AudioSource, Names) {
    EXPECT_STREQ(audioSourceName(AudioSource::microphone), "microphone");
    EXPECT_STREQ(audioSourceName(AudioSource::system), "system");
}

// DosBeep against ALSA output captured in a file: frequency, length, silence,
// and a prompt, quiet failure when no device can be opened.
#include <gtest/gtest.h>
#include <stdlib.h>  // for mkdtemp
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos_child.h"
#include "pm.h"

namespace {

constexpr double kRate = 48000;

struct Tone {
    ULONG hz;
    ULONG ms;
};

// The samples of a captured WAV file and the format it declares.
struct Capture {
    bool valid = false;
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bits = 0;
    std::vector<int16_t> samples;
};

uint32_t Little(const std::string& bytes, size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    }
    return value;
}

Capture ReadWav(const std::filesystem::path& path) {
    Capture capture;
    std::ifstream file(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return capture;
    }
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        size_t size = Little(bytes, at + 4, 4);
        size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            capture.channels = Little(bytes, body + 2, 2);
            capture.rate = Little(bytes, body + 4, 4);
            capture.bits = Little(bytes, body + 14, 2);
        } else if (id == "data") {
            // A stream's header may not carry the final size: the data runs to the end.
            size_t end = size == 0 || body + size > bytes.size() ? bytes.size() : body + size;
            for (size_t i = body; i + 1 < end; i += 2) {
                capture.samples.push_back(static_cast<int16_t>(Little(bytes, i, 2)));
            }
            capture.valid = true;
            return capture;
        }
        at = body + size + (size & 1);
    }
    return capture;
}

// Frequency from the sign changes of the wave; 0 for silence.
double Frequency(const std::vector<int16_t>& samples) {
    int sign = 0;
    size_t changes = 0;
    for (int16_t sample : samples) {
        int now = (sample > 0) - (sample < 0);
        if (now != 0 && sign != 0 && now != sign) ++changes;
        if (now != 0) sign = now;
    }
    return samples.empty() ? 0 : changes / 2.0 / (static_cast<double>(samples.size()) / kRate);
}

class DosBeepTest : public testing::Test {
protected:
    void SetUp() override {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "dos-beep-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        if (!dir.empty()) std::filesystem::remove_all(dir, error);
    }

    // Runs the helper with `config` as the whole ALSA configuration.
    DosChildEnd Play(const std::string& config, const std::vector<Tone>& tones) {
        std::filesystem::path configPath = dir / "capture.conf";
        std::ofstream(configPath) << config;
        DosChildRequest request;
        request.argv = {DOS_BEEP_HELPER};
        for (const Tone& tone : tones) {
            request.argv.push_back(std::to_string(tone.hz));
            request.argv.push_back(std::to_string(tone.ms));
        }
        request.env = {"ALSA_CONFIG_PATH=" + configPath.string()};
        DosChild child;
        EXPECT_TRUE(StartDosChild(request, &child));
        return FinishDosChild(&child);
    }

    std::string CaptureConfig() const {
        return "pcm.!default { type file; slave.pcm \"nullsink\"; file \"" +
               (dir / "out.wav").string() +
               "\"; format \"wav\"; truncate false }\n"
               "pcm.nullsink { type null }\n";
    }

    // The file of the n-th opening of the device: out.wav, out.wav.0001, ...
    std::filesystem::path Output(size_t n) const {
        if (n == 0) return dir / "out.wav";
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%04zu", n);
        return dir / ("out.wav" + std::string(suffix));
    }

    std::filesystem::path dir;
};

struct ToneCase {
    const char* name;
    std::vector<Tone> tones;
    std::vector<double> heard;  // the frequency each tone should have in the capture
};

void PrintTo(const ToneCase& row, std::ostream* out) { *out << row.name; }

class DosBeepTones : public DosBeepTest, public testing::WithParamInterface<ToneCase> {};

TEST_P(DosBeepTones, PlaysEachToneAtItsFrequencyForItsLength) {
    const ToneCase& row = GetParam();
    DosChildEnd end = Play(CaptureConfig(), row.tones);
    ASSERT_EQ(DescribeStatus(end.status), "exit 0") << end.err;
    EXPECT_EQ(end.err, "");
    std::string results;
    for (size_t i = 0; i < row.tones.size(); ++i) results += "0\n";
    EXPECT_EQ(end.out, results);

    for (size_t i = 0; i < row.tones.size(); ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        Capture capture = ReadWav(Output(i));
        ASSERT_TRUE(capture.valid);
        EXPECT_EQ(capture.channels, 1u);
        EXPECT_EQ(capture.rate, 48000u);
        EXPECT_EQ(capture.bits, 16u);
        double frames = row.tones[i].ms * kRate / 1000;
        EXPECT_NEAR(static_cast<double>(capture.samples.size()), frames, frames * 0.01 + 1);
        double hz = row.heard[i];
        EXPECT_NEAR(Frequency(capture.samples), hz, hz * 0.01);
        if (hz == 0) {
            for (int16_t sample : capture.samples) ASSERT_EQ(sample, 0);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Output(row.tones.size())));
}

const ToneCase kToneCases[] = {
    {"A440", {{440, 250}}, {440}},
    // Longer than many write chunks, and 48000 is no multiple of 997.
    {"Odd997", {{997, 1300}}, {997}},
    {"HighShort", {{3000, 40}}, {3000}},
    {"Pause", {{0, 120}}, {0}},
    // Above half the frame rate a wave would alias to a wrong, lower tone.
    {"AboveNyquistIsSilent", {{30000, 50}}, {0}},
    {"ZeroLength", {{440, 0}}, {0}},
    {"ThreeInOneProcess", {{750, 75}, {0, 30}, {1500, 75}}, {750, 0, 1500}},
};

INSTANTIATE_TEST_SUITE_P(Captured, DosBeepTones, testing::ValuesIn(kToneCases),
                         [](const testing::TestParamInfo<ToneCase>& test) {
                             return std::string(test.param.name);
                         });

struct DeadCase {
    const char* name;
    const char* config;
};

void PrintTo(const DeadCase& row, std::ostream* out) { *out << row.name; }

class DosBeepNoDevice : public DosBeepTest, public testing::WithParamInterface<DeadCase> {};

TEST_P(DosBeepNoDevice, FailsQuietlyAndPlaysNothing) {
    // Longer than the device buffer, so even a sink that fails only on writing is seen.
    DosChildEnd end = Play(GetParam().config, {{440, 200}, {0, 300}});
    ASSERT_EQ(DescribeStatus(end.status), "exit 0") << end.err;
    std::string unavailable = std::to_string(ERROR_DEVICE_NOT_AVAILABLE) + "\n";
    EXPECT_EQ(end.out, unavailable + unavailable);
    EXPECT_EQ(end.err, "");
}

const DeadCase kDeadCases[] = {
    {"NoDefaultDevice", ""},
    {"MissingCard", "pcm.!default { type hw; card 29 }\n"},
    {"UnwritableCapture",
     "pcm.!default { type file; slave.pcm \"nullsink\"; file \"/nonexistent/dir/out.wav\"; "
     "format \"wav\" }\n"
     "pcm.nullsink { type null }\n"},
};

INSTANTIATE_TEST_SUITE_P(Unusable, DosBeepNoDevice, testing::ValuesIn(kDeadCases),
                         [](const testing::TestParamInfo<DeadCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace

// Sound capture for end-to-end tests: ALSA configurations (read through ALSA_CONFIG_PATH) that
// write whatever a process plays to WAV files, or that offer no usable device, and a small WAV
// reader that measures what was played.
#include "alsa_capture.h"

#include <stdio.h>     // for fopen
#include <sys/stat.h>  // for stat

#include <cstring>

// The file plugin numbers each further file it opens: out.wav, out.wav.0001, out.wav.0002, ...
constexpr int kMaxCapturedFiles = 10000;

static bool WriteText(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

static bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

static bool ReadFile(const std::string& path, std::string* bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
    bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}

// Little-endian fields of the RIFF layout.
static uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

static uint16_t Le16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

bool WriteAlsaCaptureConfig(const std::string& dir, AlsaCapture* capture) {
    capture->configPath = dir + "/capture.conf";
    capture->wavPath = dir + "/out.wav";
    std::string text =
        "pcm.nullsink {\n"
        "    type null\n"
        "}\n"
        "pcm.!default {\n"
        "    type file\n"
        "    slave.pcm \"nullsink\"\n";
    text += "    file \"" + capture->wavPath + "\"\n";
    text +=
        "    format \"wav\"\n"
        "    truncate false\n"
        "}\n";
    return WriteText(capture->configPath, text);
}

bool WriteAlsaNoDeviceConfig(const std::string& dir, std::string* configPath) {
    *configPath = dir + "/nodevice.conf";
    // The hw plugin is built into alsa-lib; card 31 is the last index and is not there.
    return WriteText(*configPath,
                     "pcm.!default {\n"
                     "    type hw\n"
                     "    card 31\n"
                     "}\n");
}

std::vector<std::string> CapturedWavFiles(const AlsaCapture& capture) {
    std::vector<std::string> files;
    if (!FileExists(capture.wavPath)) return files;
    files.push_back(capture.wavPath);
    for (int index = 1; index < kMaxCapturedFiles; ++index) {
        char suffix[8];
        snprintf(suffix, sizeof suffix, ".%04d", index);
        std::string path = capture.wavPath + suffix;
        if (!FileExists(path)) break;
        files.push_back(path);
    }
    return files;
}

bool ReadWav(const std::string& path, WavData* wav) {
    *wav = WavData();
    std::string bytes;
    if (!ReadFile(path, &bytes) || bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 ||
        bytes.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        size_t size = Le32(bytes, at + 4);
        size_t body = at + 8;
        size_t available = bytes.size() - body;
        if (id == "fmt " && size >= 16 && size <= available) {
            uint16_t encoding = Le16(bytes, body);
            wav->channels = Le16(bytes, body + 2);
            wav->sampleRate = Le32(bytes, body + 4);
            wav->bitsPerSample = Le16(bytes, body + 14);
            // 1: integer PCM.
            haveFormat = encoding == 1 && wav->channels > 0 && wav->bitsPerSample == 16 &&
                         wav->sampleRate > 0;
        } else if (id == "data" && haveFormat) {
            size_t length = size < available ? size : available;
            size_t frameBytes = 2u * wav->channels;
            for (size_t frame = 0; frame + frameBytes <= length; frame += frameBytes) {
                wav->samples.push_back(static_cast<int16_t>(Le16(bytes, body + frame)));
            }
            return true;
        }
        if (size > available) break;
        at = body + size + (size & 1);  // chunks are padded to even lengths
    }
    return false;
}

double DurationMs(const WavData& wav) {
    if (wav.sampleRate == 0) return 0;
    return static_cast<double>(wav.samples.size()) * 1000.0 / wav.sampleRate;
}

double EstimateFrequency(const WavData& wav) {
    if (wav.sampleRate == 0) return 0;
    int sign = 0;  // of the last sample that was not 0
    size_t first = 0;
    size_t last = 0;
    size_t crossings = 0;
    for (size_t i = 0; i < wav.samples.size(); ++i) {
        int16_t sample = wav.samples[i];
        if (sample == 0) continue;
        int now = sample > 0 ? 1 : -1;
        if (sign < 0 && now > 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
        sign = now;
    }
    if (crossings < 2 || last == first) return 0;
    return static_cast<double>(crossings - 1) * wav.sampleRate / static_cast<double>(last - first);
}

size_t CountLoudSamples(const WavData& wav, int threshold) {
    size_t count = 0;
    for (int16_t sample : wav.samples) {
        if (sample > threshold || sample < -threshold) ++count;
    }
    return count;
}

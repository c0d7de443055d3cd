// Sound capture for end-to-end tests: ALSA configurations (read through ALSA_CONFIG_PATH) that
// write whatever a process plays to WAV files, or that offer no usable device, and a small WAV
// reader that measures what was played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AlsaCapture {
    std::string configPath;  // for ALSA_CONFIG_PATH
    std::string wavPath;     // the first open writes here, later ones to wavPath.0001, ...
};

// Writes a configuration whose default PCM writes to a WAV file in `dir` through a sink that
// plays nothing (and so takes the samples faster than real time).
bool WriteAlsaCaptureConfig(const std::string& dir, AlsaCapture* capture);

// Writes a configuration in which the default PCM names a sound card that does not exist, as on
// a machine without sound: every open of "default" fails.
bool WriteAlsaNoDeviceConfig(const std::string& dir, std::string* configPath);

// The WAV files written so far, in the order they were opened.
std::vector<std::string> CapturedWavFiles(const AlsaCapture& capture);

struct WavData {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    std::vector<int16_t> samples;  // the first channel, 16-bit PCM only
};

// Reads a 16-bit PCM WAV file. A data length in the header that runs past the end of the file
// (a writer that did not finish) is cut to what the file holds.
bool ReadWav(const std::string& path, WavData* wav);

double DurationMs(const WavData& wav);

// The frequency in Hz from the rising zero crossings (silence skipped), measured between the
// first and the last one; 0 with fewer than two.
double EstimateFrequency(const WavData& wav);

// Samples whose magnitude is above `threshold`: how much of the file is tone, not silence.
size_t CountLoudSamples(const WavData& wav, int threshold = 256);

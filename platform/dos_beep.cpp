// Tones: a square wave (or silence) played through ALSA's "default" device.
#include <alsa/asoundlib.h>  // for snd_pcm_*, snd_lib_error_set_handler

#include <algorithm>
#include <cstdint>

#include "pm.h"

static constexpr unsigned kRate = 48000;           // frames per second
static constexpr unsigned kLatencyUs = 100000;     // device buffer: a tenth of a second
static constexpr int16_t kAmplitude = 8000;        // about a quarter of full scale
static constexpr snd_pcm_uframes_t kChunk = 1024;  // frames written per call

// Keeps libasound from printing its own diagnostics on standard error.
static void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

static snd_pcm_t* OpenDefaultPcm() {
    snd_lib_error_set_handler(IgnoreAlsaError);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a busy or absent device fails at once instead of waiting.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return nullptr;
    }
    if (snd_pcm_nonblock(pcm, 0) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           kLatencyUs) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// Fills the chunk with the next frames of a square wave of hz; phase counts
// where in the period the wave is, in units of 1/kRate of a period.
static void FillSquareWave(int16_t* frames, size_t count, unsigned hz, uint64_t& phase) {
    for (size_t i = 0; i < count; ++i) {
        frames[i] = phase * 2 < kRate ? kAmplitude : static_cast<int16_t>(-kAmplitude);
        phase = (phase + hz) % kRate;
    }
}

// Writes all frames, recovering from underruns and interrupted calls.
static bool WriteFrames(snd_pcm_t* pcm, const int16_t* frames, snd_pcm_uframes_t count) {
    while (count > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames, count);
        if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) return false;
            continue;
        }
        auto done = static_cast<snd_pcm_uframes_t>(written);
        frames += done;
        count -= done;
    }
    return true;
}

extern "C" APIRET DosBeep(ULONG hz, ULONG milliseconds) {
    snd_pcm_t* pcm = OpenDefaultPcm();
    if (pcm == nullptr) return ERROR_DEVICE_NOT_AVAILABLE;
    // A wave above half the frame rate cannot be represented: play it as silence.
    unsigned wave = hz <= kRate / 2 ? static_cast<unsigned>(hz) : 0;
    uint64_t remaining = uint64_t{milliseconds} * kRate / 1000;
    int16_t chunk[kChunk] = {};
    uint64_t phase = 0;
    bool ok = true;
    while (ok && remaining > 0) {
        auto count = static_cast<snd_pcm_uframes_t>(std::min<uint64_t>(remaining, kChunk));
        if (wave != 0) FillSquareWave(chunk, count, wave, phase);
        ok = WriteFrames(pcm, chunk, count);
        remaining -= count;
    }
    // Draining writes what the device still holds; a file-backed device can fail only here.
    if (ok && snd_pcm_drain(pcm) < 0) ok = false;
    snd_pcm_close(pcm);
    return ok ? NO_ERROR : ERROR_DEVICE_NOT_AVAILABLE;
}

// Tones: a square wave (or silence) played through ALSA's "default" device.
// libasound is loaded the first time a tone is asked for: a process that never
// beeps neither maps it nor spends start-up time on it.
#include <alsa/asoundlib.h>  // for the snd_pcm_* types and signatures
#include <dlfcn.h>           // for dlopen, dlsym

#include <algorithm>
#include <cstdint>

#include "pm.h"

static constexpr const char* kAlsaLibrary = "libasound.so.2";

static constexpr unsigned kRate = 48000;           // frames per second
static constexpr unsigned kLatencyUs = 100000;     // device buffer: a tenth of a second
static constexpr int16_t kAmplitude = 8000;        // about a quarter of full scale
static constexpr snd_pcm_uframes_t kChunk = 1024;  // frames written per call

// Keeps libasound from printing its own diagnostics on standard error.
static void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The libasound calls used here, found in the library once it is loaded.
struct AlsaCalls {
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_nonblock) nonblock = nullptr;
    decltype(&snd_pcm_set_params) setParams = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_pcm_drain) drain = nullptr;
    decltype(&snd_pcm_close) close = nullptr;
};

template <typename Call>
static bool FindCall(void* library, const char* name, Call* call) {
    *call = reinterpret_cast<Call>(dlsym(library, name));
    return *call != nullptr;
}

// Loads libasound and finds its calls; nullptr when it is not to be had. The
// library stays loaded for the rest of the process once it is.
static const AlsaCalls* LoadAlsa() {
    void* library = dlopen(kAlsaLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static AlsaCalls calls;
    const bool found = FindCall(library, "snd_lib_error_set_handler", &calls.setErrorHandler) &&
                       FindCall(library, "snd_pcm_open", &calls.open) &&
                       FindCall(library, "snd_pcm_nonblock", &calls.nonblock) &&
                       FindCall(library, "snd_pcm_set_params", &calls.setParams) &&
                       FindCall(library, "snd_pcm_writei", &calls.writei) &&
                       FindCall(library, "snd_pcm_recover", &calls.recover) &&
                       FindCall(library, "snd_pcm_drain", &calls.drain) &&
                       FindCall(library, "snd_pcm_close", &calls.close);
    if (!found) {
        dlclose(library);
        return nullptr;
    }
    calls.setErrorHandler(IgnoreAlsaError);
    return &calls;
}

static snd_pcm_t* OpenDefaultPcm(const AlsaCalls& alsa) {
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a busy or absent device fails at once instead of waiting.
    if (alsa.open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return nullptr;
    }
    if (alsa.nonblock(pcm, 0) < 0 ||
        alsa.setParams(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                       kLatencyUs) < 0) {
        alsa.close(pcm);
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
static bool WriteFrames(const AlsaCalls& alsa, snd_pcm_t* pcm, const int16_t* frames,
                        snd_pcm_uframes_t count) {
    while (count > 0) {
        snd_pcm_sframes_t written = alsa.writei(pcm, frames, count);
        if (written < 0) {
            if (alsa.recover(pcm, static_cast<int>(written), 1) < 0) return false;
            continue;
        }
        auto done = static_cast<snd_pcm_uframes_t>(written);
        frames += done;
        count -= done;
    }
    return true;
}

extern "C" APIRET DosBeep(ULONG hz, ULONG milliseconds) {
    static const AlsaCalls* const loaded = LoadAlsa();
    if (loaded == nullptr) return ERROR_DEVICE_NOT_AVAILABLE;
    const AlsaCalls& alsa = *loaded;
    snd_pcm_t* pcm = OpenDefaultPcm(alsa);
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
        ok = WriteFrames(alsa, pcm, chunk, count);
        remaining -= count;
    }
    // Draining writes what the device still holds; a file-backed device can fail only here.
    if (ok && alsa.drain(pcm) < 0) ok = false;
    alsa.close(pcm);
    return ok ? NO_ERROR : ERROR_DEVICE_NOT_AVAILABLE;
}

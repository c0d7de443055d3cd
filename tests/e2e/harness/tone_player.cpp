// Plays one square-wave tone through ALSA's default PCM, so that tests can check the capture
// configurations: prints "played" or "open failed" and ends with status 0 or 1.
//
// Usage: e2e_tone_player HZ MS
#include <alsa/asoundlib.h>
#include <stdio.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

constexpr unsigned kRate = 48000;

static bool ParseUnsigned(std::string_view text, unsigned* value) {
    std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

static void Quiet(const char*, int, const char*, int, const char*, ...) {}

int main(int argc, char** argv) {
    unsigned hz = 0;
    unsigned ms = 0;
    if (argc != 3 || !ParseUnsigned(argv[1], &hz) || !ParseUnsigned(argv[2], &ms) || hz == 0 ||
        hz > kRate / 2 || ms > 60'000) {
        fprintf(stderr, "usage: e2e_tone_player HZ MS\n");
        return 2;
    }
    snd_lib_error_set_handler(Quiet);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) != 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           100'000) != 0) {
        if (pcm != nullptr) snd_pcm_close(pcm);
        printf("open failed\n");
        return 1;
    }
    std::vector<int16_t> samples(static_cast<size_t>(kRate) * ms / 1000);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The first half of each period high, the second low.
        samples[i] = (i * hz * 2 / kRate) % 2 == 0 ? 8000 : -8000;
    }
    snd_pcm_sframes_t written =
        snd_pcm_writei(pcm, samples.data(), static_cast<snd_pcm_uframes_t>(samples.size()));
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    bool ok = written == static_cast<snd_pcm_sframes_t>(samples.size());
    fputs(ok ? "played\n" : "write failed\n", stdout);
    return ok ? 0 : 1;
}

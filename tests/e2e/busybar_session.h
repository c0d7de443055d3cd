// The real busybar on an end-to-end test's private Xvfb: start copies of it with a private
// runtime directory, wait for their placement lines and their windows, read the bar back as
// pixels and look at the shared counter they use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "counter_object.h"
#include "screen_image.h"
#include "xvfb_fixture.h"

// Long enough for a start or an end under a sanitizer on a busy machine.
constexpr Millis kBusybarTimeout{20'000};
// Long enough for a bar to move through several periods of one second.
constexpr Millis kBarTimeout{60'000};

// Where the program was built (libbusyhook.so lies beside it).
std::string BusybarPath();

// The status busybar ends with on every end it controls.
constexpr int kBusybarExitStatus = 90;

// One running copy.
struct BusybarSession {
    Child* process = nullptr;  // ended (by pid) and reaped by the fixture at the end of the test
    uint32_t window = 0;       // its top-level X window: the frame, border included
    std::string sizeLine;      // "Window size is ..." as written
    std::string placeLine;     // "Window to be created at: ..." as written
};

// The bar as the pixels show it.
struct BarReading {
    uint32_t colour = kRgbWhite;  // the bar's colour; white when there is no bar
    int length = 0;               // pixels from the low edge along the growth axis
    bool clean = false;  // exactly `length` lines of `colour` across the whole width, white after
};

// Measures the bar in a client image (border excluded): from the bottom row upwards for a
// vertical meter, from the left column rightwards for a horizontal one.
BarReading ReadBar(const Image& client, bool horizontal);

// The bar's length in pixels for a value, as the meter computes it: extent × value / maximum.
int BarLength(int extent, int value, int maxValue);

// The orientation and scale a test gave the meter; the program's defaults otherwise.
struct MeterShape {
    bool horizontal = false;
    int maxValue = 180;
    int notifyThreshold = 90;
    int warnThreshold = 150;
};

// The first placement line for a screen of this size, as busybar writes it.
std::string SizeLine(int width, int height);

// A short scale that reaches every band in a few steps, with periods of `seconds`: maximum 9,
// yellow from 3, red from 6; steps up by 2 (0, 2, 4, 6, 8, 9) and down by 3 (9, 6, 3, 0).
std::vector<std::string> QuickMeter(int seconds);
constexpr MeterShape kQuickShape{false, 9, 3, 6};

// The colour of the band that holds the value: green, yellow from the notify threshold on,
// red from the warn threshold on.
uint32_t BandColour(int value, const MeterShape& shape);

// The meter value a client image shows: a clean bar of that value's length and band colour
// with white beyond it (the smallest such value, where several look alike). -1 when the image
// shows no value.
int ShownValue(const Image& client, const MeterShape& shape);

class BusybarTest : public XvfbTest {
protected:
    // A private XDG_RUNTIME_DIR (mode 0700) shared by every copy the test starts, so the copies
    // share one counter that no other test sees.
    std::string runtimeDir;

    void SetUp() override;

    // Starts busybar with these arguments and extra "NAME=value" environment entries, without
    // waiting for anything. Null (failure recorded) if it could not be started.
    Child* SpawnBusybar(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& env = {});

    // Starts busybar and waits for its two placement lines on standard error and for a busybar
    // window that was not there before to be viewable. False (failure recorded) if it did not
    // get that far; session->process is set whenever the process started.
    bool StartBusybar(BusybarSession* session, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& env = {});

    // The client area as the screen shows it: the window inside its one-pixel border.
    bool GrabClient(const BusybarSession& session, Image* client);

    // Grabs the client every 50 ms until `done` holds or the time is up; `between`, if given,
    // runs before each grab (to type, say). The last image goes to *client either way.
    bool WaitForClient(const BusybarSession& session, const std::function<bool(const Image&)>& done,
                       Image* client, Millis timeout = kBarTimeout,
                       const std::function<void()>& between = {});

    // Grabs the client until it shows `value`. Each value shown on the way that differs from
    // the one before is appended to *seen; an image that shows no value (a repaint caught half
    // way) is passed over. `between` runs before each grab.
    bool WaitForValue(const BusybarSession& session, const MeterShape& shape, int value,
                      std::vector<int>* seen = nullptr, const std::function<void()>& between = {},
                      Millis timeout = kBarTimeout);

    // Taps a key (into whichever window has the focus) before each grab until the client shows
    // `value`: busy periods for every copy that counts input.
    bool TypeUntilValue(const BusybarSession& session, const MeterShape& shape, int value,
                        std::vector<int>* seen = nullptr, Millis timeout = kBarTimeout);

    // Reads the counter object of the test's display in runtimeDir, also once the server is
    // gone. False while it does not exist.
    bool ReadCounter(CounterView* view);

    // Waits until the counter's hookInstalled flag is set (or clear).
    bool WaitForHookFlag(bool installed, Millis timeout = kBusybarTimeout);

    // Waits for the process to end and reaps it; kRunning at the deadline.
    ChildEnd WaitForEnd(BusybarSession* session, Millis timeout = kBusybarTimeout);

private:
    std::string counterPath_;  // the counter object of this test's display
};

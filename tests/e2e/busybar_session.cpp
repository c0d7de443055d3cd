// The real busybar on an end-to-end test's private Xvfb: copies started with a private runtime
// directory, their windows found and read back, and the shared counter they use.
#include "busybar_session.h"

#include <stdlib.h>  // for mkdtemp
#include <unistd.h>  // for getuid

#include <algorithm>  // for std::find
#include <chrono>
#include <thread>  // for std::this_thread::sleep_for

#include "segment_name.h"
#include "xtest_input.h"

using Clock = std::chrono::steady_clock;

// How often windows, pixels and the counter are looked at while waiting.
constexpr Millis kPollInterval{50};

// A line whose pixels are not all one colour.
constexpr uint32_t kMixed = 0xFFFFFFFF;

std::string BusybarPath() { return BUSYBAR_PATH; }

// The colour of the line `index` along the growth axis (0 is the bottom row or the left
// column), or kMixed.
static uint32_t LineColour(const Image& image, bool horizontal, int index) {
    // The number of pixels in one line: a column's height for a horizontal bar, a row's width for
    // a vertical one. If it is zero the loop doesn't run and the result is kMixed.
    const int across = horizontal ? image.height : image.width;
    uint32_t colour = kMixed;
    for (int i = 0; i < across; ++i) {
        // Image rows count from the top but a vertical bar grows from the bottom, so the row is
        // flipped: in an image 232 high, index 0 reads row 231.
        const uint32_t pixel =
            horizontal ? PixelAt(image, index, i) : PixelAt(image, i, image.height - 1 - index);
        if (i == 0) {
            colour = pixel;
        } else if (pixel != colour) {
            return kMixed;
        }
    }
    return colour;
}

// The first line decides the bar's colour, the lines that match it give the length, and the rest
// must be white. A white first line is an empty bar and leaves length and colour at their
// defaults. A mixed line makes the reading unclean.
BarReading ReadBar(const Image& client, bool horizontal) {
    BarReading bar;
    const int extent = horizontal ? client.width : client.height;
    if (extent <= 0 || (horizontal ? client.height : client.width) <= 0) return bar;
    const uint32_t first = LineColour(client, horizontal, 0);
    if (first != kRgbWhite && first != kMixed) {
        bar.colour = first;
        // The bound is tested first so that a full bar doesn't read past the image.
        while (bar.length < extent && LineColour(client, horizontal, bar.length) == first) {
            ++bar.length;
        }
    }
    bar.clean = first != kMixed;
    for (int i = bar.length; bar.clean && i < extent; ++i) {
        bar.clean = LineColour(client, horizontal, i) == kRgbWhite;
    }
    return bar;
}

// Rounds down: 232 pixels at value 2 of 9 give 464 / 9 = 51. The product is taken in 64 bits so
// that a large extent and value can't overflow an int.
int BarLength(int extent, int value, int maxValue) {
    if (maxValue == 0) return 0;
    return static_cast<int>(int64_t{extent} * value / maxValue);
}

std::string SizeLine(int width, int height) {
    return "Window size is " + std::to_string(width) + " x " + std::to_string(height);
}

// The tests' expected values rest on these numbers: steps of 2 up, clamped at 9, and of 3 down.
// They must agree with the MeterShape passed to ShownValue.
std::vector<std::string> QuickMeter(int seconds) {
    return {"-c", std::to_string(seconds), "-m", "9", "-n", "3", "-w", "6", "-u", "2", "-d", "3"};
}

// A threshold belongs to the band above it: with 3 and 6, value 2 is green, 3 to 5 yellow, and 6
// and up red.
uint32_t BandColour(int value, const MeterShape& shape) {
    if (value < shape.notifyThreshold) return kRgbGreen;
    if (value < shape.warnThreshold) return kRgbYellow;
    return kRgbRed;
}

// Works backwards by drawing each possible value in theory and comparing length and colour. On an
// extent smaller than maxValue several values can share a length; colour may still part them,
// otherwise the lowest wins. The result is -1 for an unclean image or one that fits no value.
int ShownValue(const Image& client, const MeterShape& shape) {
    const BarReading bar = ReadBar(client, shape.horizontal);
    if (!bar.clean) return -1;
    const int extent = shape.horizontal ? client.width : client.height;
    for (int value = 0; value <= shape.maxValue; ++value) {
        const int length = BarLength(extent, value, shape.maxValue);
        const uint32_t colour = length > 0 ? BandColour(value, shape) : kRgbWhite;
        if (length == bar.length && colour == bar.colour) return value;
    }
    return -1;
}

void BusybarTest::SetUp() {
    XvfbTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so the failure has to
    // be checked before tempDir and server are used.
    if (HasFatalFailure()) return;
    // mkdtemp makes it with mode 0700, as the library wants of a runtime directory; it goes
    // with the test's temporary directory.
    std::string name = tempDir + "/runtime-XXXXXX";
    // mkdtemp replaces the X's in the buffer itself, so runtimeDir can be set only afterwards.
    ASSERT_NE(mkdtemp(name.data()), nullptr) << "cannot make a runtime directory";
    runtimeDir = name;
    counterPath_ = runtimeDir + "/" +
                   SegmentObjectName(SegmentObject::counter, DisplaySegmentKey(server.name.c_str()),
                                     true, getuid());
}

Child* BusybarTest::SpawnBusybar(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& env) {
    SpawnOptions options;
    options.argv = {BusybarPath()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.env = {"XDG_RUNTIME_DIR=" + runtimeDir};
    options.env.insert(options.env.end(), env.begin(), env.end());
    Child* child = Spawn(options);
    if (child == nullptr) ADD_FAILURE() << "cannot start " << BusybarPath();
    return child;
}

bool BusybarTest::StartBusybar(BusybarSession* session, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& env) {
    *session = BusybarSession();
    // Taken before the start, so that a window left by an earlier copy isn't mistaken for this
    // one's.
    const std::vector<uint32_t> before = FindWindowsByClass(&display, "busybar", "busybar");
    session->process = SpawnBusybar(arguments, env);
    if (session->process == nullptr) return false;
    Child* child = session->process;
    auto failure = [child](const char* what) {
        ADD_FAILURE() << what << "; busybar " << DescribeEnd(WaitChild(child, Millis(0)))
                      << ", stderr:\n"
                      << LinesSoFar(*child, Stream::kErr);
        return false;
    };
    // Both lines and then the window get a full kBusybarTimeout each, so a slow start can take up
    // to three of them.
    if (!WaitForLine(child, Stream::kErr, "Window size is ", kBusybarTimeout, &session->sizeLine) ||
        !WaitForLine(child, Stream::kErr, "Window to be created at: ", kBusybarTimeout,
                     &session->placeLine)) {
        return failure("no placement lines");
    }
    const Clock::time_point deadline = Clock::now() + kBusybarTimeout;
    while (Clock::now() < deadline) {
        for (uint32_t window : FindWindowsByClass(&display, "busybar", "busybar")) {
            const bool isNew = std::find(before.begin(), before.end(), window) == before.end();
            if (isNew && IsViewable(&display, window)) {
                session->window = window;
                return true;
            }
        }
        // A child that has ended will show no window, so this gives up at once instead of waiting
        // out the deadline.
        if (WaitChild(child, Millis(0)).kind != ChildEnd::kRunning) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    return failure("no busybar window became viewable");
}

// The place is queried on each call, so a window that has moved is still read correctly. The
// pixels come from the root window, as they appear on the screen; a 10 x 234 window yields an 8 x
// 232 image.
bool BusybarTest::GrabClient(const BusybarSession& session, Image* client) {
    WindowPlace place;
    if (!QueryWindowPlace(&display, session.window, &place)) return false;
    // The frame draws its own one-pixel border inside the X window.
    return GrabImage(&display, display.root, place.OuterX() + 1, place.OuterY() + 1,
                     place.OuterWidth() - 2, place.OuterHeight() - 2, client);
}

bool BusybarTest::WaitForClient(const BusybarSession& session,
                                const std::function<bool(const Image&)>& done, Image* client,
                                Millis timeout, const std::function<void()>& between) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // The body runs before the clock is checked, so even a zero timeout gets one try, and
    // `between` acts before each grab.
    do {
        if (between) between();
        if (GrabClient(session, client) && done(*client)) return true;
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < deadline);
    return false;
}

bool BusybarTest::WaitForValue(const BusybarSession& session, const MeterShape& shape, int value,
                               std::vector<int>* seen, const std::function<void()>& between,
                               Millis timeout) {
    auto shows = [&](const Image& client) {
        const int shown = ShownValue(client, shape);
        // A half-drawn bar is neither recorded nor a failure; the next poll looks again. Readings
        // of 0, 0, -1, 2, 2, 4 add 0, 2, 4 to `seen`, which isn't cleared first.
        if (shown < 0) return false;
        if (seen != nullptr && (seen->empty() || seen->back() != shown)) seen->push_back(shown);
        return shown == value;
    };
    Image client;
    return WaitForClient(session, shows, &client, timeout, between);
}

bool BusybarTest::TypeUntilValue(const BusybarSession& session, const MeterShape& shape, int value,
                                 std::vector<int>* seen, Millis timeout) {
    const uint8_t key = KeycodeForName(&display, "x");
    bool typed = key != 0;
    // Once a tap fails, `typed` stays false and no more are sent; the wait still runs on, and the
    // failure is reported after it.
    auto type = [&] { typed = typed && TapKey(&display, key); };
    const bool shown = WaitForValue(session, shape, value, seen, type, timeout);
    if (!typed) ADD_FAILURE() << "typing through XTEST failed";
    return shown && typed;
}

bool BusybarTest::ReadCounter(CounterView* view) { return ReadCounterObject(counterPath_, view); }

bool BusybarTest::WaitForHookFlag(bool installed, Millis timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    do {
        CounterView view;
        // An unreadable counter matches neither state, so waiting for false needs a counter that
        // exists and has its flag cleared.
        if (ReadCounter(&view) && (view.hookInstalled != 0) == installed) return true;
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < deadline);
    return false;
}

ChildEnd BusybarTest::WaitForEnd(BusybarSession* session, Millis timeout) {
    if (session->process == nullptr) return ChildEnd();
    return WaitChild(session->process, timeout);
}

// The settings and geometry records, the command-line reader and its checks.
#include "settings.h"

#include <cstddef>

#include "pm.h"  // for SaturateToLong

MeterSettings settings;
WindowGeometry geometry;

static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number at text[pos] as the standard conversions do: leading
// white space, an optional sign, then decimal digits up to the first
// non-digit. Returns false, leaving `value` alone, when no digit follows.
// A number beyond the signed 32-bit range saturates to INT32_MIN or INT32_MAX
// (the standard conversions leave that case undefined).
static bool ReadDecimal(const char* text, size_t& pos, int32_t& value) {
    size_t at = pos;
    while (IsSpace(text[at])) ++at;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    if (!IsDigit(text[at])) return false;
    // Once past 2^31 the magnitude saturates either way; stop growing it there.
    constexpr int64_t kBeyondRange = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; IsDigit(text[at]); ++at) {
        if (magnitude <= kBeyondRange) magnitude = magnitude * 10 + (text[at] - '0');
    }
    value = SaturateToLong(negative ? -magnitude : magnitude);
    pos = at;
    return true;
}

// Decimal text to integer in the manner of atoi: text that is no number gives 0.
static int32_t ToNumber(const char* text) {
    size_t pos = 0;
    int32_t value = 0;
    ReadDecimal(text, pos, value);
    return value;
}

struct GeometryFields {
    int32_t width = 0;
    int32_t height = 0;
    char xSign = ' ';
    int32_t xOffset = 0;
    char ySign = ' ';
    int32_t yOffset = 0;
};

// Scans "<n>x<n><c><n><c><n>" as the formatted scan "%ldx%ld%1c%ld%1c%ld" does:
// each number skips leading white space, the x matches only itself, each
// sign character is any one character. Returns the count of fields converted
// before the first mismatch or the end of the text.
static int ScanGeometry(const char* text, GeometryFields& fields) {
    size_t pos = 0;
    if (!ReadDecimal(text, pos, fields.width)) return 0;
    if (text[pos] != 'x') return 1;
    ++pos;
    if (!ReadDecimal(text, pos, fields.height)) return 1;
    if (text[pos] == '\0') return 2;
    fields.xSign = text[pos++];
    if (!ReadDecimal(text, pos, fields.xOffset)) return 3;
    if (text[pos] == '\0') return 4;
    fields.ySign = text[pos++];
    if (!ReadDecimal(text, pos, fields.yOffset)) return 5;
    return 6;
}

// Takes one geometry argument into `window`; false when its field count is
// neither 2 nor 6.
static bool ReadGeometry(const char* text, WindowGeometry& window, FILE* diagnostics) {
    GeometryFields fields;
    const int count = ScanGeometry(text, fields);
    if (count == 2) {
        window.width = fields.width;
        window.height = fields.height;
        return true;
    }
    if (count != 6) return false;
    window.width = fields.width;
    window.height = fields.height;
    window.xOffset = fields.xOffset;
    window.xFromFarEdge = fields.xSign == '-';
    window.yOffset = fields.yOffset;
    window.yFromFarEdge = fields.ySign == '-';
    std::fprintf(diagnostics, "Got: width = %ld, height = %ld, xoffset = %c%ld, yoffset = %c%ld\n",
                 static_cast<long>(window.width), static_cast<long>(window.height),
                 window.xFromFarEdge ? '-' : '+', static_cast<long>(window.xOffset),
                 window.yFromFarEdge ? '-' : '+', static_cast<long>(window.yOffset));
    std::fflush(diagnostics);
    return true;
}

// The field a value-taking option letter sets, or nullptr for any other letter.
static int32_t* ValueField(char letter, MeterSettings& meter) {
    switch (letter) {
        case 'c':
            return &meter.checkSeconds;
        case 'd':
            return &meter.downStep;
        case 'm':
            return &meter.maxValue;
        case 'n':
            return &meter.notifyThreshold;
        case 'u':
            return &meter.upStep;
        case 'w':
            return &meter.warnThreshold;
        default:
            return nullptr;
    }
}

// Takes the option letters of argv[index]; value letters consume the
// arguments after it in turn. Returns the index of the next argument to read.
static size_t ReadOptions(const char* const* argv, size_t index, MeterSettings& meter,
                          bool& fault) {
    size_t next = index + 1;
    for (const char* letter = argv[index] + 1; *letter != '\0'; ++letter) {
        if (int32_t* field = ValueField(*letter, meter)) {
            if (argv[next] == nullptr) {
                fault = true;
            } else {
                *field = ToNumber(argv[next]);
                ++next;
            }
            continue;
        }
        switch (*letter) {
            case 'b':
                meter.beepAtTop = true;
                break;
            case 'h':
                meter.horizontal = true;
                break;
            case 'v':
                meter.horizontal = false;
                break;
            case 'x':
                meter.xStyleOffsets = true;
                break;
            default:
                fault = true;
                break;
        }
    }
    return next;
}

// Whether the values make sense together; comparisons are signed, the span
// maxValue - minValue is formed in 64 bits.
static bool CheckSettings(const MeterSettings& meter, const WindowGeometry& window) {
    const int64_t span = int64_t{meter.maxValue} - minValue;
    return minValue < meter.maxValue && minValue < meter.notifyThreshold &&
           meter.notifyThreshold < meter.maxValue && meter.notifyThreshold < meter.warnThreshold &&
           meter.warnThreshold < meter.maxValue && meter.upStep <= span && meter.downStep <= span &&
           window.width > 0 && window.height > 0;
}

bool ReadSettings(const char* const* argv, MeterSettings& meter, WindowGeometry& window,
                  FILE* diagnostics) {
    // An empty list (no program name at all) has no arguments to read.
    if (argv == nullptr || argv[0] == nullptr) return CheckSettings(meter, window);
    bool fault = false;
    size_t index = 1;
    while (argv[index] != nullptr) {
        const char* argument = argv[index];
        if (argument[0] == '-') {
            index = ReadOptions(argv, index, meter, fault);
            continue;
        }
        if (IsDigit(argument[0])) {
            if (!ReadGeometry(argument, window, diagnostics)) fault = true;
        } else {
            fault = true;
        }
        ++index;
    }
    return !fault && CheckSettings(meter, window);
}

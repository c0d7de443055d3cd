// Tests of the usage text and the tones that announce it.
#include "usage.h"

#include <gtest/gtest.h>
#include <unistd.h>  // for dup, dup2, pread

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_pm.h"

namespace {

std::string Golden() {
    std::ifstream file(USAGE_GOLDEN, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Everything written to the file behind `fd` so far.
std::string Contents(int fd) {
    std::string text;
    char chunk[512];
    for (;;) {
        const ssize_t got = pread(fd, chunk, sizeof chunk, static_cast<off_t>(text.size()));
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
    }
    return text;
}

TEST(Usage, WritesTheTextFlushedAfterThreeTones) {
    fake::Reset();
    std::fflush(stdout);
    FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    const int savedStdout = dup(STDOUT_FILENO);
    ASSERT_GE(savedStdout, 0);
    ASSERT_GE(dup2(fileno(capture), STDOUT_FILENO), 0);

    PrintUsage();
    // Read before anything here flushes stdout: the text must be out already.
    const std::string written = Contents(fileno(capture));

    std::fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    std::fclose(capture);

    const std::string golden = Golden();
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written, golden);
    EXPECT_EQ(fake::CallsStartingWith("DosBeep"),
              (std::vector<std::string>{"DosBeep(750, 75)", "DosBeep(0, 75)", "DosBeep(750, 75)"}));
}

}  // namespace

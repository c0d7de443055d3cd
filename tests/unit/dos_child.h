// Child processes for the platform tests: start a helper program with extra
// environment and inherited ignored signals, read its output, see how it ended.
#pragma once

#include <sys/types.h>  // for pid_t

#include <string>
#include <vector>

struct DosChildRequest {
    std::vector<std::string> argv;    // argv[0] is the program's path
    std::vector<std::string> env;     // "NAME=value" entries added to ours
    std::vector<int> ignoredSignals;  // start with these ignored, as a background job does;
                                      // every other signal starts with its default action
};

struct DosChild {
    pid_t pid = -1;
    int out = -1;  // the child's standard output
    int err = -1;  // the child's standard error
};

// How a child ended and everything it wrote.
struct DosChildEnd {
    int status = 0;  // as waitpid reports it
    std::string out;
    std::string err;
};

// Starts the child; false when it could not be started. Core dumps are off in
// the child, so a signal such as SIGQUIT leaves no file behind.
bool StartDosChild(const DosChildRequest& request, DosChild* child);

// Reads the child's standard output up to the next newline (not kept); false
// at end of output. A readiness line, read byte by byte so nothing after it is lost.
bool ReadDosChildLine(DosChild* child, std::string* line);

// Reads what is left of both streams to their end, then reaps the child.
DosChildEnd FinishDosChild(DosChild* child);

// "exit 7" or "signal 15", for assertions and failure messages.
std::string DescribeStatus(int status);

// Child processes for end-to-end tests: spawn with extra environment, read their output lines
// with a deadline, signal them by pid and wait for their end with a deadline.
#pragma once

#include <sys/types.h>  // for pid_t

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

using Millis = std::chrono::milliseconds;

enum class Stream { kOut, kErr };

// One pipe from the child: the bytes not yet cut into lines, and every line read so far.
struct ChildPipe {
    int fd = -1;
    std::string pending;
    std::vector<std::string> lines;  // every complete line, without its newline
    size_t nextLine = 0;             // the first line not yet handed out by ReadLine
    bool closed = false;
};

struct SpawnOptions {
    std::vector<std::string> argv;  // argv[0] is the program: a path, or a name looked up in PATH
    std::vector<std::string> env;   // "NAME=value" entries added to (or replacing) ours
    bool captureOutput = true;      // false: stdout and stderr go to outputFile
    std::string outputFile;         // appended to when not captured; empty: /dev/null
    int passFd = -1;                // when >= 0, handed to the child as its fd 3
    // Signals the child starts with ignored (as a shell's background job inherits SIGINT and
    // SIGQUIT); every other signal starts with its default action and none is blocked.
    std::vector<int> ignoredSignals;
};

// How a child ended, as far as is known.
struct ChildEnd {
    enum Kind { kRunning, kExited, kSignaled } kind = kRunning;
    int code = 0;  // the exit status, or the signal number
};

struct Child {
    pid_t pid = -1;
    int pidFd = -1;  // readable once the child has ended
    ChildPipe out;
    ChildPipe err;
    ChildEnd end;
};

// Starts a child. False (with child->pid -1) when it could not be started; a program that
// cannot be executed ends at once with exit status 127.
bool SpawnChild(Child* child, const SpawnOptions& options);

// The next line of the stream not yet handed out, waiting up to `timeout` for one. False on
// timeout or end of stream. Both pipes are drained meanwhile, so the child never blocks on a
// full pipe that nobody reads.
bool ReadLine(Child* child, Stream stream, std::string* line, Millis timeout);

// Reads lines of the stream until one contains `text`; that line goes to *line if given.
bool WaitForLine(Child* child, Stream stream, std::string_view text, Millis timeout,
                 std::string* line = nullptr);

// Every line read from the stream so far, joined, for failure messages.
std::string LinesSoFar(const Child& child, Stream stream);

// Sends a signal to the child by its pid; false if it has already been reaped.
bool SignalChild(Child* child, int signal);

// Waits up to `timeout` for the child to end (draining its pipes meanwhile) and reaps it.
// Returns kRunning if it is still running at the deadline.
ChildEnd WaitChild(Child* child, Millis timeout);

// Ends a child for good: SIGKILL by pid if it still runs, reap, read what is left of its
// output and close every descriptor. Harmless on a child already ended or never started.
void EndChild(Child* child);

// "exited with status N", "killed by signal N (NAME)" or "still running", for messages.
std::string DescribeEnd(const ChildEnd& end);

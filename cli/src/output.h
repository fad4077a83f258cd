#pragma once
#include <functional>
#include <string>

namespace photoline::cli {

// Keep the real standard output for JSON and send everything else that is
// written to descriptor 1 (library diagnostics) to standard error. A closed
// standard descriptor is reopened on /dev/null, so no file the command opens
// takes its place; a closed standard output counts as a failed write.
void divertStandardOutput();

// One line on the real standard output, written whole (thread-safe). False
// when it could not be written (a full disk, /dev/full, a closed pipe); the
// first failure is kept for finishStandardOutput.
bool writeJsonLine(const std::string& line);

// True once a write to standard output has failed.
bool standardOutputFailed();

// Close standard output and give the command's exit code: 1, with the reason
// on standard error, when anything written there was lost.
int finishStandardOutput(int exitCode);

// The descriptor of the real standard output.
int jsonOutputFd();

// A whole command line between divertStandardOutput and finishStandardOutput:
// the command's exit code, or 1 when standard output was lost. With no
// standard output at all, nothing the command did could be reported: it does
// nothing.
int withStandardOutput(const std::function<int()>& command);

}  // namespace photoline::cli

namespace photoline::cli {
// Plain text on the real standard output (help and usage).
void writeStdout(const std::string& text);
}  // namespace photoline::cli

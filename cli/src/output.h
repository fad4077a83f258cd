#pragma once
#include <string>

namespace photoline::cli {

// Keep the real standard output for JSON and send everything else that is
// written to descriptor 1 (library diagnostics) to standard error.
void divertStandardOutput();

// One line on the real standard output, written whole (thread-safe).
void writeJsonLine(const std::string& line);

// The descriptor of the real standard output.
int jsonOutputFd();

}  // namespace photoline::cli

namespace photoline::cli {
// Plain text on the real standard output (help and usage).
void writeStdout(const std::string& text);
}  // namespace photoline::cli

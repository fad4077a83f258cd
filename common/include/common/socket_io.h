#pragma once
// Whole messages over a socket between a batch and its worker processes.
#include <chrono>
#include <cstddef>
#include <string>

namespace photoline {

// Sends every byte (without SIGPIPE); false when the other end is gone.
bool sendAll(int fd, const void* data, std::size_t count);
// Reads count bytes before the deadline; false on an end, an error or the
// time running out (then *timedOut, when given, is set).
bool receiveAll(int fd, void* out, std::size_t count, std::chrono::steady_clock::time_point deadline,
                bool* timedOut = nullptr);
// "SIGSEGV", or "signal N" for a number without a name.
std::string signalName(int signal);

}  // namespace photoline

// photoline-facts-reader: the helper program in which PictureFacts lets the
// image library and LibRaw read outside files, so that a file that crashes
// a decoder, runs it out of memory or hangs it ends only this process.
//
//   photoline-facts-reader library FORMAT PATH   the image library's facts
//   photoline-facts-reader raw-info PATH         LibRaw's facts for the full record
//   photoline-facts-reader raw-profile PATH      LibRaw's facts for the profile alone
//
// The reply goes to standard output; the exit code is 0 once it is written
// whole. The helper leaves with _exit, past any exit-time work.
//
//   photoline-facts-reader exiftool-relay
//
// starts `exiftool -stay_open True -@ -` with its standard output ours and
// passes it what comes on our standard input. When that input ends (the
// library closed it, or the process that started us is gone), it tells
// exiftool to finish and waits for it, at most kExiftoolGrace seconds
// before it kills it, so that a kept exiftool never outlives its library.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/helper_process.h"
#include "image_info.h"

extern char** environ;

namespace {

namespace pf = photoline::image_info;

using photoline::kHelperDone;
using photoline::kHelperFailed;
using photoline::kHelperUsage;

constexpr int kExiftoolGrace = 10;

// A format number of the image library (0 to 36).
bool parseFormat(const char* text, int& format) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 36) return false;
  format = static_cast<int>(value);
  return true;
}

int reply(const std::string& bytes) {
  return photoline::writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) ? kHelperDone : kHelperFailed;
}

int relayExiftool() {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return kHelperFailed;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  std::string program = "exiftool", stayOpen = "-stay_open", yes = "True", argfile = "-@", standardInput = "-";
  char* argv[] = {program.data(), stayOpen.data(), yes.data(), argfile.data(), standardInput.data(), nullptr};
  pid_t exiftool = -1;
  const int rc = posix_spawnp(&exiftool, "exiftool", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  close(STDOUT_FILENO);  // exiftool alone answers: its end is the end of the answers
  if (rc != 0) return kHelperFailed;
  signal(SIGPIPE, SIG_IGN);

  char buffer[65536];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!photoline::writeAll(pipeFds[1], buffer, static_cast<std::size_t>(got))) break;  // exiftool is gone
  }
  const char finish[] = "-stay_open\nFalse\n";
  photoline::writeAll(pipeFds[1], finish, sizeof finish - 1);
  close(pipeFds[1]);
  for (int waited = 0; waited < kExiftoolGrace * 100; ++waited) {
    int status = 0;
    const pid_t done = waitpid(exiftool, &status, WNOHANG);
    if (done == exiftool || (done < 0 && errno != EINTR)) return kHelperDone;
    const timespec nap{0, 10 * 1000 * 1000};
    nanosleep(&nap, nullptr);
  }
  kill(exiftool, SIGKILL);
  waitpid(exiftool, nullptr, 0);
  return kHelperDone;
}

int run(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "exiftool-relay") == 0) return relayExiftool();
  if (argc == 4 && std::strcmp(argv[1], "library") == 0) {
    int format = 0;
    if (!parseFormat(argv[2], format)) return kHelperUsage;
    photoline::limitThisHelper();
    return reply(pf::encodeLibraryFacts(pf::readLibraryFacts(format, argv[3])));
  }
  if (argc == 3 && (std::strcmp(argv[1], "raw-info") == 0 || std::strcmp(argv[1], "raw-profile") == 0)) {
    photoline::limitThisHelper();
    return reply(pf::encodeRawFacts(pf::readRawFacts(argv[2], std::strcmp(argv[1], "raw-info") == 0)));
  }
  return kHelperUsage;
}

}  // namespace

int main(int argc, char** argv) { photoline::helperMain(argc, argv, run); }

// photoline: the command-line front end of the photoline libraries.
//
// The program answers `version`, `info` and `profile` itself (their code needs
// no image library, so they start without OpenCV and the ~150 libraries it
// pulls in) and loads the command module for everything else.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include "common/paths.h"
#include "command_module.h"
#include "output.h"

#ifndef PHOTOLINE_COMMAND_MODULE_FROM_BINDIR
#define PHOTOLINE_COMMAND_MODULE_FROM_BINDIR "../lib/photoline"
#endif

using namespace photoline::cli;

namespace {

bool isFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The command module: beside the program (the build tree), else in the
// install's <libdir>/photoline seen from its <bindir>. "" when neither is there.
std::string commandModulePath(const std::string& folder) {
  for (const char* relative : {".", PHOTOLINE_COMMAND_MODULE_FROM_BINDIR}) {
    const std::string path = folder + "/" + relative + "/" + kCommandModuleFile;
    if (isFile(path)) return path;
  }
  return {};
}

// A program that cannot load its commands says why and ends with 1; it never
// crashes.
int cannotLoad(const std::string& why) {
  std::fprintf(stderr, "photoline: %s; this photoline installation is incomplete\n", why.c_str());
  return kExitInputError;
}

int runCommandModule(int argc, char** argv) {
  const std::string folder = photoline::resolvedFolderOf("/proc/self/exe");
  const std::string path = folder.empty() ? std::string() : commandModulePath(folder);
  if (path.empty()) {
    return cannotLoad(std::string("cannot find the command module ") + kCommandModuleFile + " beside " +
                      (folder.empty() ? std::string("the program") : folder) + " or in its " +
                      PHOTOLINE_COMMAND_MODULE_FROM_BINDIR);
  }
  // The module stays loaded until the program ends. Its functions are bound
  // when first called, as a program's own libraries are: binding all of them
  // at once would add about 7 ms to every command.
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) return cannotLoad(std::string("cannot load the command module: ") + dlerror());
  using VersionFunction = const char* (*)();
  using MainFunction = int (*)(int, char**);
  const auto version = reinterpret_cast<VersionFunction>(dlsym(module, kCommandModuleVersionName));
  const auto moduleMain = reinterpret_cast<MainFunction>(dlsym(module, kCommandModuleMainName));
  if (version == nullptr || moduleMain == nullptr) return cannotLoad("the file is not a photoline command module: " + path);
  if (std::strcmp(version(), PHOTOLINE_VERSION) != 0) {
    return cannotLoad("the command module " + path + " is of version " + version() + ", not " PHOTOLINE_VERSION);
  }
  return moduleMain(argc, argv);
}

// A crash inside a library says so in a sentence and leaves no core file:
// the command ends as a failure (exit 1) instead of a core dump. (A sanitized
// build keeps the sanitizer's own report.)
extern "C" void sayCrash(int signal) {
  const char* name = signal == SIGSEGV ? "SIGSEGV" : signal == SIGBUS ? "SIGBUS" : signal == SIGFPE ? "SIGFPE"
                     : signal == SIGILL ? "SIGILL" : "SIGABRT";
  static const char head[] = "photoline: a library crashed on this input (";
  static const char tail[] = "); no result was written\n";
  ssize_t ignored = ::write(STDERR_FILENO, head, sizeof head - 1);
  ignored = ::write(STDERR_FILENO, name, std::strlen(name));
  ignored = ::write(STDERR_FILENO, tail, sizeof tail - 1);
  (void)ignored;
  ::_exit(1);
}

void sayCrashesInASentence() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction action {};
  action.sa_handler = sayCrash;
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(signal, &action, nullptr);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  sayCrashesInASentence();
  if (argc >= 2) {
    const bool version = std::strcmp(argv[1], "version") == 0;
    const bool versionLine = std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0;
    // The commands linked into this program; their --help is the module's.
    const Command* command = version || versionLine ? nullptr : findCommand(argv[1]);
    if (version || versionLine || (command != nullptr && !asksForHelp(argc, argv, 2))) {
      return withStandardOutput([&] {
        if (versionLine) return printVersionLine();
        return version ? printVersion() : runCommand(*command, argc, argv, plainErrorText);
      });
    }
  }
  return runCommandModule(argc, argv);
}

// The command module: every photoline command, for the photoline program to
// load when the command asked for is not one it answers itself.
#include <iostream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

#include "cli.h"
#include "command_module.h"
#include "help.h"
#include "output.h"

using namespace photoline::cli;

namespace {

// An OpenCV error that reaches the command line is said as the layout of the
// photo the command read.
std::string commandErrorText(const Command& command, const std::exception& error) {
  if (dynamic_cast<const cv::Exception*>(&error) != nullptr) return layoutError(command.name, lastReadLayout());
  return error.what();
}

int runCommandLine(int argc, char** argv) {
  // OpenCV's own warnings (an unreadable file, say) repeat what the JSON error says.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  if (argc < 2) {
    std::cerr << mainHelp();
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    if (argc >= 3 && name == "help") {
      if (const Command* c = findCommand(argv[2])) {
        writeStdout(commandHelp(*c));
        return kExitOk;
      }
    }
    writeStdout(mainHelp());
    return kExitOk;
  }
  if (name == "version") return printVersion();
  if (name == "--version" || name == "-V") return printVersionLine();
  if (name == "schema" && argc >= 3 && !outputSchema(argv[2])) {
    std::cerr << "photoline schema: no schema for '" << argv[2] << "'\n"
              << "Try 'photoline schema' for the commands that have one.\n";
    return kExitUsage;
  }
  if (const auto generated = generatedText(argc, argv)) {
    writeStdout(*generated);
    return kExitOk;
  }
  const Command* command = findCommand(name);
  if (command == nullptr) {
    std::cerr << "photoline: unknown command '" << name << "'\n"
              << "Try 'photoline --help' for the list of commands.\n";
    return kExitUsage;
  }
  if (asksForHelp(argc, argv, 2)) {
    std::cerr.flush();
    writeStdout(commandHelp(*command));
    return kExitOk;
  }
  return runCommand(*command, argc, argv, commandErrorText);
}

}  // namespace

extern "C" {

const char* photoline_command_module_version() { return PHOTOLINE_VERSION; }

int photoline_command_module_main(int argc, char** argv) {
  return withStandardOutput([&] { return runCommandLine(argc, argv); });
}

}  // extern "C"

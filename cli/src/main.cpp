// photoline: the command-line front end of the photoline libraries.
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

#include "cli.h"
#include "output.h"

using namespace photoline::cli;

namespace {

void printHelp(std::ostream& out) {
  out << "photoline " PHOTOLINE_VERSION " - product-photo checks for the production line\n\n"
         "usage: photoline <command> [options] <inputs>\n"
         "       photoline <command> --help\n"
         "       photoline version\n\n"
         "Every command prints one JSON object per input on standard output; what the\n"
         "libraries print while they run goes to standard error. Exit codes: 0 done,\n"
         "1 an input could not be read or a check failed ({\"error\": ...}), 2 usage error.\n\n"
         "commands:\n";
  for (const auto& c : commandTable()) {
    std::string name = c.name;
    name.resize(std::max<std::size_t>(name.size() + 1, 18), ' ');
    out << "  " << name << c.summary << "\n";
  }
  out << "  version           print the version\n";
}

const Command* findCommand(const std::string& name) {
  for (const auto& c : commandTable())
    if (name == c.name) return &c;
  return nullptr;
}

Args parseArgs(const Command& command, int argc, char** argv, int first) {
  Args args;
  bool optionsEnded = false;
  for (int i = first; i < argc; ++i) {
    std::string token = argv[i];
    if (!optionsEnded && token == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || token.size() < 3 || token.compare(0, 2, "--") != 0) {
      args.positional.push_back(token);
      continue;
    }
    std::string name = token.substr(2);
    std::optional<std::string> inlineValue;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionSpec* spec = nullptr;
    for (const auto& o : command.options)
      if (o.name == name) spec = &o;
    if (spec == nullptr) throw UsageError("unknown option --" + name);
    if (spec->takesValue) {
      if (inlineValue) {
        args.values[name] = *inlineValue;
      } else if (i + 1 < argc) {
        args.values[name] = argv[++i];
      } else {
        throw UsageError("--" + name + " needs a value");
      }
    } else {
      if (inlineValue) throw UsageError("--" + name + " takes no value");
      args.flags.push_back(name);
    }
  }
  const int n = static_cast<int>(args.positional.size());
  if (n < command.minPositional || (command.maxPositional >= 0 && n > command.maxPositional))
    throw UsageError("wrong number of arguments");
  return args;
}

}  // namespace

namespace {
int runCommandLine(int argc, char** argv) {
  // OpenCV's own warnings (an unreadable file, say) repeat what the JSON error says.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  if (argc < 2) {
    printHelp(std::cerr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    std::ostringstream help;
    printHelp(help);
    writeStdout(help.str());
    return kExitOk;
  }
  if (name == "version" || name == "--version") {
    emit(Json::object().set("version", PHOTOLINE_VERSION));
    return kExitOk;
  }
  const Command* command = findCommand(name);
  if (command == nullptr) {
    std::cerr << "photoline: unknown command '" << name << "'\n\n";
    printHelp(std::cerr);
    return kExitUsage;
  }
  if (argc >= 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
    std::cerr.flush();
    writeStdout(std::string("usage: photoline ") + command->name + " " + command->usage + "\n  " +
                command->summary + "\n");
    return kExitOk;
  }
  try {
    const Args args = parseArgs(*command, argc, argv, 2);
    return command->run(args);
  } catch (const UsageError& e) {
    std::cerr << "photoline " << command->name << ": " << e.what() << "\n";
    printUsage(*command);
    return kExitUsage;
  } catch (const cv::Exception& e) {
    emit(Json::object().set("error", "OpenCV: " + e.err));
    return kExitInputError;
  } catch (const std::exception& e) {
    emit(Json::object().set("error", e.what()));
    return kExitInputError;
  }
}
}  // namespace

int main(int argc, char** argv) {
  divertStandardOutput();
  // With no standard output, nothing the command did could be reported: do nothing.
  if (standardOutputFailed()) return finishStandardOutput(kExitInputError);
  return finishStandardOutput(runCommandLine(argc, argv));
}

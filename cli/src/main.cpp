// photoline: the command-line front end of the photoline libraries.
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

#include "cli.h"
#include "help.h"
#include "output.h"

using namespace photoline::cli;

namespace {

const Command* findCommand(const std::string& name) {
  for (const auto& c : commandTable())
    if (name == c.name) return &c;
  return nullptr;
}

const OptionSpec* findLong(const Command& command, const std::string& name) {
  for (const auto& o : command.options)
    if (o.name == name) return &o;
  return nullptr;
}

const OptionSpec* findShort(const Command& command, char letter) {
  for (const auto& o : command.options)
    if (o.shortName != 0 && o.shortName == letter) return &o;
  return nullptr;
}

void store(Args& args, const OptionSpec& spec, std::optional<std::string> value) {
  if (spec.takesValue) args.values[spec.name] = std::move(*value);
  else args.flags.push_back(spec.name);
}

// Long options (--name VALUE, --name=VALUE), short ones (-j 4, -j4, -rq) and
// "--" before inputs that start with '-'. An unknown option is a usage error,
// never an input: "-" alone is an input (standard input where a command says so).
Args parseArgs(const Command& command, int argc, char** argv, int first) {
  Args args;
  args.command = command.name;
  bool optionsEnded = false;
  for (int i = first; i < argc; ++i) {
    const std::string token = argv[i];
    if (optionsEnded || token.size() < 2 || token[0] != '-') {
      args.positional.push_back(token);
      continue;
    }
    if (token == "--") {
      optionsEnded = true;
      continue;
    }
    if (token[1] == '-') {
      std::string name = token.substr(2);
      std::optional<std::string> inlineValue;
      if (const auto eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
      const OptionSpec* spec = findLong(command, name);
      if (spec == nullptr) throw UsageError("unknown option --" + name);
      if (spec->takesValue && !inlineValue) {
        if (i + 1 >= argc) throw UsageError("--" + name + " needs a value");
        inlineValue = argv[++i];
      }
      if (!spec->takesValue && inlineValue) throw UsageError("--" + name + " takes no value");
      store(args, *spec, inlineValue);
      continue;
    }
    for (std::size_t k = 1; k < token.size(); ++k) {
      const OptionSpec* spec = findShort(command, token[k]);
      if (spec == nullptr) throw UsageError(std::string("unknown option -") + token[k]);
      if (!spec->takesValue) {
        store(args, *spec, std::nullopt);
        continue;
      }
      std::string value = token.substr(k + 1);
      if (value.empty()) {
        if (i + 1 >= argc) throw UsageError(std::string("-") + token[k] + " needs a value");
        value = argv[++i];
      }
      store(args, *spec, value);
      break;
    }
  }
  const int n = static_cast<int>(args.positional.size());
  if (n < command.minPositional || (command.maxPositional >= 0 && n > command.maxPositional)) {
    if (n == 0) throw UsageError("missing input");
    throw UsageError(n < command.minPositional ? "too few arguments" : "too many arguments");
  }
  return args;
}

bool asksForHelp(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

}  // namespace

namespace {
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
  if (name == "version" || name == "--version") {
    emit(Json::object().set("version", PHOTOLINE_VERSION));
    return kExitOk;
  }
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
  try {
    const Args args = parseArgs(*command, argc, argv, 2);
    return command->run(args);
  } catch (const UsageError& e) {
    std::cerr << "photoline " << command->name << ": " << e.what() << "\n";
    printUsage(*command);
    return kExitUsage;
  } catch (const cv::Exception& e) {
    emit(Json::object().set("error", layoutError(command->name, lastReadLayout())));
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

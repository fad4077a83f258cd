/*
 * Turns a command line into a run of one command and its outcome into an exit code. runCommand
 * parses the arguments against the command's own option table, calls its run function and maps
 * exceptions to exit codes: usage errors become text on standard error, other failures a JSON
 * object. The commands read their options back through Args, whose lookups go by the long name
 * even when the short letter was typed. A bad value found that late still ends as a usage error,
 * because run is called inside the same try block.
 */
#include "command.h"
#include "screen.h"

#include <climits>
#include <cstring>
#include <iostream>

#include "output.h"

namespace photoline::cli {

bool Args::flag(const std::string& name) const {
  for (const auto& f : flags)
    if (f == name) return true;
  return false;
}

// Nothing means the option was not given, while an empty string means it was given empty, as in
// --out=. Callers that need text have to test for both.
std::optional<std::string> Args::value(const std::string& name) const {
  const auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

// Takes an optional minus and 1 to 18 digits, the whole text and nothing else, so "", "-", "+5"
// and "4x" give nothing. Eighteen digits always fit a long long, so the sum cannot overflow. The
// length limit counts leading zeros too.
std::optional<long long> parseWholeNumber(const std::string& text) {
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (i == text.size() || text.size() - i > 18) return std::nullopt;
  long long n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -n : n;
}

// The range is tested on the long long before the cast, so a large number is refused instead of
// wrapping into range. The fallback is returned untested.
int Args::intValue(const std::string& name, int fallback, int min, int max) const {
  const auto v = value(name);
  if (!v) return fallback;
  const auto n = parseWholeNumber(*v);
  if (n && *n >= min && *n <= max) return static_cast<int>(*n);
  std::string range = max == INT_MAX ? "a whole number of at least " + std::to_string(min)
                                     : "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  throw UsageError("--" + name + " must be " + range + ", not '" + *v + "'");
}

// For a command with one input, "a.jpg -o b.png" leaves one positional and takes the option, while
// "a.jpg b.png" leaves two and takes the last. Giving both forms is refused rather than letting
// one win.
std::string outputPath(const Args& args, std::size_t inputs) {
  const auto option = args.value("output");
  const std::size_t n = args.positional.size();
  if (option && n == inputs) return *option;
  if (!option && n == inputs + 1) return args.positional.back();
  if (option && n > inputs) throw UsageError("the output is given twice (-o and as an argument)");
  throw UsageError(n < inputs ? "too few arguments" : "missing output file");
}

void emit(const Json& value) { writeJsonLine(jsonText(value)); }

void printUsage(const Command& command) {
  std::cerr << "usage: photoline " << command.name << " " << command.usage << "\n"
            << "Try 'photoline " << command.name << " --help' for every option and output key.\n";
}

int printVersion() {
  emit(Json{{"version", PHOTOLINE_VERSION}});
  return kExitOk;
}

int printVersionLine() {
  writeStdout("photoline " PHOTOLINE_VERSION "\n");
  return kExitOk;
}

// Built on the first call and kept for the whole run, so the reference stays valid.
const std::vector<ExitCodeMeaning>& exitCodeMeanings() {
  static const std::vector<ExitCodeMeaning> meanings = {
      {kExitOk, "done: every input was read and the command ran (a library's own result code is in the JSON as "
                "\"result\")"},
      {kExitInputError, "an input could not be read, a check or a write failed, or the installation is "
                        "incomplete ({\"error\": \"...\", \"path\": \"...\"} on standard output)"},
      {kExitUsage, "usage error: an unknown option, a bad value or a malformed profile (the reason and the usage "
                   "on standard error)"},
      {kExitRulesFailed, "a photo failed its rules (check, prepare or watch with --profile)"},
  };
  return meanings;
}

namespace {

// The pointer leads into command.options and is valid only as long as the command is. Names must
// match in full; abbreviations are not found.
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

// Dereferences value without a test, so the caller must supply one whenever takesValue is set. A
// repeated value option overwrites the earlier one, so the last wins.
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
      // Splits at the first '=' only, so --profile=a=b gives the value "a=b".
      if (const auto eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
      const OptionSpec* spec = findLong(command, name);
      if (spec == nullptr) throw UsageError("unknown option --" + name);
      if (spec->takesValue && !inlineValue) {
        if (i + 1 >= argc) throw UsageError("--" + name + " needs a value");
        // The next argument is taken as it stands, even when it starts with '-', and advancing i
        // keeps it from being parsed again.
        inlineValue = argv[++i];
      }
      if (!spec->takesValue && inlineValue) throw UsageError("--" + name + " takes no value");
      store(args, *spec, inlineValue);
      continue;
    }
    // Walks the letters of one token: -rq stores two flags, and -rj4 stores r and then gives j the
    // rest, "4". An option with a value ends the walk, since what follows its letter belongs to
    // it.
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
  // A negative maxPositional means no upper limit.
  if (n < command.minPositional || (command.maxPositional >= 0 && n > command.maxPositional)) {
    if (n == 0) throw UsageError("missing input");
    throw UsageError(n < command.minPositional ? "too few arguments" : "too many arguments");
  }
  return args;
}

}  // namespace

// Looks at the raw arguments before any parsing, so help works even when the rest of the line
// would be refused. After "--" the same words are inputs.
bool asksForHelp(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

int runCommand(const Command& command, int argc, char** argv, ErrorText errorText) {
  // The input the command is about, for its error object (as a batch line
  // names its photo): the first argument after the options.
  std::optional<std::string> about;
  try {
    // Starts at 2 because the program and the command name come first.
    const Args args = parseArgs(command, argc, argv, 2);
    if (!args.positional.empty()) about = args.positional.front();
    if (!command.quietLibraries) return command.run(args);
    ScreenOptions quiet;
    quiet.command = command.name;
    quiet.quiet = true;  // no progress line, no summary: one photo's JSON
    quiet.verbose = args.flag("verbose");
    quiet.logPath = args.value("log").value_or("");
    // If run throws, the screen is destroyed before a handler below starts, so the error is
    // written after the screen is gone.
    BatchScreen screen(quiet, 1);
    const int code = command.run(args);
    screen.finish();
    return code;
  } catch (const UsageError& e) {
    std::cerr << "photoline " << command.name << ": " << e.what() << "\n";
    printUsage(command);
    return kExitUsage;
  } catch (const std::exception& e) {
    Json error = Json::object();
    if (about) error["path"] = *about;
    error["error"] = errorText(command, e);
    emit(error);
    return kExitInputError;
  }
}

std::string plainErrorText(const Command&, const std::exception& error) { return error.what(); }

}  // namespace photoline::cli

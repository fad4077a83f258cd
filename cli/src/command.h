#pragma once
// What a photoline command is, without any image code: its table entry,
// argument parsing, the JSON line it writes, and how it registers itself.
// The photoline program itself links only this part and the commands that
// need nothing more (version, info, profile), so it starts without OpenCV;
// every other command lives in the command module it loads (cli.h).
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/input_error.h"
#include "common/json.h"

namespace photoline::cli {

// Exit codes of every command.
constexpr int kExitOk = 0;
constexpr int kExitInputError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRulesFailed = 3;  // check --profile: some photo failed its rules

// What each exit code means, in the words --help, the man page and the README
// all give (the README's table is compared with this one by a test).
struct ExitCodeMeaning {
  int code;
  const char* meaning;
};
const std::vector<ExitCodeMeaning>& exitCodeMeanings();

// An input that cannot be read or an error reported by a check (InputError,
// common/input_error.h): exit 1 with {"error": ...}.
// A malformed command line: exit 2 with the usage on standard error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string name;  // without the leading "--"
  bool takesValue = false;
  char shortName = 0;         // one-letter alias (-j for --jobs); 0: none
  const char* valueName = "";  // what the value is, in the usage (N, FILE)
  const char* help = "";       // meaning, default and valid range
};

// One key of a command's JSON output, for the help, the man page and the schema.
// type: "integer", "number", "boolean", "string", "object" or "array", with
// "|null" when the key can be null; an array's items are objects with the
// given fields, or strings when there are none.
struct OutputKey {
  const char* name;
  const char* type;
  const char* meaning;
  std::vector<OutputKey> fields = {};
  bool optional = false;  // present only in some outputs (the meaning says when)
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // options given with a value
  std::vector<std::string> flags;             // options given without one
  const char* command = "";                   // the command's name

  bool flag(const std::string& name) const;
  std::optional<std::string> value(const std::string& name) const;
  // Whole-number option within min..max: digits with an optional leading '-'
  // and nothing else (no blanks, no '+'); a UsageError giving the range otherwise.
  int intValue(const std::string& name, int fallback, int min, int max) const;
};

struct Command {
  const char* name;
  const char* usage;    // arguments after the command name
  const char* summary;  // one line for the command list
  std::vector<OptionSpec> options;
  int minPositional = 0;
  int maxPositional = 0;  // -1: any number
  int (*run)(const Args& args) = nullptr;  // returns the exit code
  std::vector<OutputKey> keys = {};  // the keys of one output object, in order
  const char* notes = "";            // what the help says beyond options and keys
  const char* example = "";          // one worked example: a command line and what it prints
  // Set by the command table for a command that shows no batch screen of its
  // own: what the libraries print while it runs is kept off standard error
  // (to --log FILE, or shown with --verbose), as in a batch.
  bool quietLibraries = false;
};

// The whole-number text rule of every option: digits with an optional leading
// '-'; nullopt for anything else (blanks, '+', other characters, overflow).
std::optional<long long> parseWholeNumber(const std::string& text);

// A command file registers its command with an object of this at namespace
// scope, next to the function that makes the entry:
//   const CommandRegistration kFocusCommand{100, focusCommand};
// The order key places a command in `photoline --help` (and the man page, the
// completion, the schemas): smaller keys first, every key used once. (The
// checks of a `check` line register in the check pipeline, PhotoInspect.h.)
struct CommandRegistration {
  CommandRegistration(int order, Command (*make)());
};

// What the registered entries make, by their order keys.
const std::vector<Command>& commandTable();

// check --report, prepare --report: the page of a batch's lines in dir (a
// studio's page from templateDir when it is not ""); false (said on standard
// error) when it cannot be written. The report command's file registers it;
// reportWriter() is null in a tree that does not build the batch report.
using ReportWriter = bool (*)(const std::vector<Json>& lines, const std::string& dir, const std::string& templateDir,
                              const char* command);
ReportWriter reportWriter();
struct ReportWriterRegistration {
  explicit ReportWriterRegistration(ReportWriter writer);
};
// The command of that name; null when none is registered.
const Command* findCommand(const std::string& name);

// The command's JSON line on the real standard output (thread-safe).
void emit(const Json& value);

// Print the usage of a command to standard error.
void printUsage(const Command& command);

// The output file of a command that writes one: -o/--output OUT, else its last
// input (IN OUT). A UsageError when it is given both ways or not at all.
std::string outputPath(const Args& args, std::size_t inputs);

// `--help` or `-h` among the arguments from `first` on, before any "--".
bool asksForHelp(int argc, char** argv, int first);

// Run a command on the arguments after its name: a usage error is said on
// standard error with the usage (exit 2); any other error becomes
// {"error": errorText(command, error)} (exit 1).
using ErrorText = std::string (*)(const Command& command, const std::exception& error);
int runCommand(const Command& command, int argc, char** argv, ErrorText errorText);
// The error text of a command that reads no images: what the error says.
std::string plainErrorText(const Command& command, const std::exception& error);

// `photoline version`: {"version": "X.Y.Z"}.
int printVersion();
// `photoline --version` / `-V`: one line of text, as other tools print it.
int printVersionLine();

}  // namespace photoline::cli

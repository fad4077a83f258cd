/*
 * Generates the program's texts about itself from the command table: the help screens, the troff
 * manual page, the bash completion script and the JSON Schemas. Each generator walks the
 * registered commands and their options or output keys, so a change to a table entry shows up in
 * the texts without an edit here. keysOf supplies the output keys to the help, the manual and the
 * schemas, because the keys of check are put together from the batch checks and not taken from its
 * own entry. generatedText is the entry for man, completion and schema; the two help functions are
 * called directly.
 */
#include "help.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <nlohmann/json.hpp>

namespace photoline::cli {
namespace {

// "plainBackground" -> "plain-background": a check's key names its command.
std::string commandOfKey(const std::string& key) {
  // Each capital becomes a dash and its small letter; other characters pass unchanged, so a key
  // without capitals is already the command's name.
  std::string out;
  for (const char c : key) {
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

std::string optionLabel(const OptionSpec& o) {
  // The four blanks are as wide as "-j, ", so long names line up whether or not an option has a
  // short one.
  std::string label = o.shortName ? std::string("-") + o.shortName + ", " : "    ";
  label += "--" + o.name;
  if (o.takesValue) label += std::string(" ") + (*o.valueName ? o.valueName : "VALUE");
  return label;
}

// Text wrapped to width columns, every line after the first indented by indent.
std::string wrap(const std::string& text, std::size_t indent, std::size_t width = 79) {
  // The caller has already written indent columns of the first line, so counting starts there:
  // with indent 30 and width 79, 49 characters fit on a line. Reading word by word folds every run
  // of blanks and newlines into one space, which is why text with paragraphs goes through
  // paragraphs(). A word longer than the room left gets a line of its own and is not cut. The
  // result has no final newline.
  std::string out, line;
  std::istringstream words(text);
  std::string word;
  std::size_t column = indent;
  while (words >> word) {
    if (!line.empty() && column + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
      column = indent;
    }
    if (!line.empty()) {
      line += ' ';
      ++column;
    }
    line += word;
    column += word.size();
  }
  return out + line;
}

// Paragraphs (separated by "\n\n") wrapped, each kept apart.
std::string paragraphs(const std::string& text, std::size_t indent) {
  // wrap() would swallow the blank lines, so the text is cut at them first and each piece wrapped
  // alone. After the last piece start is size + 2, which ends the loop.
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    if (!out.empty()) out += "\n\n" + std::string(indent, ' ');
    out += wrap(text.substr(start, end - start), indent);
    start = end + 2;
  }
  return out;
}

void keyLines(std::string& out, const std::vector<OutputKey>& keys, std::size_t depth) {
  for (const auto& k : keys) {
    // Nested keys move two columns to the right per level, while the meanings all start at column
    // 30. A head of 29 characters still gets one blank after it; from 30 on the meaning goes to
    // the next line.
    std::string head = std::string(2 + 2 * depth, ' ') + k.name + " (" + k.type + ")";
    if (head.size() < 30) head.resize(30, ' ');
    else head += "\n" + std::string(30, ' ');
    out += head + wrap(k.meaning, 30) + "\n";
    // The fields of an object or array follow their parent directly; a key without fields ends the
    // recursion.
    keyLines(out, k.fields, depth + 1);
  }
}

}  // namespace

// Null when no command is registered under the name made from the key, so a caller has to test the
// result.
const Command* commandOfCheck(const std::string& key) { return findCommand(commandOfKey(key)); }

const std::vector<OutputKey>& verdictKeys() {
  // These keys serve as the verdict's fields in the check line, so the help, the manual and the
  // schema describe it from here. The type "any" is for values whose type depends on the rule;
  // typeSchema turns it into a schema without a type.
  static const std::vector<OutputKey> keys{
      {"profile", "string", "the profile's name"},
      {"pass", "boolean", "true when the photo passes every rule of the profile"},
      {"failed", "array", "the rules it failed, in the profile's order",
       {{"rule", "string", "the rule's name"},
        {"value", "any", "the value measured (or the error that stood in for it)"},
        {"limit", "any", "the rule's limit"},
        {"reason", "string", "what failing the rule means"}}}};
  return keys;
}

namespace {

// The keys of the check line: the path, an error for an unreadable photo, and
// one object per check with the keys of its own command.
std::vector<OutputKey> checkLineKeys() {
  std::vector<OutputKey> keys{{"path", "string", "the photo, as given or found in a folder"},
                              {"error", "string", "only when the photo cannot be read: why (then no other key)", {},
                               true}};
  for (const auto& check : batchChecks()) {
    const std::string command = commandOfKey(check.key);
    static std::vector<std::string> meanings;  // kept alive for the const char* below
    meanings.push_back("the keys of `photoline " + command + "`, or {\"error\": why} when that check failed" +
                       (check.key == std::string("watermark") ? "; only with --mark"
                        : check.key == std::string("cutout") ? "; only with --cutout"
                                                             : ""));
    // The fields are left empty so that the help and the manual point to the check's own command
    // and do not repeat its keys; outputSchema fills in the full object later. The key is optional
    // because an unreadable photo's line has only path and error.
    keys.push_back({check.key, "object", meanings.back().c_str(), {}, true});
  }
  keys.push_back({"verdict", "object", "only with --profile: the photo's verdict", verdictKeys(), true});
  return keys;
}

const std::vector<OutputKey>& keysOf(const Command& command) {
  // Built on the first call and then kept, so references to it stay valid. That call reads
  // batchChecks(), so it has to come after the checks are registered.
  static const std::vector<OutputKey> check = checkLineKeys();
  return std::strcmp(command.name, "check") == 0 ? check : command.keys;
}

}  // namespace

std::string mainHelp() {
  std::string out =
      "photoline " PHOTOLINE_VERSION " - product-photo checks for the production line\n\n"
      "usage: photoline <command> [options] <inputs>\n"
      "       photoline <command> --help     every option and output key of a command\n"
      "       photoline version | man | completion | schema [COMMAND]\n\n" +
      wrap("Every command prints one JSON object per input on standard output (results, and the error object of "
           "an input that could not be read); standard error carries usage errors, the progress line on a "
           "terminal and a batch's summary. What the libraries print while they run goes nowhere unless "
           "--log FILE or --verbose asks for it; -q leaves only errors.",
           0) +
      "\n\nexit codes:\n";
  // Two blanks, a one-digit code and two blanks make the 5 columns that wrap is told to indent by.
  for (const auto& e : exitCodeMeanings()) out += "  " + std::to_string(e.code) + "  " + wrap(e.meaning, 5) + "\n";
  out += "\ncommands:\n";
  for (const auto& c : commandTable()) {
    std::string name = c.name;
    // Two blanks and 18 columns of name put the summary at column 20, the indent given to wrap. A
    // name of 18 characters or more still gets one blank after it, and its summary starts further
    // right.
    name.resize(std::max<std::size_t>(name.size() + 1, 18), ' ');
    out += "  " + name + wrap(c.summary, 20) + "\n";
  }
  out +=
      "  version           print the version as JSON (--version, -V: one line of text)\n"
      "  man               print the manual page photoline(1) (troff)\n"
      "  completion        print the bash completion script\n"
      "  schema [COMMAND]  print the JSON Schema of a command's output (check: the check line)\n";
  return out;
}

std::string commandHelp(const Command& command) {
  // The full stop is added here and in manPage, so a summary in the command table has to come
  // without one.
  std::string out = "usage: photoline " + std::string(command.name) + " " + command.usage + "\n\n" +
                    wrap(command.summary, 0) + ".\n";
  if (*command.notes) out += "\n" + paragraphs(command.notes, 0) + "\n";
  out += "\noptions:\n";
  for (const auto& o : command.options) {
    std::string label = "  " + optionLabel(o);
    if (label.size() < 30) label.resize(30, ' ');
    else label += "\n" + std::string(30, ' ');
    out += label + wrap(o.help, 30) + "\n";
  }
  out += "  -h, --help                  this help\n";
  // A command without described keys gets no output section, and the same test keeps it out of the
  // schema list.
  if (!keysOf(command).empty()) {
    out += "\noutput: one JSON object per input, on one line, with these keys in this order\n";
    std::string keys;
    keyLines(keys, keysOf(command), 0);
    out += keys;
    out += "  path (string), error (string)\n                              " +
           wrap("instead of the keys above when the input cannot be read or the command fails (exit 1): the "
                "input it is about and why",
                30) +
           "\n";
  }
  // The example is printed as written, since wrapping would join its command line with the output
  // below it.
  if (*command.example) out += "\nexample:\n" + std::string(command.example) + "\n";
  return out;
}

namespace {

// troff text: backslashes doubled, a leading dot or quote protected, dashes as minus signs.
std::string roff(const std::string& text) {
  // A dot or quote that begins a line would be read by troff as a request, so a zero-width \& goes
  // before it. The start of the text counts as a line start too, because most callers put the text
  // right after a newline. A backslash is written as \e, which prints the escape character, and
  // --log becomes \-\-log.
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
    lineStart = c == '\n';
  }
  return out;
}

void manKeys(std::string& out, const std::vector<OutputKey>& keys, const std::string& prefix) {
  for (const auto& k : keys) {
    // Manual entries are not indented by depth, so a nested key is named by its whole path: rule
    // inside failed inside verdict is verdict.failed.rule.
    out += ".TP\n.B " + roff(prefix + k.name) + "\n(" + roff(k.type) + ") " + roff(k.meaning) + "\n";
    manKeys(out, k.fields, prefix + k.name + ".");
  }
}

}  // namespace

std::string manPage() {
  std::string out =
      ".TH PHOTOLINE 1 \"\" \"photoline " PHOTOLINE_VERSION "\" \"User Commands\"\n"
      ".SH NAME\nphotoline \\- product\\-photo checks for the production line\n"
      ".SH SYNOPSIS\n.B photoline\n.I command\n[\\fIoptions\\fR] \\fIinputs\\fR\n.br\n"
      ".B photoline\n.I command\n.B \\-\\-help\n"
      ".SH DESCRIPTION\n" +
      roff("Each command wraps one library of the photoline suite and prints one JSON object per input on "
           "standard output, on one line; what the libraries print while they run goes to standard error, so "
           "standard output stays pure JSON. `photoline check` runs every check over a batch of photos.") +
      "\n.SH EXIT STATUS\n";
  for (const auto& e : exitCodeMeanings()) out += ".TP\n.B " + std::to_string(e.code) + "\n" + roff(e.meaning) + "\n";
  out += ".SH COMMANDS\n";
  for (const auto& c : commandTable()) {
    out += ".SS \"photoline " + roff(c.name) + " " + roff(c.usage) + "\"\n" + roff(c.summary) + ".\n";
    if (*c.notes) {
      const std::string notes = c.notes;
      // The same cut at blank lines as in paragraphs(), but each piece opens with .PP and stays
      // unwrapped, because troff fills the lines itself.
      std::size_t start = 0;
      while (start <= notes.size()) {
        std::size_t end = notes.find("\n\n", start);
        if (end == std::string::npos) end = notes.size();
        out += ".PP\n" + roff(notes.substr(start, end - start)) + "\n";
        start = end + 2;
      }
    }
    for (const auto& o : c.options) out += ".TP\n.B " + roff(optionLabel(o)) + "\n" + roff(o.help) + "\n";
    if (!keysOf(c).empty()) {
      out += ".PP\nOutput keys:\n.RS\n";
      manKeys(out, keysOf(c), "");
      out += ".RE\n";
    }
    // Between .nf and .fi troff keeps the example's line breaks.
    if (*c.example) out += ".PP\nExample:\n.PP\n.nf\n" + roff(c.example) + "\n.fi\n";
  }
  out +=
      ".SH FILES\n.TP\n.I share/photoline/schema/\nJSON Schema of every command's output; check.schema.json "
      "describes the check line\n.SH SEE ALSO\n.BR alphaverdict (1),\n.BR cornertally (1),\n.BR exiftool (1)\n";
  return out;
}

namespace {

// What completes an option's value, from the words of its value name:
// "jsonl|csv" its words, "1..4|auto|none" 1 2 3 4 auto none, "NAME|FILE" of
// --profile the profile names and files; a name in capitals (FILE, DIR, OUT)
// stands for a file.
struct CompletionWords {
  // Each word is followed by a blank, ready to be put into a compgen -W list.
  std::string words;
  bool profiles = false;
  bool files = false;
};

CompletionWords completionWords(const OptionSpec& o) {
  CompletionWords w;
  std::string token;
  std::istringstream parts(o.valueName);
  while (std::getline(parts, token, '|')) {
    // A capital first letter marks a placeholder, so a literal word offered as a value has to
    // start with something else.
    const bool placeholder = !token.empty() && std::isupper(static_cast<unsigned char>(token[0]));
    const auto dots = token.find("..");
    if (placeholder) {
      if (token == "NAME" && o.name == "profile") w.profiles = true;
      else w.files = true;
    } else if (dots != std::string::npos && dots > 0 && std::isdigit(static_cast<unsigned char>(token[0]))) {
      // For "1..4" dots is 1, so the second number is read from index 3 and the words are 1 2 3 4.
      // At most 100 numbers are listed: 0..500 gives 0 to 99.
      const int from = std::atoi(token.c_str()), to = std::atoi(token.c_str() + dots + 2);
      for (int i = from; i <= to && i - from < 100; ++i) w.words += std::to_string(i) + " ";
    } else if (!token.empty()) {
      w.words += token + " ";
    }
  }
  // The files mark counts only beside words or profiles, as in NAME|FILE of --profile. For a value
  // that is just a file the empty result makes bashCompletion write no line of its own.
  if (!w.words.empty() || w.profiles) return w;
  return CompletionWords{};  // a placeholder alone: files, the case's default below
}

}  // namespace

std::string bashCompletion() {
  // The profile names are not written into the script: it runs the program as typed on the command
  // line and takes the names from the output of profiles. The sed pattern matches only lines that
  // begin with {"name": ", so that command has to keep name as its first key.
  std::string out =
      "# bash completion for photoline, made from its command table (photoline completion)\n"
      "_photoline_profiles() {\n"
      "  \"${COMP_WORDS[0]}\" profiles 2>/dev/null | sed -n 's/^{\"name\": \"\\([^\"]*\\)\".*/\\1/p'\n"
      "}\n"
      "_photoline() {\n"
      "  local cur prev cmd\n"
      "  cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
      "  prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      "    COMPREPLY=($(compgen -W \"";
  for (const auto& c : commandTable()) out += std::string(c.name) + " ";
  out +=
      "version man completion schema --help\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  cmd=\"${COMP_WORDS[1]}\"\n"
      "  case \"$cmd\" in\n";
  for (const auto& c : commandTable()) {
    std::string options, valued;
    for (const auto& o : c.options) {
      options += "--" + o.name + " ";
      if (o.shortName) options += std::string("-") + o.shortName + " ";
      if (o.takesValue) {
        // Builds the pattern of the shell case on the previous word, such as --jobs|-j|--log.
        // Commands whose options take no value get no such case, as an empty pattern would be a
        // syntax error.
        valued += (valued.empty() ? "" : "|") + std::string("--") + o.name;
        if (o.shortName) valued += std::string("|-") + o.shortName;
      }
    }
    out += "    " + std::string(c.name) + ")\n";
    if (!valued.empty()) {
      out += "      case \"$prev\" in " + valued + ")\n";
      // A value that names a method, format or variant: its words; a profile:
      // the built-in names and files; anything else: a file.
      for (const auto& o : c.options) {
        if (!o.takesValue) continue;
        const CompletionWords w = completionWords(o);
        if (w.words.empty() && !w.profiles) continue;
        std::string reply = "COMPREPLY=($(compgen -W \"" + w.words + (w.profiles ? "$(_photoline_profiles)" : "") +
                            "\" -- \"$cur\")";
        if (w.files) reply += " $(compgen -f -- \"$cur\")";
        reply += ")";
        // Each test returns once it has set its reply, so the plain file completion written after
        // the loop is reached only when none of them matched.
        out += "        [ \"$prev\" = --" + o.name + " ] && { " + reply + "; return; };\n";
      }
      out += "        COMPREPLY=($(compgen -f -- \"$cur\")); return;;\n      esac\n";
    }
    // When the current word does not begin with a dash this arm sets nothing, and control runs on
    // to the file completion after esac.
    out += "      if [[ \"$cur\" == -* ]]; then COMPREPLY=($(compgen -W \"" + options + "--help\" -- \"$cur\")); return; fi";
    // `photoline profiles NAME|FILE`: the built-in names and files.
    if (std::strcmp(c.name, "profiles") == 0)
      out += "\n      COMPREPLY=($(compgen -W \"$(_photoline_profiles)\" -- \"$cur\") $(compgen -f -- \"$cur\")); return";
    out += ";;\n";
  }
  out +=
      "    schema|help) COMPREPLY=($(compgen -W \"";
  // schema and help take a command's name, so this arm offers the names and returns before the
  // file completion.
  for (const auto& c : commandTable()) out += std::string(c.name) + " ";
  out +=
      "\" -- \"$cur\")); return;;\n"
      "  esac\n"
      "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "}\n"
      "complete -o filenames -o bashdefault -F _photoline photoline\n";
  return out;
}

namespace {

using Schema = nlohmann::ordered_json;

// The ordered JSON type keeps keys as they were inserted, so properties appear in the order of the
// command's keys.
Schema typeSchema(const std::string& type) {
  // An empty schema accepts every value.
  if (type == "any") return Schema::object();
  Schema types = Schema::array();
  std::size_t start = 0;
  while (start <= type.size()) {
    std::size_t end = type.find('|', start);
    if (end == std::string::npos) end = type.size();
    // "string|null" becomes the list ["string", "null"], while a single type is written as a plain
    // string below.
    types.push_back(type.substr(start, end - start));
    start = end + 1;
  }
  Schema s;
  s["type"] = types.size() == 1 ? types[0] : types;
  return s;
}

// Declared ahead because keySchema and objectSchema call each other for nested fields.
Schema objectSchema(const std::vector<OutputKey>& keys);

Schema keySchema(const OutputKey& k) {
  Schema s = typeSchema(k.type);
  s["description"] = k.meaning;
  const std::string type = k.type;
  // An array without fields holds strings, as OutputKey lays down.
  if (type.rfind("array", 0) == 0) s["items"] = k.fields.empty() ? Schema{{"type", "string"}} : objectSchema(k.fields);
  else if (type.rfind("object", 0) == 0 && !k.fields.empty()) {
    const Schema inner = objectSchema(k.fields);
    // The keywords of the inner object are copied without its type: that is plain "object" and
    // would overwrite "object|null", so null would no longer be accepted.
    for (auto it = inner.begin(); it != inner.end(); ++it)
      if (it.key() != "type") s[it.key()] = it.value();
  }
  return s;
}

Schema objectSchema(const std::vector<OutputKey>& keys) {
  Schema s{{"type", "object"}};
  Schema properties = Schema::object();
  Schema required = Schema::array();
  for (const auto& k : keys) {
    properties[k.name] = keySchema(k);
    if (!k.optional) required.push_back(k.name);
  }
  s["properties"] = properties;
  s["required"] = required;
  // A key the command writes but does not list in its table entry fails validation, so a new
  // output key has to be added there as well.
  s["additionalProperties"] = false;
  return s;
}

// path may be absent, but error may not: some failures are not about one input.
const Schema& errorSchema() {
  static const Schema s{{"type", "object"},
                        {"properties",
                         {{"path", {{"type", "string"}, {"description", "the input the error is about"}}},
                          {"error", {{"type", "string"}, {"description", "why the command failed"}}}}},
                        {"required", {"error"}},
                        {"additionalProperties", false}};
  return s;
}

}  // namespace

std::optional<std::string> outputSchema(const std::string& name) {
  const Command* command = findCommand(name);
  // No value both for an unknown command and for one without output keys.
  if (command == nullptr || keysOf(*command).empty()) return std::nullopt;
  Schema s{{"$schema", "https://json-schema.org/draft/2020-12/schema"},
           {"$id", "photoline/" + name + ".schema.json"},
           {"title", name == "check" ? "photoline check: one line per photo" : "photoline " + name},
           {"description", command->summary}};
  if (name == "check") {
    // The line needs no error alternative around it: error is one of its own optional keys and
    // path is the only required one, so the line of an unreadable photo fits as it is.
    Schema line = objectSchema(keysOf(*command));
    // Each check: its command's object, or the error that check gave.
    for (const auto& check : batchChecks()) {
      const Command* own = findCommand(commandOfKey(check.key));
      if (own == nullptr) continue;
      // Copied out first, because the assignment below replaces the whole entry, description
      // included.
      const std::string description = line["properties"][check.key]["description"];
      line["properties"][check.key] = Schema{{"description", description},
                                             {"oneOf", {objectSchema(own->keys), errorSchema()}}};
    }
    // Merged into the top level, after the title and description already set there.
    for (auto it = line.begin(); it != line.end(); ++it) s[it.key()] = it.value();
  } else {
    s["oneOf"] = {objectSchema(command->keys), errorSchema()};
  }
  return s.dump(2) + "\n";
}

std::optional<std::string> generatedText(int argc, char** argv) {
  // Reads argv[1] unchecked, so the caller must have made sure that argc is at least 2.
  const std::string what = argv[1];
  if (what == "man") return manPage();
  if (what == "completion") return bashCompletion();
  if (what != "schema") return std::nullopt;
  if (argc < 3) {
    std::string names;
    for (const auto& c : commandTable())
      if (!keysOf(c).empty()) names += std::string(c.name) + "\n";
    // schema without a name lists the commands that have one, one per line.
    return names;
  }
  // An unknown name gives no value here, just like a word that is not handled at all, so
  // runCommandLine tests the name beforehand to give its own message.
  return outputSchema(argv[2]);
}

}  // namespace photoline::cli

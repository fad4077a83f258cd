#pragma once
// Everything photoline says about itself, made from the command table: the
// help texts, the man page photoline(1), the bash completion and the JSON
// Schema of every command's output.
#include <optional>
#include <string>

#include "cli.h"

namespace photoline::cli {

std::string mainHelp();
std::string commandHelp(const Command& command);

// The command a check's key names ("plainBackground": plain-background); null when not built.
const Command* commandOfCheck(const std::string& key);
// The keys of the verdict that check --profile adds.
const std::vector<OutputKey>& verdictKeys();

std::string manPage();
std::string bashCompletion();
// The schema of one command's output ("check" for the check line); nullopt for an unknown name.
std::optional<std::string> outputSchema(const std::string& command);

// `photoline man`, `photoline completion`, `photoline schema [COMMAND]`: their
// text, or nullopt when argv names none of them.
std::optional<std::string> generatedText(int argc, char** argv);

}  // namespace photoline::cli

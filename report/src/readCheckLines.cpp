// Read a file of check lines, one JSON object a line (blank lines skipped):
// only a regular file, each line within the nesting limit before it is parsed.
#include "common/file_reader.h"
#include "common/json.h"
#include "common/json_limits.h"
#include "report.h"

#include <algorithm>

namespace photoline::report {

CheckLines readCheckLines(const std::string& checkFile) {
  CheckLines read;
  auto fail = [&](const std::string& message) {
    read.error = message;
    return read;
  };
  // Only a regular file: a FIFO or a device never holds the command.
  FileReader in(checkFile);
  if (!in) return fail("cannot read " + checkFile + (in.notRegular() ? ": not a regular file" : ""));
  std::string all;
  char chunk[65536];
  for (std::size_t got; (got = in.read(chunk, sizeof chunk)) > 0;) all.append(chunk, got);
  if (in.error() != 0) return fail("cannot read " + checkFile);
  std::string text;
  std::size_t start = 0;
  for (std::size_t number = 1; start < all.size(); ++number) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    text.assign(all, start, end - start);
    start = end + 1;
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!jsonNestingWithin(text)) {  // no check line nests that deep: left out before it is parsed
      read.skipped.emplace_back(number, "nested deeper than " + std::to_string(kJsonNestingLimit) + " levels");
      continue;
    }
    Json line;
    try {
      line = parseJson(text);  // a name that is no UTF-8 gets its bytes back
    } catch (const Json::exception& e) {  // also a number out of range (out_of_range, not parse_error)
      return fail(checkFile + ": line " + std::to_string(number) + " is not JSON: " + e.what());
    }
    if (!line.is_object()) return fail(checkFile + ": line " + std::to_string(number) + " is not a JSON object");
    read.lines.push_back(std::move(line));
    read.numbers.push_back(number);
  }
  return read;
}

}  // namespace photoline::report

#pragma once
// check --format csv: one header row and one row per photo, the keys of the
// check line flattened (grade.found, info.profile.name), an array as its count.
#include <string>
#include <vector>

#include "common/json.h"

namespace photoline::cli {

struct OutputKey;

// The columns of a check line: "path", "error", then every key of every check
// named (checks: the keys of the line in order, each with its command's keys).
std::vector<std::string> csvColumns(const std::vector<std::pair<std::string, std::vector<OutputKey>>>& checks);

std::string csvRow(const std::vector<std::string>& fields);
// The fields of one line under these columns: null and absent keys empty,
// true/false, numbers as in the JSON, arrays as their number of items.
std::vector<std::string> csvFields(const Json& line, const std::vector<std::string>& columns);

}  // namespace photoline::cli

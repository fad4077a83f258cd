/*
 * Turns the key descriptions of checks into dotted column names and a check line into the fields
 * under them. csvColumns builds the names from the commands' keys, csvFields looks each name up in
 * the line's JSON, so fields come out in header order, and csvRow joins header or fields with
 * commas.
 */
#include "csv.h"

#include "cli.h"

namespace photoline::cli {
namespace {

void flatten(const std::vector<OutputKey>& keys, const std::string& prefix, std::vector<std::string>& out) {
  for (const auto& k : keys) {
    const std::string type = k.type;
    // The prefix test also takes "object|null"; an object with no listed fields stays one column.
    if (type.rfind("object", 0) == 0 && !k.fields.empty()) flatten(k.fields, prefix + k.name + ".", out);
    else out.push_back(prefix + k.name);
  }
}

std::string quoted(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::vector<std::string> csvColumns(const std::vector<std::pair<std::string, std::vector<OutputKey>>>& checks) {
  std::vector<std::string> columns{"path", "error"};
  for (const auto& [key, keys] : checks) {
    const std::size_t first = columns.size();
    flatten(keys, key + ".", columns);
    // A check that failed on the photo gives its error under its key.
    const std::string error = key + ".error";
    bool hasError = false;
    for (std::size_t i = first; i < columns.size(); ++i) hasError = hasError || columns[i] == error;
    // Skipped when the check's own keys already gave this column, which would otherwise appear
    // twice.
    if (!hasError) columns.push_back(error);
  }
  return columns;
}

std::vector<std::string> csvFields(const Json& line, const std::vector<std::string>& columns) {
  std::vector<std::string> fields;
  for (const auto& column : columns) {
    const Json* v = &line;
    std::size_t start = 0;
    while (v != nullptr && start <= column.size()) {
      std::size_t end = column.find('.', start);
      if (end == std::string::npos) end = column.size();
      const std::string part = column.substr(start, end - start);
      // A missing key, or a parent that is null, ends the walk and leaves an empty field, so later
      // fields keep their columns.
      v = v->is_object() && v->contains(part) ? &(*v)[part] : nullptr;
      start = end + 1;
    }
    if (v == nullptr || v->is_null()) fields.emplace_back();
    else if (v->is_string()) fields.push_back(v->get<std::string>());
    else if (v->is_array()) fields.push_back(std::to_string(v->size()));
    else fields.push_back(jsonText(*v));
  }
  return fields;
}

std::string csvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) row += ',';
    row += quoted(fields[i]);
  }
  return row;
}

}  // namespace photoline::cli

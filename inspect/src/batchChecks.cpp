// The checks of a photo's line, as the files that compute them register them
// (each with its order key).
#include "common/json.h"
#include "common/registry.h"
#include "inspect.h"

namespace photoline::inspect {
namespace {

// Filled while the program and its libraries start, before main runs.
Registry<BatchCheck>& registeredChecks() {
  static Registry<BatchCheck> entries;
  return entries;
}

}  // namespace

CheckRegistration::CheckRegistration(int order, BatchCheck (*make)()) { registeredChecks().add(order, make); }

const std::vector<BatchCheck>& batchChecks() {
  static const std::vector<BatchCheck> checks = registeredChecks().inOrder("checks");
  return checks;
}

Json exactValues(const Json& line) {
  Json exact = line;
  for (const auto& check : batchChecks()) {
    if (check.floatMembers.empty()) continue;
    const auto value = exact.find(check.key);
    if (value == exact.end() || !value->is_object()) continue;
    for (const char* member : check.floatMembers) {
      const auto m = value->find(member);
      if (m != value->end() && m->is_number_float()) *m = exactFloat(m->get<double>());
    }
  }
  return exact;
}

const BatchCheck* findCheck(const std::string& key) {
  for (const auto& c : batchChecks())
    if (key == c.key) return &c;
  return nullptr;
}

}  // namespace photoline::inspect

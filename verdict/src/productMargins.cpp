// The product's distances to the edges, as the fill measure reads them.
#include "verdict.h"

namespace photoline::verdict {

Json productMargins(const Json& checkLine) {
  const Measured m = readMargins(checkLine);
  return m.failed ? Json() : m.value;
}

}  // namespace photoline::verdict

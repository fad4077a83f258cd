#pragma once
// What the pipeline's files share besides the public header.
#include "PhotoInspect/PhotoInspect.h"

namespace photoline::inspect {

// Run a photo command's body on a photo read for it: the check's onPhoto for
// a check whose value is one function of the photo.
template <Json (*PhotoJson)(Photo&)>
Json photoCheck(Photo& photo, const BatchOptions&) {
  return PhotoJson(photo);
}

}  // namespace photoline::inspect

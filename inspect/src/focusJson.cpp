// The focus key: the focus grade of a photo.
#include "SharpnessProbe/SharpnessProbe.h"
#include "inspect.h"

namespace photoline::inspect {

Json focusJson(Photo& photo) { return Json{{"grade", SharpnessProbeNew(photo.color())}}; }

namespace {
BatchCheck focusCheck() { return {"focus", photoCheck<focusJson>}; }
}  // namespace

const CheckRegistration kFocusCheck{60, focusCheck};

}  // namespace photoline::inspect

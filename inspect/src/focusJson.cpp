// The focus key: the focus grade of a photo.
#ifdef PHOTOLINE_HAS_SharpnessProbe
#include "SharpnessProbe/SharpnessProbe.h"
#include "inspect.h"

namespace photoline::inspect {

Json focusJson(Photo& photo) { return Json::object().set("grade", SharpnessProbeNew(photo.color())); }

namespace {
BatchCheck focusCheck() { return {"focus", photoCheck<focusJson>}; }
}  // namespace

const CheckRegistration kFocusCheck{60, focusCheck};

}  // namespace photoline::inspect
#endif

// The border key: does a photo carry a large, centred border outline?
#include "FrameSense/FrameSense.h"
#include "inspect.h"

namespace photoline::inspect {

// The photo as stored (alpha kept), grey made colour and 16-bit made 8-bit:
// the export takes 8-bit colour only.
Json borderJson(Photo& photo) {
  bool found = false;
  const int result = isBorder(photo.eightBit(), found);
  return Json{{"result", result}, {"found", found}};
}

namespace {
BatchCheck borderCheck() { return {"border", photoCheck<borderJson>, false, PhotoForm::kUnchanged}; }
}  // namespace

const CheckRegistration kBorderCheck{70, borderCheck};

}  // namespace photoline::inspect

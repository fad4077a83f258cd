#include <gtest/gtest.h>

#include "StudioLift/StudioLift.h"

namespace photoline::studio_cutout {
namespace {

TEST(StudioCutout, EmptyPictureHasAReason) {
  const StudioCutout cut = cutOutStudio(cv::Mat());
  EXPECT_FALSE(cut.found);
  EXPECT_FALSE(cut.reason.empty());
}

}  // namespace
}  // namespace photoline::studio_cutout

#include <gtest/gtest.h>

#include "ListingMeasures/ListingMeasures.h"
#include "listing.h"

using namespace photoline::listing;

TEST(ListingJson, EverySectionIsPresentForAnEmptyPhoto) {
  const Json line = listingJson(measureListing(cv::Mat(), ListingInput{}));
  for (const char* key : {"product", "backdrop", "frame", "sharpness", "overlays", "colour", "decode"})
    EXPECT_TRUE(line.contains(key)) << key;
  EXPECT_FALSE(line["product"]["found"].get<bool>());
  EXPECT_TRUE(line["backdrop"]["median"].is_null());
}

// Image facts: the route each extension takes, the records every route
// starts from, and the names they carry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures.h"
#include "image_info.h"

namespace {

namespace pf = photoline::image_info;
using namespace photoline::image_info::fixtures;

TEST(FormatFromExtension, PicksTheRouteByTheLastExtension) {
  const struct {
    const wchar_t* path;
    int format;
  } cases[] = {
      {L"photo.jpg", 2},         {L"photo.JPG", 2},        {L"photo.Jpeg", 2},      {L"photo.jpe", 2},
      {L"a.b/photo.png", 13},    {L"archive.tar.TIF", 18}, {L"photo.tiff", 18},     {L"photo.targa", 17},
      {L"photo.bmp", 0},         {L"photo.webp", 35},      {L"photo.jxr", 36},      {L"photo.iff", 5},
      {L"photo.dng", 37},        {L"photo.DNG", 37},       {L"photo.tga", -1},      {L"photo.cr2", -1},
      {L"photo.NEF", -1},        {L"photo", -1},           {L"photo.", -1},         {L"dir.v2/photo", -1},
      {L"photo.jpg ", -1},       {L"photo.\u00e9", -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(pf::formatFromExtension(cases[i].path), cases[i].format) << "case " << i;
  EXPECT_EQ(pf::formatFromExtension(nullptr), -1);
}

TEST(Records, StartFromMinusOneWithZeroStatusesAndEmptyNames) {
  const ImageInfo info = pf::initialImageInfo();
  EXPECT_EQ(info.width, -1);
  EXPECT_EQ(info.height, -1);
  expectInitialExceptSize(info);
  EXPECT_EQ(info.profile.status, 0);
  EXPECT_EQ(info.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
  const ProfileInfo profile = pf::initialProfileInfo();
  EXPECT_EQ(profile.status, 0);
  EXPECT_TRUE(nameOf(profile).empty());
}

TEST(Records, NamesAreCutAt255UnitsWithoutSplittingACharacter) {
  char16_t name[pf::kNameUnits];
  std::memset(name, 0x55, sizeof name);

  pf::setName(name, std::wstring(300, L'x'));
  EXPECT_EQ(std::u16string(name), std::u16string(255, u'x'));
  EXPECT_EQ(name[255], 0);

  // A character outside the BMP needs two units: it is dropped whole when
  // only one unit is left.
  pf::setName(name, std::wstring(254, L'a') + L"\U0001F600tail");
  EXPECT_EQ(std::u16string(name), std::u16string(254, u'a'));
  pf::setName(name, std::wstring(253, L'a') + L"\U0001F600");
  EXPECT_EQ(std::u16string(name), std::u16string(253, u'a') + u"\U0001F600");

  // What is not a Unicode scalar value becomes U+FFFD; the rest of the field is zeroed.
  pf::setName(name, std::wstring(L"a") + static_cast<wchar_t>(0xD800) + static_cast<wchar_t>(0x110000));
  EXPECT_EQ(std::u16string(name), u"a\uFFFD\uFFFD");
  for (std::size_t i = 3; i < pf::kNameUnits; ++i) ASSERT_EQ(name[i], 0) << i;
}

TEST(ProfileDescription, ReadsTheEnglishDescriptionOrNothing) {
  const Bytes icc = iccProfile(L"Studio \u00e9clairage");
  EXPECT_EQ(pf::profileDescription(icc.data(), icc.size()), L"Studio \u00e9clairage");
  EXPECT_EQ(pf::profileDescription(icc.data(), icc.size() / 3), L"");  // cut profile
  const Bytes junk(512, 0x42);
  EXPECT_EQ(pf::profileDescription(junk.data(), junk.size()), L"");
  EXPECT_EQ(pf::profileDescription(nullptr, 0), L"");
}

}  // namespace

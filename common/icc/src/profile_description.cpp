// The description text of an ICC profile, read with Little CMS.
#include <cstdint>
#include <limits>
#include <vector>

#include <lcms2.h>

#include "icc/profile_description.h"

namespace photoline {

std::wstring profileDescription(const void* data, std::size_t size) {
  if (data == nullptr || size == 0 || size > std::numeric_limits<cmsUInt32Number>::max()) return {};
  cmsHPROFILE profile = cmsOpenProfileFromMem(data, static_cast<cmsUInt32Number>(size));
  if (profile == nullptr) return {};
  std::wstring text;
  // First the size the text needs (in bytes, terminator included), then the text.
  const cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (bytes > 0) {
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", buffer.data(),
                      static_cast<cmsUInt32Number>((buffer.size() - 1) * sizeof(wchar_t)));
    text.assign(buffer.data());  // up to the first terminator
  }
  cmsCloseProfile(profile);
  return text;
}

}  // namespace photoline

#pragma once
// An input that cannot be read (a photo, a list of photos, a folder that
// cannot be made): said to the user as it is, with the path it names.
#include <stdexcept>

namespace photoline {

struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace photoline

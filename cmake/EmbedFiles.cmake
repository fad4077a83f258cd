# Write a C++ source that holds files as bytes, for a library that ships them
# inside itself: embeddedAsset("name") gives a file's bytes ("" for no such file).
# Usage: cmake -DOUT=file.cpp -DNAMESPACE=photoline::report -DFILES="a|b" -P EmbedFiles.cmake
string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(lookups "")
set(index 0)
foreach(f IN LISTS files)
  get_filename_component(name ${f} NAME)
  file(READ ${f} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kAsset${index}[] = {\n    ${bytes}0x00};  // ${name}\n")
  string(APPEND lookups "  if (name == \"${name}\") return {reinterpret_cast<const char*>(kAsset${index}), sizeof kAsset${index} - 1};\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Made at build time from the folder's asset files: edit those, not this.
#include <string_view>

namespace ${NAMESPACE} {
namespace {

${arrays}
}  // namespace

std::string_view embeddedAsset(std::string_view name) {
${lookups}  return {};
}

}  // namespace ${NAMESPACE}
")
# Rewritten only when it changes, so that nothing is rebuilt for nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")

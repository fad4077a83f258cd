# Write what photoline says about itself into share/ of the build tree, from
# its command table: the man page, the bash completion and one JSON Schema per
# command that prints JSON (check.schema.json: the check line).
#   cmake -DPHOTOLINE=<photoline binary> -DOUT=<share folder> -P generate.cmake
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
set(ENV{DISPLAY} "")
function(photoline_write file)
  get_filename_component(dir "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND "${PHOTOLINE}" ${ARGN} OUTPUT_FILE "${file}.new" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "photoline ${ARGN} failed: ${rc}")
  endif()
  file(RENAME "${file}.new" "${file}")
endfunction()

photoline_write("${OUT}/man/man1/photoline.1" man)
photoline_write("${OUT}/bash-completion/completions/photoline" completion)
execute_process(COMMAND "${PHOTOLINE}" schema OUTPUT_VARIABLE names RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "photoline schema failed: ${rc}")
endif()
file(REMOVE_RECURSE "${OUT}/photoline/schema")
string(REPLACE "\n" ";" names "${names}")
foreach(name IN LISTS names)
  if(name)
    photoline_write("${OUT}/photoline/schema/${name}.schema.json" schema ${name})
  endif()
endforeach()

# Writes the version header: the project's version, and `git describe` of the sources when they
# are a git checkout with git at hand (a source tarball has neither, and says only the version).
# Run at every build (cmake -P) so the description follows new commits; the header is rewritten
# only when its text changes, so an unchanged tree rebuilds nothing.
#   -DNIMBRA_VERSION=x.y.z -DSOURCE_DIR=... -DOUTPUT=.../nimbra_version.h
set(describe "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND ${GIT_PROGRAM} describe --tags --always --dirty
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE describe
    RESULT_VARIABLE rc
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(describe "")
  endif()
endif()
# Only what a version may look like goes into the C string.
string(REGEX REPLACE "[^A-Za-z0-9._+~-]" "" describe "${describe}")
set(text "// Made by cmake/NimbraVersion.cmake at build time.\n#pragma once\n")
string(APPEND text "#define NIMBRA_VERSION \"${NIMBRA_VERSION}\"\n")
string(APPEND text "#define NIMBRA_GIT_DESCRIBE \"${describe}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()

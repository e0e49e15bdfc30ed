# scripts/check_portable.sh on a small tree of its own: what it must report, and what it must
# leave alone (members of the same names, comments, src/platform/ and src/app/), and the asset
# reads that must go through the engine's reader (the player's own files may be read plainly).
#   cmake -DSCRIPT=.../check_portable.sh -DWORK=<folder> -P PortableCheckTest.cmake
file(REMOVE_RECURSE ${WORK})
# One "file|line" per entry (no semicolons: they would split the list).
set(reported
  "src/engine/a.cpp|#include <unistd.h>"
  "src/engine/b.h|#  include <sys/wait.h>"
  "src/game/c.cpp|  const pid_t child = fork()"
  "content/d.cpp|  auto exe = std::filesystem::read_symlink(\"/proc/self/exe\", ec)"
  "src/engine/e.cpp|  if (::write(fd, data, size) < 0) return false"
  "src/game/f.cpp|  void* lib = dlopen(\"libx.so\", RTLD_NOW)"
  "content/g.cpp|  extern char** environ"
  "content/m.cpp|  std::ifstream in(manifest)"
  "src/engine/n.cpp|  std::FILE* f = std::fopen(path.c_str(), \"rb\")"
  "src/engine/o.cpp|  TTF_Font* f = TTF_OpenFont(path.c_str(), size)")
set(left_alone
  "src/engine/h.cpp|  file.open(path) timer->kill() device.read(buffer)"
  "src/engine/i.cpp|  // fork() and #include <unistd.h> are only named in this comment"
  "src/game/j.cpp|  killFork() std::fopen(name, \"wb\") std::getenv(\"HOME\") TTF_OpenFontRW(rw, 1, 12)"
  "src/engine/prefs.cpp|  std::ifstream in(file, std::ios::binary)"
  "src/platform/os/k.cpp|#include <unistd.h>"
  "src/app/l.cpp|  const pid_t child = fork()")
foreach(entry IN LISTS reported left_alone)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} file)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${entry}" ${from} -1 line)
  file(APPEND ${WORK}/${file} "${line}\n")
endforeach()

execute_process(COMMAND bash ${SCRIPT} ${WORK} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with Linux-only code in it:\n${out}")
endif()
foreach(entry IN LISTS reported)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} file)
  if(NOT out MATCHES "${file}:1:")
    message(FATAL_ERROR "${file} was not reported:\n${out}")
  endif()
endforeach()
foreach(entry IN LISTS left_alone)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} file)
  if(out MATCHES "${file}:")
    message(FATAL_ERROR "${file} was reported though it is portable or allowed:\n${out}")
  endif()
endforeach()

# Without the reported files the tree passes.
foreach(entry IN LISTS reported)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} file)
  file(REMOVE ${WORK}/${file})
endforeach()
execute_process(COMMAND bash ${SCRIPT} ${WORK} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the check failed a portable tree:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})

#!/usr/bin/env bash
# The phone build compiles the same engine, game and content sources as the desktop: only
# src/platform/ (the system's services and the phone packages) and src/app/ (the desktop
# player's main) may use what exists on Linux or POSIX alone. This lists every such use
# elsewhere in src/ and content/ (system headers, POSIX-only calls, Linux paths) and fails if
# there is one. Comment lines are not looked at.
# Usage: scripts/check_portable.sh [SOURCE_TREE]   (default: the tree this script is in)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
folders=(src content)

# Headers of POSIX and Linux, not of standard C or C++.
headers='unistd|fcntl|dlfcn|pthread|poll|termios|pwd|grp|dirent|spawn|ifaddrs|netdb|syslog'
headers+='|execinfo|link|elf|sched|semaphore|mqueue|wordexp|glob|fnmatch|libgen|strings|utime'
headers+='|sys/[a-z_/]+|net/[a-z_]+|netinet/[a-z_]+|arpa/[a-z_]+|linux/[a-z_/]+|asm/[a-z_/]+'
header_re="^[[:space:]]*#[[:space:]]*include[[:space:]]*<(${headers})\\.h>"
# Calls that exist only there (free calls, not members: nothing like ".open(" or "->kill(").
calls='fork|vfork|exec[lv]p?e?|posix_spawnp?|waitpid|wait3|wait4|dlopen|dlsym|dlclose'
calls+='|getifaddrs|freeifaddrs|popen|pclose|pipe2?|mmap|munmap|mprotect|ioctl|fcntl|readlink'
calls+='|realpath|symlink|getpid|getppid|getuid|geteuid|setuid|sigaction|usleep|nanosleep'
calls+='|clock_gettime|gettimeofday|isatty|fileno|fsync|fdatasync|ftruncate|lseek|sysconf|prctl'
calls+='|mkstemp|mkdtemp|setenv|unsetenv|gmtime_r|localtime_r|strerror_r|getrusage|sched_yield'
call_re="(^|[^A-Za-z0-9_.>:]|::)(${calls})[[:space:]]*\\("
# POSIX file-descriptor I/O written with "::" (the way it is told apart from members of the same
# name), and Linux's own files.
fd_re='(^|[^A-Za-z0-9_])::(open|close|read|write|unlink|access|stat|lstat|mkdir|rmdir|dup2?)[[:space:]]*\('
path_re='"/(proc|sys|dev)/'
# On the phone the assets are packed in the app, where only SDL's file reader finds them: every
# read of an asset goes through engine/asset_file.h. Plain reads stay for the player's own files
# (the preferences store, the settings file).
asset_re='std::ifstream|std::fopen\(.*"rb"|FT_New_Face|TTF_OpenFont\(|IMG_Load\(|Mix_Load(WAV|MUS)\('
own_files='src/engine/prefs.cpp|src/game/core/deployment_settings.cpp'

status=0
while IFS= read -r -d '' file; do
  case "$file" in
    src/platform/* | src/app/*) continue ;;
  esac
  # Drop comment lines (// ... and the inside of /* */ blocks written with leading *).
  hits="$(grep -nE "${header_re}|${call_re}|${fd_re}|${path_re}|\\benviron\\b" "$file" |
          grep -vE '^[0-9]+:[[:space:]]*(//|\*|/\*)' || true)"
  if ! [[ "$file" =~ ^(${own_files})$ ]]; then
    hits+="$(grep -nE "${asset_re}" "$file" | grep -vE '^[0-9]+:[[:space:]]*(//|\*|/\*)' |
             sed 's/$/  (read assets through engine\/asset_file.h)/' || true)"
  fi
  if [ -n "$hits" ]; then
    while IFS= read -r line; do
      echo "$file:$line"
    done <<< "$hits"
    status=1
  fi
done < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)

if [ "$status" -ne 0 ]; then
  echo "check_portable: the lines above use what only Linux or POSIX has; move them behind an" >&2
  echo "interface in src/platform/ (see src/engine/os_services.h) or use standard C++ or SDL;" >&2
  echo "asset reads go through engine/asset_file.h." >&2
else
  echo "check_portable: nothing Linux- or POSIX-only outside src/platform/ and src/app/"
fi
exit "$status"

// Runs the built nimbra program as a player or a script would, for the tests of the real program.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

struct ProgramRunOptions {
  // Shell words run before the program in the same shell (variables, `ulimit`, `trap`).
  std::string shellPrefix;
  // Standard error joins the lines instead of going to `work`/stderr.txt (for runs whose files
  // cannot be written).
  bool stderrInLines = false;
};

// Runs the built program through a shell pipe: `stdinText` on its standard input, its standard
// output read back line by line (standard error goes to `work`/stderr.txt).
inline ProgramRun runProgram(const std::string& args, const std::string& stdinText,
                             const std::filesystem::path& work,
                             const ProgramRunOptions& options = {}) {
  std::filesystem::path input = work / "stdin.txt";
  std::ofstream(input) << stdinText;
  // Without a display, so that asking for the window gives the same answer on every machine.
  std::string command = options.shellPrefix +
                        " exec env -u DISPLAY -u WAYLAND_DISPLAY '" NIMBRA_BINARY_DIR "/nimbra' " +
                        args + " < '" + input.string() + "'" +
                        (options.stderrInLines ? std::string(" 2>&1")
                                               : " 2> '" + (work / "stderr.txt").string() + "'");
  ProgramRun result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::string current;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      result.lines.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(c);
    }
  }
  if (!current.empty()) result.lines.push_back(current);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

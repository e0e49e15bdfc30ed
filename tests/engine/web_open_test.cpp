/*
 * Checks which addresses the engine hands to the desktop's opener program, and in what form.
 * isOpenableWebUrl is tested on its own; openWebUrl is tested with a hook that receives the
 * argument list, then with a real script as the opener, and last with a program that does not
 * exist. The hook, the log sink and the opener program are shared settings whose setters return
 * the previous value. Each test that replaces one puts it back before its first ASSERT, because a
 * failed ASSERT leaves the test at once.
 */
#include "engine/web_open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/log.h"

namespace {

TEST(WebOpen, OnlyPlainHttpAddressesAreOpenable) {
  // Two entries depend on how C++ reads literals. The address with the zero byte is given the
  // length 24: 23 characters up to the last slash plus the zero byte. Without the length the
  // string would end before that byte and be an acceptable address. The "b\xC3\xBC" literal is
  // split because a hex escape takes in every hex digit after it, so the "c" of "cher" would
  // become part of it.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://nimbra.example/privacy", true},
      {"http://nimbra.example/", true},
      {"HTTPS://Nimbra.Example/a?b=c&d=$(e)", true},
      {"hTtP://x", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://nimbra.example/", false},
      {"nimbra.example", false},
      {"", false},
      {" https://nimbra.example/", false},
      {"https://nimbra.example/a b", false},
      {"https://nimbra.example/\n--help", false},
      {"https://nimbra.example/\t", false},
      {std::string("https://nimbra.example/\0x", 24), false},
      {"https://nimbra.example/\x7F", false},
      {"https://b\xC3\xBC"
       "cher.example/",
       false},
      {"-https://nimbra.example/", false},
      {"https://nimbra.example/" + std::string(9000, 'a'), false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(eng::isOpenableWebUrl(url), ok) << url;
}

TEST(WebOpen, RefusedAddressesAreLoggedAndNeverReachTheOpener) {
  int calls = 0;
  auto previousHook = eng::setWebOpenHook([&](const std::vector<std::string>&) { ++calls; });
  // The sink and the hook write to this test's locals by reference, so neither may stay installed
  // after the test returns.
  std::vector<std::string> lines;
  auto previousSink = eng::setLogSink(
      [&](eng::LogLevel, std::string_view text) { lines.push_back(std::string(text)); });
  EXPECT_FALSE(eng::openWebUrl("file:///etc/passwd"));
  EXPECT_FALSE(eng::openWebUrl("https://x/\x01"));
  eng::setLogSink(previousSink);
  eng::setWebOpenHook(previousHook);
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "web page not opened (only http:// and https:// addresses are opened): "
            "\"file:///etc/passwd\"");
  // The control character \x01 shows up as "?" in the log line, so an address cannot put raw
  // control bytes into the log.
  EXPECT_NE(lines[1].find("\"https://x/?\""), std::string::npos) << lines[1];
}

TEST(WebOpen, TheHookSeesTheOpenerAndTheAddressAsTwoArguments) {
  std::vector<std::vector<std::string>> seen;
  auto previous =
      eng::setWebOpenHook([&](const std::vector<std::string>& argv) { seen.push_back(argv); });
  EXPECT_TRUE(eng::openWebUrl("https://nimbra.example/a;b|c`d`"));
  eng::setWebOpenHook(previous);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"xdg-open", "https://nimbra.example/a;b|c`d`"}));
}

// Starts a real process as the opener: a small program that writes its arguments to a file. The
// address is full of shell syntax; it must arrive as one argument, literally, and run nothing.
TEST(WebOpen, TheOpenerGetsTheAddressLiterallyWithoutAShell) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nimbra_web_open_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path opener = dir / "opener";
  const std::filesystem::path out = dir / "args.txt";
  const std::filesystem::path pwned = dir / "pwned";
  {
    // The script writes the argument count and the first argument to a .tmp file and then renames
    // it. The wait below looks only for args.txt, so that file must not appear half written. The
    // inner block closes the stream, so the script is complete before it is run.
    std::ofstream script(opener);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
           << out.string() << ".tmp\" \"" << out.string() << "\"\n";
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

  // ${IFS} stands where a shell command would need a space, since a real space would make the
  // address unopenable. If a shell did read the address, either substitution would create the
  // "pwned" file.
  const std::string url = "https://nimbra.example/$(touch${IFS}" + pwned.string() +
                          ");`touch${IFS}" + pwned.string() + "`&x='1'";
  const std::string previous = eng::setWebOpenerProgram(opener.string());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(eng::openWebUrl(url));
  // Starting the opener does not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  eng::setWebOpenerProgram(previous);

  // The opener runs on its own, so its output is awaited for up to 500 rounds of 10 ms, about 5
  // seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(out));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // The leading "1" is the script's argument count: an address split into pieces would give a
  // higher number.
  EXPECT_EQ(text.str(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(pwned));
  std::filesystem::remove_all(dir);
}

TEST(WebOpen, AMissingOpenerIsAnErrorNotASuccess) {
  const std::string previous = eng::setWebOpenerProgram("nimbra-no-such-opener-program");
  std::vector<std::string> lines;
  auto previousSink = eng::setLogSink(
      [&](eng::LogLevel, std::string_view text) { lines.push_back(std::string(text)); });
  EXPECT_FALSE(eng::openWebUrl("https://nimbra.example/"));
  eng::setLogSink(previousSink);
  eng::setWebOpenerProgram(previous);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("could not start \"nimbra-no-such-opener-program\""), std::string::npos)
      << lines[0];
}

}  // namespace

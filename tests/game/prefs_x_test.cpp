/*
 * Checks how settings become stored values and come back: booleans as the integers 1 and 0, string
 * lists as a Base64 block, a bar and the joined entries. The block holds a type byte and then one
 * length per entry, so a reader must decode it before it can cut the text. Tests either write
 * through PrefsX and inspect the raw value with prefs(), or plant a raw value and read it.
 * LogCapture is created before the call under test, because the messages are checked too.
 */
#include "game/core/prefs_x.h"

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "game/core/base64.h"

namespace {

using List = std::vector<std::string>;

class PrefsXTest : public CoreTest {};

TEST_F(PrefsXTest, BooleansAreOneOrZeroAndOnlyOneReadsTrue) {
  ASSERT_TRUE(PrefsX::SetBool("custom", true));
  EXPECT_EQ(prefs().getInt("custom", -1), 1);
  EXPECT_TRUE(PrefsX::GetBool("custom"));
  ASSERT_TRUE(PrefsX::SetBool("custom", false));
  EXPECT_EQ(prefs().getInt("custom", -1), 0);
  EXPECT_FALSE(PrefsX::GetBool("custom", true));

  // The fallback counts only for a missing key: the stored 2 is not 1, so it reads false even
  // though the fallback is true.
  prefs().setInt("odd", 2);
  EXPECT_FALSE(PrefsX::GetBool("odd", true));
  EXPECT_FALSE(PrefsX::GetBool("missing"));
  EXPECT_TRUE(PrefsX::GetBool("missing", true));
}

TEST_F(PrefsXTest, StoresTheDocumentedTextForCatEmptyDog) {
  ASSERT_TRUE(PrefsX::SetStringArray(PrefsX::infCustomWordsKey, List{"CAT", "", "DOG"}));
  // The literal pins the stored form; a round trip alone would also pass if writer and reader
  // changed together. The empty entry adds no characters after the bar, so only its length keeps
  // it in the list.
  EXPECT_EQ(prefs().getString(PrefsX::infCustomWordsKey), "AwMAAw==|CATDOG");
  EXPECT_EQ(PrefsX::GetStringArray(PrefsX::infCustomWordsKey), (List{"CAT", "", "DOG"}));
}

TEST_F(PrefsXTest, ListsRoundTrip) {
  // Base64 contains no bar, so the first one ends the block and bars inside entries do no harm.
  // 255 is the longest entry a single length byte can describe.
  const std::vector<List> cases = {
      {"A"},
      {""},
      {"", ""},
      {"HELLO", "WORLD", "x|y", "||"},                    // the separator inside entries
      {"\xC3\xA9t\xC3\xA9", "\xD0\x9C\xD0\x98\xD0\xA0"},  // two-byte characters
      {"\xF0\x9F\x98\x80",
       "a\xF0\x9F\x9A\x80"
       "b"},  // astral: two units each
      {std::string(255, 'W'), "Z"},
  };
  for (const List& list : cases) {
    ASSERT_TRUE(PrefsX::SetStringArray("k", list));
    EXPECT_EQ(PrefsX::GetStringArray("k"), list) << prefs().getString("k");
  }
}

TEST_F(PrefsXTest, LengthBytesCountUtf16Units) {
  // é is one unit, the rocket emoji two: 1 + 2 = 3, and "x" 1.
  ASSERT_TRUE(PrefsX::SetStringArray("k", List{"\xC3\xA9\xF0\x9F\x9A\x80", "x"}));
  const std::string stored = prefs().getString("k");
  const auto block = base64::decode(stored.substr(0, stored.find('|')));
  ASSERT_TRUE(block);
  // The leading 3 is the type byte, followed by the lengths 3 and 1. Counted in UTF-8 bytes, the
  // first entry would be 2 + 4 = 6.
  EXPECT_EQ(*block, (std::vector<std::uint8_t>{3, 3, 1}));
}

TEST_F(PrefsXTest, RefusedListsWriteNothing) {
  // A valid value is planted first, so a refused write that cleared or replaced it would show.
  prefs().setString("k", "AwE=|Q");
  struct Case {
    const char* name;
    std::optional<PrefsX::StringArray> list;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"missing list", std::nullopt, "Can't save an empty string array when setting k"},
      {"empty list", PrefsX::StringArray{}, "Can't save an empty string array when setting k"},
      {"missing entry", PrefsX::StringArray{"A", std::nullopt, "B"},
       "Can't save null entries in the string array when setting k"},
      {"entry too long", PrefsX::StringArray{"A", std::string(256, 'L')},
       "Can't save entries longer than 255 characters in the string array when setting k"},
      {"not UTF-8", PrefsX::StringArray{"\xFF"},
       "Can't save text that is not UTF-8 in the string array when setting k"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_FALSE(PrefsX::SetStringArray("k", c.list)) << c.name;
    EXPECT_TRUE(log.has(eng::LogLevel::Error, c.error)) << c.name;
    EXPECT_EQ(prefs().getString("k"), "AwE=|Q") << c.name;
  }
}

TEST_F(PrefsXTest, DamagedValuesReadAsEmptyWithTheirError) {
  struct Case {
    const char* name;
    std::string stored;
    std::string error;
  };
  const std::string corrupt = "Corrupt preference file for words";
  // A wrong type byte has its own message, apart from damage. Lengths are checked against the text
  // too: they may not ask for more than is there, nor end between the two units of one character.
  const std::vector<Case> cases = {
      {"no bar", "AwMAAwCATDOG", corrupt},
      {"bar first", "|CAT", corrupt},
      {"bar at 3", "AwM|CAT", corrupt},
      {"empty value", "", corrupt},
      {"bad Base64 letter", "Aw!A|CAT", corrupt},
      {"Base64 not a multiple of 4", "AwMAA|CAT", corrupt},
      {"padding in the middle", "Aw==AwMA|CAT", corrupt},
      {"type byte 1", "AQM=|CAT", "words is not a string array"},
      {"runs past the end", "AwME|CATDOG", corrupt},
      {"cuts an astral character", "AwE=|\xF0\x9F\x98\x80", corrupt},
      {"not UTF-8 after the bar", "AwI=|\xFF\xFE", corrupt},
  };
  for (const Case& c : cases) {
    prefs().setString("words", c.stored);
    LogCapture log;
    EXPECT_TRUE(PrefsX::GetStringArray("words").empty()) << c.name;
    EXPECT_TRUE(log.has(eng::LogLevel::Error, c.error)) << c.name;
  }
}

TEST_F(PrefsXTest, MissingKeyAndZeroEntriesAreQuietlyEmpty) {
  LogCapture log;
  EXPECT_TRUE(PrefsX::GetStringArray("nothing").empty());
  // A block without lengths is a valid empty list, unlike the empty text among the damaged values,
  // so nothing is logged.
  prefs().setString("none", "Aw==|");
  EXPECT_TRUE(PrefsX::GetStringArray("none").empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(PrefsXTest, TextAfterTheLastEntryIsReportedButTheEntriesSurvive) {
  prefs().setString("words", "AwI=|ABextra");
  LogCapture log;
  // Two of the seven characters belong to the entry; the other five, "extra", cause only a
  // warning.
  EXPECT_EQ(PrefsX::GetStringArray("words"), (List{"AB"}));
  EXPECT_TRUE(log.hasContaining(eng::LogLevel::Warning, "words has 5 bytes after its last entry"));
}

TEST_F(PrefsXTest, NoStoreIsAnErrorNotACrash) {
  eng::Prefs::setCurrent(nullptr);
  LogCapture log;
  EXPECT_FALSE(PrefsX::SetBool("b", true));
  EXPECT_TRUE(PrefsX::GetBool("b", true));
  EXPECT_FALSE(PrefsX::SetStringArray("k", List{"A"}));
  EXPECT_TRUE(PrefsX::GetStringArray("k").empty());
  EXPECT_TRUE(log.hasContaining(eng::LogLevel::Error, "no store is open"));
}

TEST(Base64, MatchesTheStandardVectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},
  };
  for (const auto& [plain, encoded] : cases) {
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(base64::encode(bytes), encoded);
    // decode returns an optional, so the empty vector for empty input stays distinct from the
    // missing result for bad input.
    EXPECT_EQ(base64::decode(encoded), bytes) << encoded;
  }
  // Refused are wrong lengths, padding before the end or without data, spaces, and the '-' of the
  // URL-safe alphabet.
  for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v Yg==", "Zm-v", "====", "Zg==Zg=="}) {
    EXPECT_FALSE(base64::decode(bad)) << bad;
  }
}

}  // namespace

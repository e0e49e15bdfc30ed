// The desktop's local identity: the settings first, then what the player typed once, then asking.
#include <gtest/gtest.h>

#include <optional>

#include "engine/prefs.h"
#include "engine/world.h"
#include "platform/signin/desktop_signin.h"

namespace {

using signin::Identity;
using signin::LocalIdentity;

class LocalIdentityTest : public ::testing::Test {
 protected:
  // LocalIdentity is handed no store and uses the current one, a process-wide pointer. The members
  // are initialised before this body runs, so prefs already exists.
  LocalIdentityTest() { eng::Prefs::setCurrent(prefs.get()); }
  // Cleared here because the destructor body runs before prefs is destroyed, so the pointer never
  // dangles.
  ~LocalIdentityTest() override { eng::Prefs::setCurrent(nullptr); }

  // The callback must come before resolve() returns, since it writes to locals. The called flag
  // tells an answer of nobody from no answer at all.
  std::optional<Identity> resolve(LocalIdentity& local) {
    std::optional<Identity> got;
    bool called = false;
    local.resolve([&](std::optional<Identity> who) {
      got = std::move(who);
      called = true;
    });
    EXPECT_TRUE(called);
    return got;
  }

  std::unique_ptr<eng::Prefs> prefs = eng::Prefs::inMemory();
  int asked = 0;
  std::optional<Identity> answer;
  // Answers at once, with whatever answer holds at that moment, so a test changes the player's
  // reply just by assigning it between calls.
  signin::AskIdentity ask = [this](std::function<void(std::optional<Identity>)> done) {
    ++asked;
    done(answer);
  };
};

TEST_F(LocalIdentityTest, TheSettingsWinAndNobodyIsAsked) {
  // The spaces around the name are there to be trimmed.
  LocalIdentity local(" Desk Pilot ", "desk@example.org", ask);
  auto who = resolve(local);
  ASSERT_TRUE(who);
  EXPECT_EQ(who->name, "Desk Pilot");
  EXPECT_EQ(who->email, "desk@example.org");
  EXPECT_EQ(asked, 0);
}

TEST_F(LocalIdentityTest, ThePlayerIsAskedOnceAndAnAnswerThatIsNoIdentityIsNotKept) {
  LocalIdentity local("", "", ask);
  // One fault each: no name, no @ in the address, no dot after the @, and a space inside the
  // address.
  for (const Identity& bad : {Identity{"", "a@b.org"}, Identity{"Ana", "ana"},
                              Identity{"Ana", "ana@b"}, Identity{"Ana", "a na@b.org"}}) {
    answer = bad;
    EXPECT_FALSE(resolve(local)) << bad.name << " " << bad.email;
  }
  answer = std::nullopt;  // cancelled
  EXPECT_FALSE(resolve(local));
  // Nothing was stored by the refusals or the cancel, so the next resolve() is free to ask again.
  EXPECT_FALSE(prefs->hasKey(LocalIdentity::EMAIL_KEY));

  answer = Identity{"  Ana Kovac", "ana@example.org "};
  auto who = resolve(local);
  ASSERT_TRUE(who);
  EXPECT_EQ(who->name, "Ana Kovac");
  EXPECT_EQ(who->email, "ana@example.org");
  const int asks = asked;
  // A different reply is made ready, so asking again would show both in the email and in the
  // count.
  answer = Identity{"Someone Else", "else@example.org"};
  who = resolve(local);
  ASSERT_TRUE(who);
  EXPECT_EQ(who->email, "ana@example.org");
  EXPECT_EQ(asked, asks);
}

TEST_F(LocalIdentityTest, WithNobodyToAskThereIsNoIdentity) {
  // A name without an email is not enough, and with no function to ask, resolve() must still call
  // back, with nothing.
  LocalIdentity local("Ana", "", nullptr);
  EXPECT_FALSE(resolve(local));
}

TEST_F(LocalIdentityTest, FacebookWithoutAnAppIdLogsInTheLocalIdentity) {
  eng::World world;
  signin::DesktopSignInSettings settings;
  settings.localName = "Desk Pilot";
  settings.localEmail = "desk@example.org";
  int opened = 0;
  // The last argument takes the place of opening a browser: it reports success but counts the
  // calls, and the count must stay 0.
  auto packages = signin::makeDesktopSignIn(world, settings, ask, [&](const std::string&) {
    ++opened;
    return true;
  });
  signin::FacebookSdk& fb = *packages.facebook;
  bool initialised = false;
  fb.init([&] { initialised = true; }, nullptr);
  std::optional<signin::LoginResult> login;
  fb.logInWithReadPermissions({"public_profile", "email"},
                              [&](const signin::LoginResult& r) { login = r; });
  // The login was requested before any step, so these frames have to bring both the init callback
  // and the login result.
  for (int i = 0; i < 3; ++i) world.step();
  ASSERT_TRUE(initialised);
  ASSERT_TRUE(login);
  EXPECT_FALSE(login->cancelled);
  EXPECT_TRUE(fb.isLoggedIn());
  std::optional<signin::GraphResult> graph;
  fb.api("/me?fields=name,email", signin::HttpMethod::GET, {},
         [&](const signin::GraphResult& r) { graph = r; });
  for (int i = 0; i < 2; ++i) world.step();
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->resultDictionary.at("name"), "Desk Pilot");
  EXPECT_EQ(graph->resultDictionary.at("email"), "desk@example.org");
  // Only the length of the id is checked; its digits are not part of what this test promises.
  EXPECT_EQ(graph->resultDictionary.at("id").size(), 15u);
  EXPECT_EQ(fb.graphBaseUrl(), "");
  EXPECT_EQ(fb.currentAccessToken()->tokenString, "");
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(asked, 0);

  // Google the same way: no browser, the same person.
  std::optional<signin::SignInTask> task;
  packages.google->signIn([&](const signin::SignInTask& t) { task = t; });
  for (int i = 0; i < 2; ++i) world.step();
  // The task must have arrived and also hold a result; the checks after it read through both.
  ASSERT_TRUE(task && task->result);
  EXPECT_EQ(task->result->email, "desk@example.org");
  EXPECT_FALSE(task->result->imageUrl);
  EXPECT_EQ(opened, 0);
}

}  // namespace

// The engine's HTTP against servers on 127.0.0.1: forms, pictures, TLS, limits, abandoning.
#include "engine/http.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/behaviour.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/world.h"
#include "loopback_server.h"
#include "scoped_env.h"

namespace {

using eng::Http;
using eng::HttpRequest;

// Runs frames until `request` is done (real time passes: the server is another thread).
bool runUntilDone(eng::World& world, const std::shared_ptr<HttpRequest>& request,
                  int maxFrames = 3000) {
  // The done check comes before each step, so a request that has already finished costs no frame.
  // With the default count the sleeps alone allow at least 3000 x 2 ms = 6 s, well past the 2000
  // ms and 300 ms timeouts set below.
  for (int i = 0; i < maxFrames && !request->isDone(); ++i) {
    world.step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Asked again after the loop, so a request that finishes in the very last frame still counts as
  // done.
  return request->isDone();
}

// Each test gets a fresh world, so frame counts start over. `world` must stay declared before
// `http`, because members are initialised in declaration order and the reference is obtained from
// the world.
class HttpTest : public ::testing::Test {
 protected:
  eng::World world;
  Http& http = Http::of(world);
};

TEST(UrlEncodeForm, KeepsOrderAndEncodesLikeABrowserForm) {
  struct Case {
    eng::FormFields fields;
    std::string encoded;
  };
  // A space becomes "+", so a literal "+" has to become %2B to stay distinct. Text is escaped byte
  // by byte: "ä" is two UTF-8 bytes and gives %C3%A4. "*-._" pass unchanged while "~" turns into
  // %7E.
  const Case cases[] = {
      {{}, ""},
      {{{"b", "2"}, {"a", "1"}}, "b=2&a=1"},
      {{{"nickname", "ana maria"}}, "nickname=ana+maria"},
      {{{"x", "a&b=c+d%"}}, "x=a%26b%3Dc%2Bd%25"},
      {{{"mail", "ä@ж.rs"}}, "mail=%C3%A4%40%D0%B6.rs"},
      {{{"keep", "Az09*-._"}, {"empty", ""}}, "keep=Az09*-._&empty="},
      {{{"w", "-1"}, {"s", "a/b~c"}}, "w=-1&s=a%2Fb%7Ec"},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::urlEncodeForm(c.fields), c.encoded);
}

TEST_F(HttpTest, AFormPostArrivesInOrderWhileFramesGoOn) {
  testnet::LoopbackServer server;
  server.answer("/echo", {200, "{\"success\":1}", "application/json", false, /*hold=*/true});
  auto request = http.post(server.base() + "/echo", {{"z", "last? no, first"}, {"a", "ü"}});
  // The reply is held back: frames keep running and the request stays open.
  for (int i = 0; i < 30; ++i) {
    world.step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(request->isDone());
  // Exactly the 30 steps above; this has to be read before runUntilDone adds more frames.
  EXPECT_EQ(world.time().frameCount, 30u);
  server.release();
  ASSERT_TRUE(runUntilDone(world, request));
  EXPECT_FALSE(request->result().failed()) << request->result().error;
  EXPECT_EQ(request->result().status, 200);
  EXPECT_EQ(request->result().body, "{\"success\":1}");
  const auto got = server.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].body, "z=last%3F+no%2C+first&a=%C3%BC");
  EXPECT_EQ(got[0].contentType, "application/x-www-form-urlencoded");
}

TEST_F(HttpTest, ARoutineWaitsForTheReplyAndGoesOnInTheFrameItArrives) {
  testnet::LoopbackServer server;
  server.answer("/r", {200, "ok"});
  struct Waiter : eng::Behaviour {
    NIMBRA_COMPONENT(Waiter)
   public:
    std::shared_ptr<HttpRequest> request;
    // 0 means the routine has not resumed yet; the loop below relies on that to know when to stop.
    std::uint64_t doneFrame = 0;
    std::string body;
    eng::Routine wait(std::string url) {
      request = Http::of(world()).post(url, {});
      // The awaited request is passed by reference, and the member `request` keeps it alive while
      // the routine is suspended.
      co_await eng::waitHttp(*request);
      doneFrame = eng::Time::frameCount();
      body = request->result().body;
    }
  };
  world.registerScene(5, "S", [](eng::Scene& s) { s.createObject("W").addComponent<Waiter>(); });
  world.loadSceneAsync(5);
  world.step();
  auto* w = world.find("W")->getComponent<Waiter>();
  w->startRoutine(w->wait(server.base() + "/r"));
  for (int i = 0; i < 3000 && w->doneFrame == 0; ++i) {
    // Stepping comes before the look at `w->request`, which is null until the routine's body has
    // posted.
    world.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Once the request is seen done, the routine must have resumed within this same step. If it
    // resumed a frame late, doneFrame would still be 0 here and the comparison would fail.
    if (w->request->isDone()) {
      EXPECT_EQ(w->doneFrame, eng::Time::frameCount());
    }
  }
  EXPECT_EQ(w->body, "ok");
}

// `name` doubles as the server path and the label in failure messages; `errorHas` is a part the
// error text must contain.
struct FailureCase {
  const char* name;
  testnet::Canned reply;
  const char* errorHas;
};

TEST_F(HttpTest, FailuresEndTheRequestWithAnErrorText) {
  eng::HttpOptions limits;
  // 64 * 1024 = 65536, the number the two "longer than" cases expect in the error text.
  limits.maxReplyBytes = 64 * 1024;
  limits.totalTimeoutMs = 2000;
  http.setOptions(limits);
  testnet::LoopbackServer server;
  // 1 << 20 is 1048576 bytes, 16 times the limit. The chunked variant announces no length, so the
  // excess shows only as the 16384-byte pieces add up: the fifth brings the total to 81920.
  const std::string big(1 << 20, 'x');
  const FailureCase cases[] = {
      {"http500", {500, "{\"success\":1}"}, "500"},
      {"http404", {404, "nope"}, "404"},
      {"hugeWithLength", {200, big}, "longer than 65536"},
      {"hugeChunked", {200, big, "text/html", /*chunked=*/true}, "longer than 65536"},
  };
  for (const FailureCase& c : cases) {
    server.answer(std::string("/") + c.name, c.reply);
    auto request = http.post(server.base() + "/" + c.name, {{"a", "1"}});
    ASSERT_TRUE(runUntilDone(world, request)) << c.name;
    // The status decides: the 500 reply counts as failed although its body says success.
    EXPECT_TRUE(request->result().failed()) << c.name;
    EXPECT_NE(request->result().error.find(c.errorHas), std::string::npos)
        << c.name << ": " << request->result().error;
  }
}

TEST_F(HttpTest, RefusedConnectionsAndSilentServersFailInsteadOfHanging) {
  // The system picks a port for a server that is destroyed at the end of the block, which leaves a
  // port number with nothing listening on it.
  int closedPort = 0;
  {
    testnet::LoopbackServer gone;
    closedPort = gone.port();
  }
  auto refused = http.post("http://127.0.0.1:" + std::to_string(closedPort) + "/x", {});
  ASSERT_TRUE(runUntilDone(world, refused));
  EXPECT_TRUE(refused->result().failed());
  // Status 0 stands for no HTTP reply at all, unlike the 404 and 500 cases, where a reply did
  // come.
  EXPECT_EQ(refused->result().status, 0);

  eng::HttpOptions quick;
  // Far shorter than the 20 s for which the server holds a reply, so the client gives up first.
  // The server's destructor releases the held handler, so the test does not sit out those 20 s.
  quick.totalTimeoutMs = 300;
  http.setOptions(quick);
  testnet::LoopbackServer server;
  server.answer("/slow", {200, "late", "text/html", false, /*hold=*/true});
  auto slow = http.post(server.base() + "/slow", {});
  ASSERT_TRUE(runUntilDone(world, slow));
  EXPECT_TRUE(slow->result().failed());
  // The first letter is left out so that "Timed out" and "timed out" both match.
  EXPECT_NE(slow->result().error.find("imed out"), std::string::npos) << slow->result().error;
}

TEST_F(HttpTest, TlsIsVerifiedAgainstTheSystemStoreOrTheGivenCaFile) {
  // The process id keeps test processes running at the same time out of each other's key files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra_tls_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(testnet::makeCertificate(dir)) << "the openssl tool is needed for this test";
  testnet::LoopbackServer server(dir / "cert.pem", dir / "key.pem");
  server.answer("/t", {200, "secret"});

  // Self-signed: the system's store does not know it.
  auto untrusted = http.post(server.base(true) + "/t", {});
  ASSERT_TRUE(runUntilDone(world, untrusted));
  EXPECT_TRUE(untrusted->result().failed());
  EXPECT_EQ(untrusted->result().body, "");

  eng::HttpOptions trusting;
  // A self-signed certificate is its own issuer, so the server's certificate file can serve as the
  // CA file.
  trusting.caFile = dir / "cert.pem";
  http.setOptions(trusting);
  auto trusted = http.post(server.base(true) + "/t", {});
  ASSERT_TRUE(runUntilDone(world, trusted));
  EXPECT_FALSE(trusted->result().failed()) << trusted->result().error;
  EXPECT_EQ(trusted->result().body, "secret");
  // Trusting the certificate does not trust another name: "localhost" is not in it.
  auto wrongName = http.post("https://localhost:" + std::to_string(server.port()) + "/t", {});
  ASSERT_TRUE(runUntilDone(world, wrongName));
  EXPECT_TRUE(wrongName->result().failed());
  // Stopped before its certificate folder is removed. The destructor calls stop() again, which is
  // harmless because the thread is no longer joinable.
  server.stop();
  std::filesystem::remove_all(dir);
}

TEST_F(HttpTest, PicturesAreDecodedIntoTexturesAndOtherFilesFail) {
  testnet::LoopbackServer server;
  // Width and height differ so that swapping them would show.
  eng::Image img(3, 2, eng::Color{1, 0, 0, 1});
  const auto png = eng::encodePng(img);
  server.answer("/p.png", {200, std::string(png.begin(), png.end()), "image/png"});
  // Sent with status 200, so the failure has to come from decoding the body, not from the status.
  server.answer("/no.png", {200, "<html>not a picture</html>"});
  auto good = http.getPicture(server.base() + "/p.png");
  auto bad = http.getPicture(server.base() + "/no.png");
  auto missing = http.getPicture(server.base() + "/missing.png");
  ASSERT_TRUE(runUntilDone(world, good));
  ASSERT_TRUE(runUntilDone(world, bad));
  ASSERT_TRUE(runUntilDone(world, missing));
  ASSERT_FALSE(good->result().failed()) << good->result().error;
  ASSERT_TRUE(good->result().texture);
  EXPECT_EQ(good->result().texture->width(), 3);
  EXPECT_EQ(good->result().texture->height(), 2);
  EXPECT_TRUE(bad->result().failed());
  EXPECT_FALSE(bad->result().texture);
  EXPECT_TRUE(missing->result().failed());
  EXPECT_NE(missing->result().error.find("404"), std::string::npos);
  // All three requests run together and may arrive in any order; whichever came first, it must be
  // a GET.
  EXPECT_EQ(server.received().at(0).method, "GET");
}

TEST_F(HttpTest, ARequestNobodyHoldsIsAbandoned) {
  testnet::LoopbackServer server;
  // Held, so neither request can complete by itself while the in-flight count is being checked.
  server.answer("/held", {200, "x", "text/html", false, /*hold=*/true});
  struct Owner : eng::Behaviour {
    NIMBRA_COMPONENT(Owner)
   public:
    // The weak pointer lets the test watch the request without keeping it alive, and the shared
    // holder outlives the component, so it can still be read after the owner is destroyed.
    std::shared_ptr<std::weak_ptr<HttpRequest>> seen;
    eng::Routine send(std::string url) {
      // This local in the routine's frame is the only strong reference, so destroying the routine
      // lets the request go.
      auto request = Http::of(world()).post(url, {});
      *seen = request;
      co_await eng::waitHttp(*request);
    }
  };
  world.registerScene(5, "S", [](eng::Scene& s) { s.createObject("O").addComponent<Owner>(); });
  world.loadSceneAsync(5);
  world.step();
  eng::Object* o = world.find("O");
  auto seen = std::make_shared<std::weak_ptr<HttpRequest>>();
  // Must be set before the routine starts, since send() writes through it.
  o->getComponent<Owner>()->seen = seen;
  o->getComponent<Owner>()->startRoutine(o->getComponent<Owner>()->send(server.base() + "/held"));
  auto dropped = http.post(server.base() + "/held", {});
  world.step();
  EXPECT_EQ(http.inFlight(), 2u);
  dropped.reset();
  world.step();
  EXPECT_EQ(http.inFlight(), 1u);
  // The owner goes away: its routine ends and the request with it.
  world.destroy(*o);
  world.step();
  EXPECT_TRUE(seen->expired());
  // One more step is given before the in-flight count is read, as after dropped.reset() above.
  world.step();
  EXPECT_EQ(http.inFlight(), 0u);
}

TEST(TemporaryCachePath, IsTheGamesFolderInTheXdgCacheHome) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra_cache_" + std::to_string(::getpid()));
  ScopedEnv cache("XDG_CACHE_HOME", dir.string());
  EXPECT_EQ(eng::temporaryCachePath(), dir / "nimbra");
  // The test never creates this folder itself, so its existence shows that the call above made it.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "nimbra"));
  // A relative value is not a base folder: the home's cache is used instead.
  cache.set("relative/dir");
  EXPECT_NE(eng::temporaryCachePath(), std::filesystem::path("relative/dir/nimbra"));
  std::filesystem::remove_all(dir);
}

}  // namespace

// Scene 0, the main menu: the menu controller on the camera object, the bootstrap, the music
// player and the sound board's sources, the scrolling backgrounds, the menu canvas with its
// panels and an overlay canvas for what must show over any scene (dialogs, the start overlay, the
// new-rocket message). Object names are listed in docs/scenes.md.
#include <array>
#include <string>

#include "content/kit/play_layout.h"
#include "content/menu/menu_animations.h"
#include "content/menu/menu_media.h"
#include "content/menu/menu_ui.h"
#include "content/scenes.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "game/ads/ad_banner.h"
#include "game/ads/ad_full_screen.h"
#include "game/ads/ad_reward.h"
#include "game/levels/bg_music.h"
#include "game/menu/main_menu_script.h"

namespace content {
namespace {

using namespace eng::ui;
using menu::button;
using menu::iconButton;
using menu::INK;
using menu::label;
using menu::picture;
using menu::PICTURE_IN_FRAME;
using menu::rect;
using menu::stretched;
using menu::wideButton;
using Menu = eng::Ref<MainMenuScript>;

// The menu lies under every other scene: its canvas below theirs, its backgrounds behind their
// sprites, so a screen on top always takes the touches meant for it.
constexpr int MENU_CANVAS_ORDER = -100;
constexpr int OVERLAY_CANVAS_ORDER = 100;
// The dialogs sit above everything a scene draws, the level's white screen (100) included.
constexpr int DIALOG_CANVAS_ORDER = 200;
constexpr int BACKGROUND_ORDER = -1000;

const eng::Color GOLD{1.0f, 0.80f, 0.25f, 1};
const eng::Color DIM{0.02f, 0.02f, 0.08f, 0.7f};
const eng::Color SHADOW{0.12f, 0.10f, 0.30f, 0.55f};

// Where the sound board's files are, by source; source 4 plays one-shots and 5 is the music.
const std::array<const char*, MainMenuScript::SOURCE_COUNT> SOURCE_FILES = {"shield_power_up",
                                                                            "light_power_up",
                                                                            "high_score_loop",
                                                                            "spikes_warning_loop",
                                                                            "",
                                                                            "",
                                                                            "ping",
                                                                            "pong",
                                                                            "button_click",
                                                                            "button_click_error"};
const std::array<const char*, MainMenuScript::CLIP_COUNT> CLIP_FILES = {"pick_up_astro",
                                                                        "rocket_chosen",
                                                                        "switch_day_night",
                                                                        "destroy_enemies",
                                                                        "heart_on",
                                                                        "heart_off",
                                                                        "ice",
                                                                        "spike_ball",
                                                                        "new_rocket_unlocked",
                                                                        "reverse",
                                                                        "slow_down",
                                                                        "teleport",
                                                                        "ufo_enter",
                                                                        "shield_impact",
                                                                        "level_completed",
                                                                        "near_enemy_bonus",
                                                                        "ufo_destroy_comet",
                                                                        "black_hole",
                                                                        "game_over",
                                                                        "win_gifts"};
const std::array<const char*, 3> MUSIC_FILES = {"music_first_planet", "music_second_planet",
                                                "music_menu"};
// The loops repeat until stopped; the 7-second power-up sounds end by themselves.
constexpr std::array<bool, MainMenuScript::SOURCE_COUNT> SOURCE_LOOPS = {
    false, false, true, true, false, true, false, false, false, false};

// Decorations that spin while their panel shows: small stars about the panel.
void decorations(eng::Scene& scene, const std::string& prefix, eng::Object* parent,
                 const std::vector<eng::Vec2>& at, float size,
                 std::vector<eng::Ref<RectTransform>>& into) {
  for (std::size_t i = 0; i < at.size(); ++i) {
    eng::Object& o = rect(scene, prefix + std::to_string(i), parent, at[i], {size, size * 1.0f});
    auto& img = picture(o, "confetti_star", i % 2 ? GOLD : eng::Color{0.6f, 0.85f, 1, 1});
    img.raycastTarget = false;
    into.emplace_back(o.getComponent<RectTransform>());
  }
}

void buildSound(eng::Scene& scene, MainMenuScript& m) {
  eng::Object& musicObj = scene.createObject("BgMusic");
  auto& musicSource = musicObj.addComponent<eng::AudioSource>();
  musicSource.playOnAwake = false;
  musicSource.ignoreTimeScale = true;
  musicSource.setLoop(true);
  auto& music = musicObj.addComponent<BgMusic>();
  music.bgMusic = &musicSource;
  for (const char* f : MUSIC_FILES) music.musicArray.push_back(menu::music(f));

  eng::Object& board = scene.createObject("SoundBoard");
  for (int i = 0; i < MainMenuScript::SOURCE_COUNT; ++i) {
    if (i == MainMenuScript::SOUND_TYPE_BG_MUSIC) {
      m.audioComponentArray.emplace_back(&musicSource);
      continue;
    }
    eng::Object& o = scene.createObject("Source" + std::to_string(i), &board);
    auto& s = o.addComponent<eng::AudioSource>();
    s.playOnAwake = false;
    s.setLoop(SOURCE_LOOPS[static_cast<std::size_t>(i)]);
    if (*SOURCE_FILES[static_cast<std::size_t>(i)])
      s.clip = menu::sound(SOURCE_FILES[static_cast<std::size_t>(i)]);
    m.audioComponentArray.emplace_back(&s);
  }
  for (const char* f : CLIP_FILES) m.audioClips.push_back(menu::sound(f));
}

void buildBackgrounds(eng::Scene& scene, MainMenuScript& m) {
  // Drawn a hair taller (1.3 pixels at 1080 x 1920) than the 13.209 units the tiles are placed
  // apart, so no row of the clear colour peeks through where one copy meets the next; the top
  // and bottom rows of the pictures are the same colour, so the overlap does not show.
  constexpr float TILE_PIXELS_PER_UNIT = 191.9f;
  auto day = menu::sprite("bg_day", TILE_PIXELS_PER_UNIT);
  auto night = menu::sprite("bg_night", TILE_PIXELS_PER_UNIT);
  auto tile = [&](const char* name, const std::shared_ptr<const eng::Sprite>& sprite,
                  bool isNight) -> eng::SpriteRenderer& {
    eng::Object& o = scene.createObject(name);
    auto& r = o.addComponent<eng::SpriteRenderer>();
    r.sprite = sprite;
    r.sortingOrder = BACKGROUND_ORDER + (isNight ? 1 : 0);
    if (isNight) {
      r.color = {0.45f, 0.45f, 0.45f, 1};
      o.setActive(false);
    }
    return r;
  };
  m.bg1 = &tile("bg1", day, false).object();
  m.bg2 = &tile("bg2", day, false).object();
  m.bg3 = &tile("bg3", night, true);
  m.bg4 = &tile("bg4", night, true);
}

void buildMainPanel(eng::Scene& scene, eng::Object& canvas, MainMenuScript& m, const Menu& menu) {
  eng::Object& panel = stretched(scene, menu::MAIN_PANEL, &canvas);
  // A soft indigo drop under the gold title keeps it readable on the pale day sky.
  label(scene, "MenuTitleShadow", &panel, "NIMBRA", 170, {6, 680}, {1000, 240}, SHADOW);
  label(scene, "MenuTitle", &panel, "NIMBRA", 170, {0, 690}, {1000, 240}, GOLD);

  eng::Object& rocket = rect(scene, "MenuRocket", &panel, {0, 280}, {260, 390});
  m.rocketImage = &picture(rocket, "rocket_00", eng::Color::white(), true);
  m.rocketImage->raycastTarget = false;

  eng::Object& play =
      wideButton(scene, "PlayBtn", &panel, {0, -160}, {520, 210}, "button_primary", "PLAY", [menu] {
        if (menu) menu->loadCustomScene(MainMenuScript::allLvlsIndex);
      });
  m.playBtn = play.getComponent<RectTransform>();
  eng::Object& endless = wideButton(scene, "EndlessBtn", &panel, {0, -420}, {520, 180},
                                    "button_secondary", "ENDLESS", [menu] {
                                      if (menu) menu->loadCustomScene(MainMenuScript::infIndex);
                                    });
  m.infBtn = endless.getComponent<RectTransform>();

  iconButton(scene, "ProfileBtn", &panel, {-345, -700}, 180, "icon_profile", [menu] {
    if (menu) menu->loadCustomScene(MainMenuScript::profileIndex);
  });
  iconButton(scene, "SettingsBtn", &panel, {-115, -700}, 180, "icon_settings", [menu] {
    if (menu) menu->openSettings();
  });
  iconButton(scene, "CustomWordsBtn", &panel, {115, -700}, 180, "icon_custom_words", [menu] {
    if (menu) menu->openCustomInf();
  });
  iconButton(scene, "FactoryBtn", &panel, {345, -700}, 180, "icon_rocket_factory", [menu] {
    if (menu) menu->openRocketFactory(true);
  });

  // The signed-in user's picture; hidden until the sign-in shows it.
  eng::Object& frame = rect(scene, "ProfileFrame", &panel, {-410, 860}, {150, 150});
  picture(frame, "button_round").raycastTarget = false;
  eng::Object& prof = rect(scene, "ProfileImg", &frame, {0, 0}, {150, 150});
  m.profImg = &picture(prof, "profile_default");
  m.profImg->raycastTarget = false;
  // Fitted to the frame, drawn inside its rim.
  prof.addComponent<AspectRatioFitter>().aspectMode = AspectMode::FitInParent;
  prof.transform().setLocalScale({PICTURE_IN_FRAME, PICTURE_IN_FRAME, 1});
  frame.setActive(false);

  eng::Object& standard = stretched(scene, "NotPremiumObj", &panel);
  label(scene, "NotPremiumLabel", &standard, "Free edition", 40, {0, -880}, {800, 60}, INK);
  eng::Object& premium = stretched(scene, "PremiumObj", &panel);
  label(scene, "PremiumLabel", &premium, "Premium edition", 40, {0, -880}, {800, 60}, INK);
  m.NotPremiumObj = &standard;
  m.PremiumObj = &premium;

  decorations(scene, "MenuDeco", &panel,
              {{-420, 560},
               {430, 600},
               {-300, 420},
               {360, 380},
               {-440, 80},
               {440, 120},
               {-380, -280},
               {400, -300}},
              70, m.mainMenuRbs);
}

void buildSettingsPanel(eng::Scene& scene, eng::Object& canvas, MainMenuScript& m,
                        const Menu& menu) {
  eng::Object& panel = rect(scene, menu::SETTINGS_PANEL, &canvas, {0, 0}, {940, 1000});
  picture(panel, "panel");
  label(scene, "SettingsTitle", &panel, "Settings", 90, {0, 380}, {800, 130}, INK);

  eng::Object& musicIcon = rect(scene, "MusicIcon", &panel, {-340, 140}, {120, 120});
  picture(musicIcon, "icon_music", INK).raycastTarget = false;
  m.slider = &menu::slider(scene, "MusicSlider", &panel, {70, 140}, {560, 56}, "volume_high");
  m.slider->onValueChanged.addListener([menu](float v) {
    if (menu) menu->changeMusic(v);
  });
  eng::Object& soundIcon = rect(scene, "SoundIcon", &panel, {-340, -100}, {120, 120});
  picture(soundIcon, "icon_sound", INK).raycastTarget = false;
  m.slider2 = &menu::slider(scene, "SoundSlider", &panel, {70, -100}, {560, 56}, "volume_high");
  m.slider2->onValueChanged.addListener([menu](float v) {
    if (menu) menu->changeSound(v);
  });

  wideButton(scene, "SettingsSaveBtn", &panel, {0, -350}, {420, 160}, "button_primary", "SAVE",
             [menu] {
               if (menu) menu->saveAndCloseBtnClicked();
             });
  for (const char* art : {"volume_off", "volume_low", "volume_high"})
    m.spritesVolume.push_back(menu::sprite(art));

  decorations(scene, "SettingsDeco", &panel,
              {{-400, 575},
               {400, 575},
               {-505, 250},
               {505, 250},
               {-505, -250},
               {505, -250},
               {-400, -575},
               {400, -575}},
              64, m.settingsRbs);
}

void buildCustomInfPanel(eng::Scene& scene, eng::Object& canvas, MainMenuScript& m,
                         const Menu& menu) {
  // The panel fills the canvas and the card hangs from its top edge: raising that edge (the menu
  // does, while a word is typed) lifts the card, fields and all, above the phone's keyboard.
  eng::Object& panel = stretched(scene, menu::CUSTOM_INF_PANEL, &canvas);
  // At rest the card's top is 400 under the screen's top edge: raised, it just reaches it.
  eng::Object& card = rect(scene, "CustomInfCard", &panel, {0, -400}, {940, 1160});
  auto* cardRect = card.getComponent<RectTransform>();
  cardRect->setAnchors({0.5f, 1}, {0.5f, 1});
  cardRect->pivot = {0.5f, 1};
  picture(card, "panel");
  label(scene, "CustomInfTitle", &card, "Your words", 90, {0, 470}, {640, 130}, INK);
  for (int i = 0; i < 3; ++i) {
    const float y = 240 - 270.0f * i;
    eng::Object& f =
        rect(scene, "CustomWordField" + std::to_string(i), &card, {-70, y}, {620, 130});
    // An ink frame round a white face: where to type stands out on the pale card.
    picture(f, "", INK);
    eng::Object& face = stretched(scene, "CustomWordFace" + std::to_string(i), &f);
    face.getComponent<RectTransform>()->stretch(5, 5, 5, 5);
    picture(face, "").raycastTarget = false;
    eng::Object& t = stretched(scene, "CustomWordText" + std::to_string(i), &f);
    t.getComponent<RectTransform>()->stretch(24, 0, 24, 0);
    auto& text = t.addComponent<Text>();
    text.fontSize = 64;
    text.color = INK;
    text.alignment = TextAnchor::MiddleLeft;
    text.raycastTarget = false;
    eng::Object& h = stretched(scene, "CustomWordHint" + std::to_string(i), &f);
    h.getComponent<RectTransform>()->stretch(24, 0, 24, 0);
    auto& hint = h.addComponent<Text>();
    hint.text = "Type a word";
    hint.fontSize = 52;
    hint.color = {INK.r, INK.g, INK.b, 0.7f};
    hint.alignment = TextAnchor::MiddleLeft;
    hint.raycastTarget = false;
    auto& field = f.addComponent<InputField>();
    field.textComponent = &text;
    field.placeholder = &hint;
    field.characterLimit = MainMenuScript::CUSTOM_WORD_MAX_LETTERS;
    field.onClick.addListener([menu] {
      if (menu) menu->onClickInputField();
    });
    m.inputFieldList.emplace_back(&field);
    Text& best = label(scene, "CustomHighScore" + std::to_string(i), &card, "", 40, {-70, y - 90},
                       {620, 50}, INK);
    best.object().setActive(false);
    m.customHighScoreList.emplace_back(&best);
    iconButton(scene, "CustomPlayBtn" + std::to_string(i), &card, {330, y}, 130, "icon_play",
               [menu, i] {
                 if (menu) menu->openInfLvlWithCustomString(i);
               });
  }
  // Other keys are refused with the error click: say what is taken.
  label(scene, "CustomInfHelp", &card, "Letters A to Z, up to 32 in a word", 44, {0, -480},
        {820, 70}, INK);
  iconButton(scene, "CustomInfBackBtn", &card, {385, 490}, 110, "icon_menu", [menu] {
    if (menu) menu->onBackCustomInf();
  });
  decorations(scene, "CustomInfDeco", &card,
              {{-430, 550}, {-430, -550}, {430, -550}, {-470, 0}, {470, 0}, {0, -550}}, 60,
              m.customInfRbs);
}

void buildFactoryPanel(eng::Scene& scene, eng::Object& canvas, MainMenuScript& m,
                       const Menu& menu) {
  eng::Object& panel = rect(scene, menu::FACTORY_PANEL, &canvas, {0, 0}, {1020, 1780});
  picture(panel, "panel");
  // The title keeps clear of the stars on its left and the back button on its right.
  label(scene, "FactoryTitle", &panel, "Rocket factory", 72, {0, 780}, {640, 110}, INK);
  eng::Object& astroIcon = rect(scene, "FactoryAstroIcon", &panel, {-60, 670}, {90, 90});
  picture(astroIcon, "icon_astronaut", eng::Color::white(), true).raycastTarget = false;
  // The count starts just right of the icon, so longer counts grow away from it.
  m.numAstroFactoryTxt =
      &label(scene, "FactoryAstroCount", &panel, "0", 64, {125, 670}, {230, 100}, INK);
  m.numAstroFactoryTxt->alignment = TextAnchor::MiddleLeft;
  iconButton(scene, "FactoryBackBtn", &panel, {420, 780}, 120, "icon_menu", [menu] {
    if (menu) menu->onBackRocketFactory(true);
  });

  eng::Object& grid = rect(scene, "RocketsParent", &panel, {0, -40}, {820, 1200});
  auto& layout = grid.addComponent<GridLayoutGroup>();
  // Room under each rocket for its price, so the number never sits on the exhaust.
  layout.cellSize = {185, 195};
  layout.spacing = {20, 56};
  layout.constraint = GridConstraint::FixedColumnCount;
  layout.constraintCount = 4;
  layout.childAlignment = TextAnchor::UpperCenter;
  m.rocketsParent = &grid;
  for (int i = 0; i < MainMenuScript::ROCKET_COUNT; ++i) {
    eng::Object& r = rect(scene, "Rocket" + std::to_string(i), &grid, {0, 0}, {185, 195});
    picture(r, "rocket_locked_a", eng::Color::white(), true);
    button(r, [menu, i] {
      if (menu) menu->setRocket(i);
    });
    if (i > 0)
      label(scene, "RocketPrice" + std::to_string(i), &r,
            std::to_string(i * MainMenuScript::rocketPosMultiplier), 34, {0, -124}, {185, 44}, INK);
  }
  for (int i = 0; i < MainMenuScript::ROCKET_COUNT; ++i) {
    std::string n = i < 10 ? "0" + std::to_string(i) : std::to_string(i);
    // The level's rocket flies at kit::ROCKET_SCALE, so its sprite carries the inverse of it
    // (the factory's images ignore pixels per unit).
    m.spritesPlayer.push_back(menu::sprite("rocket_" + n, 400 * kit::ROCKET_SCALE));
  }
  m.spriteRocketLocked = {menu::sprite("rocket_locked_a", 400),
                          menu::sprite("rocket_locked_b", 400)};

  // Elements 0 and 1 spin; 2 and 3 are the toast's purchase and earn parts (below).
  decorations(scene, "FactoryDeco", &panel, {{-420, 805}, {-350, 735}}, 56, m.rocketFactoryRbs);

  eng::Object& toast = rect(scene, "msgImg", &panel, {0, -720}, {920, 330});
  picture(toast, "panel_dark");
  button(toast, [menu] {
    if (menu) menu->onMsgToastClick();
  });
  toast.addComponent<eng::Animator>(menu::toastController()).updateMode =
      eng::AnimatorUpdateMode::UnscaledTime;
  // The dark glass twice over: once lets the rockets under it show through the words.
  eng::Object& backing = stretched(scene, "ToastBacking", &toast);
  picture(backing, "panel_dark").raycastTarget = false;
  // Messages differ in length: the largest size that fits inside the border, wrapped.
  Text& toastText = label(scene, "ToastText", &toast, "", 60, {0, 62}, {800, 150});
  toastText.bestFit = true;
  toastText.minSize = 28;
  toastText.maxSize = 60;
  eng::Object& play = rect(scene, "playImg", &toast, {0, -85}, {340, 110});
  picture(play, "button_primary");
  button(play, [menu] {
    if (menu) menu->onMsgPlayBtnClick();
  });
  eng::Object& buy = stretched(scene, "ToastBuyPart", &play);
  label(scene, "ToastBuyLabel", &buy, "BUY", 48, {0, 0}, {340, 110}, INK);
  eng::Object& earn = stretched(scene, "ToastEarnPart", &play);
  label(scene, "ToastEarnLabel", &earn, "EARN MORE", 44, {0, 0}, {340, 110}, INK);
  earn.setActive(false);
  m.rocketFactoryRbs.emplace_back(buy.getComponent<RectTransform>());
  m.rocketFactoryRbs.emplace_back(earn.getComponent<RectTransform>());
  toast.setActive(false);
  m.msgImg = &toast;
}

void buildOverlay(eng::Scene& scene, MainMenuScript& m, const Menu& menu) {
  eng::Object& overlay = scene.createObject("OverlayCanvas");
  overlay.addComponent<RectTransform>();
  overlay.addComponent<Canvas>().sortingOrder = OVERLAY_CANVAS_ORDER;

  // First start: covers the screen while the first level opens.
  eng::Object& startHolder = stretched(scene, "StartGameHolder", &overlay);
  eng::Object& start = stretched(scene, "StartGameImg", &startHolder);
  picture(start, "", {0.05f, 0.04f, 0.16f, 1});
  label(scene, "StartGameLabel", &start, "Get ready!", 110, {0, 0}, {1000, 200}, GOLD);
  startHolder.setActive(false);
  m.startGameImg = &start;

  eng::Object& dialogs = scene.createObject("DialogCanvas");
  dialogs.addComponent<RectTransform>();
  dialogs.addComponent<Canvas>().sortingOrder = DIALOG_CANVAS_ORDER;

  eng::Object& loadingHolder = stretched(scene, "LoadingDialogHolder", &dialogs);
  picture(loadingHolder, "", DIM);
  eng::Object& loading = rect(scene, "LoadingDialog", &loadingHolder, {0, 0}, {700, 300});
  picture(loading, "panel_dark");
  label(scene, "LoadingLabel", &loading, "Loading...", 70, {0, 0}, {650, 200});
  loadingHolder.setActive(false);
  m.loadingDialog = &loading;

  // Signing in on a computer with no provider set up: a name and an e-mail address, asked once.
  eng::Object& identityHolder = stretched(scene, "LocalIdentityHolder", &dialogs);
  picture(identityHolder, "", DIM);
  eng::Object& identity = rect(scene, "LocalIdentityDialog", &identityHolder, {0, 0}, {940, 900});
  picture(identity, "panel_dark");
  label(scene, "LocalIdentityTitle", &identity, "Sign in on this computer", 64, {0, 350},
        {880, 100});
  label(scene, "LocalIdentityInfo", &identity,
        "Kept on this computer and\nsent to the game's server", 40, {0, 225}, {880, 110});
  auto field = [&](const char* name, const char* hintText, float y, ContentType type,
                   int limit) -> InputField& {
    eng::Object& f = rect(scene, name, &identity, {0, y}, {820, 130});
    picture(f, "button_secondary");
    eng::Object& t = stretched(scene, std::string(name) + "Text", &f);
    t.getComponent<RectTransform>()->stretch(30, 0, 30, 0);
    auto& text = t.addComponent<Text>();
    text.fontSize = 52;
    text.color = INK;
    text.alignment = TextAnchor::MiddleLeft;
    text.raycastTarget = false;
    eng::Object& h = stretched(scene, std::string(name) + "Hint", &f);
    h.getComponent<RectTransform>()->stretch(30, 0, 30, 0);
    auto& hint = h.addComponent<Text>();
    hint.text = hintText;
    hint.fontSize = 48;
    hint.color = {INK.r, INK.g, INK.b, 0.7f};
    hint.alignment = TextAnchor::MiddleLeft;
    hint.raycastTarget = false;
    auto& input = f.addComponent<InputField>();
    input.textComponent = &text;
    input.placeholder = &hint;
    input.contentType = type;
    input.characterLimit = limit;
    return input;
  };
  m.localNameField = &field("LocalNameField", "Your name", 80, ContentType::Standard, 40);
  m.localEmailField =
      &field("LocalEmailField", "E-mail address", -80, ContentType::EmailAddress, 254);
  wideButton(scene, "LocalIdentityOkBtn", &identity, {-210, -310}, {360, 140}, "button_primary",
             "SIGN IN", [menu] {
               if (menu) menu->onLocalIdentityAnswer(true);
             });
  wideButton(scene, "LocalIdentityCancelBtn", &identity, {210, -310}, {360, 140},
             "button_secondary", "CANCEL", [menu] {
               if (menu) menu->onLocalIdentityAnswer(false);
             });
  identityHolder.setActive(false);
  m.localIdentityDialog = &identity;

  eng::Object& errorHolder = stretched(scene, "ErrorDialogHolder", &dialogs);
  picture(errorHolder, "", DIM);
  eng::Object& error = rect(scene, "ErrorDialog", &errorHolder, {0, 0}, {860, 560});
  picture(error, "panel_dark");
  m.errorMsg = &label(scene, "ErrorMsgText", &error, MainMenuScript::DEFAULT_ERROR_TEXT, 60,
                      {0, 80}, {800, 300});
  wideButton(scene, "ErrorDialogOkBtn", &error, {0, -170}, {340, 140}, "button_primary", "OK",
             [menu] {
               if (menu) {
                 menu->startStopBtnClickedSound(MainMenuScript::SOUND_TYPE_BTN_CLICK);
                 menu->turnOffErrorMsgDialog();
               }
             });
  errorHolder.setActive(false);
  m.errorMsgDialog = &error;

  // The new-rocket message: RocketNew's parent and grandparent are shown and hidden together.
  eng::Object& msg = rect(scene, "NewRocketMsg", &overlay, {0, 560}, {900, 420});
  eng::Object& card = stretched(scene, "NewRocketCard", &msg);
  picture(card, "panel_dark");
  button(card, [menu] {
    if (menu) menu->forceOpenTheFactory();
  });
  // The text keeps clear of the rocket on its left and of the card's rim on its right.
  eng::ui::Text& newRocketText =
      label(scene, "NewRocketLabel", &card, "New rocket ready!\nTap to open the factory", 46,
            {100, 0}, {580, 300});
  newRocketText.bestFit = true;
  newRocketText.minSize = 34;
  newRocketText.maxSize = 46;
  eng::Object& rocketNew = rect(scene, "RocketNew", &card, {-320, 0}, {200, 300});
  m.rocketNew = &picture(rocketNew, "rocket_01", eng::Color::white(), true);
  m.rocketNew->raycastTarget = false;
  rocketNew.addComponent<eng::Animator>(menu::pulseController()).updateMode =
      eng::AnimatorUpdateMode::UnscaledTime;
  card.setActive(false);
  msg.setActive(false);
}

}  // namespace

void buildMainMenuScene(eng::Scene& scene) {
  eng::Object& cameraObj = scene.createObject("MainCamera");
  auto& m = cameraObj.addComponent<MainMenuScript>();
  Menu menu(&m);

  scene.createObject("EventSystem").addComponent<EventSystem>();
  buildSound(scene, m);
  buildBackgrounds(scene, m);

  // The advertising controllers outlive every screen that calls them.
  eng::Object& ads = scene.createObject("AdControllers");
  scene.createObject("adBanner", &ads).addComponent<adBanner>();
  scene.createObject("adFullScreen", &ads).addComponent<adFullScreen>();
  scene.createObject("adReward", &ads).addComponent<adReward>();

  eng::Object& canvas = scene.createObject("MenuCanvas");
  canvas.addComponent<RectTransform>();
  canvas.addComponent<Canvas>().sortingOrder = MENU_CANVAS_ORDER;
  canvas.addComponent<eng::Animator>(menu::menuPanelsController()).updateMode =
      eng::AnimatorUpdateMode::UnscaledTime;
  m.canvas = &canvas;
  buildMainPanel(scene, canvas, m, menu);
  buildSettingsPanel(scene, canvas, m, menu);
  buildCustomInfPanel(scene, canvas, m, menu);
  buildFactoryPanel(scene, canvas, m, menu);
  for (const char* p : {menu::SETTINGS_PANEL, menu::CUSTOM_INF_PANEL, menu::FACTORY_PANEL})
    canvas.findChild(p)->setActive(false);

  buildOverlay(scene, m, menu);
}

}  // namespace content

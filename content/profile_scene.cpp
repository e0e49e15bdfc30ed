// Scene 1, the profile screen over the menu: the profile controller and the gallery's receiver,
// and one canvas with the three tabs (profile, leaderboard, gifts), the tab bar, the back button
// and the dialogs. The menu's scrolling sky shows through; everything sits on the menu's panels.
// Object names are listed in docs/scenes.md.
#include <string>

#include "content/menu/menu_media.h"
#include "content/menu/menu_ui.h"
#include "content/profile_gifts_ui.h"
#include "content/scenes.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "game/online/profile_manager.h"
#include "game/online/zod.h"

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
using Profile = eng::Ref<ProfileManager>;

// Over the menu's canvas, under its overlay (the loading and error dialogs stay on top).
constexpr int PROFILE_CANVAS_ORDER = 0;

// The brighter gold is for letters and stars: titles, star decorations, badges and the scores in
// the leaderboard rows.
const eng::Color GOLD{1.0f, 0.80f, 0.25f, 1};
const eng::Color SHADOW{0.12f, 0.10f, 0.30f, 0.55f};
// Mostly opaque, so an open dialog stands out while the tab behind it can still be made out.
const eng::Color DIM{0.02f, 0.02f, 0.08f, 0.7f};

// Calls `fn` on the live profile controller.
std::function<void()> on(const Profile& p, void (ProfileManager::*fn)()) {
  // The closure keeps its own copy of the reference and tests it at every click, so a button
  // pressed when the controller is gone does nothing. Capturing a plain pointer here would lose
  // that check.
  return [p, fn] {
    if (p) (p.get()->*fn)();
  };
}

// Writes the text twice, first dark and then gold, because the later sibling is drawn over the
// earlier one. The shadow lies 5 right and 6 down: for y = 850 it is centred on (5, 844). What
// comes back is the parent, not either label.
eng::Object& title(eng::Scene& scene, const std::string& name, eng::Object* parent,
                   const std::string& text, float y) {
  label(scene, name + "Shadow", parent, text, 92, {5, y - 6}, {760, 130}, SHADOW);
  label(scene, name, parent, text, 92, {0, y}, {760, 130}, GOLD);
  return *parent;
}

// The profile's button labels are lettered a little smaller than the menu's.
eng::Object& wideButton(eng::Scene& scene, const std::string& name, eng::Object* parent,
                        eng::Vec2 pos, eng::Vec2 size, const std::string& art,
                        const std::string& text, std::function<void()> onClick) {
  return menu::wideButton(scene, name, parent, pos, size, art, text, std::move(onClick), 0.34f);
}

// The round frame with a picture that keeps its proportions inside it.
eng::ui::Image& framedPicture(eng::Scene& scene, const std::string& frameName,
                              const std::string& imageName, eng::Object* parent, eng::Vec2 pos,
                              float size) {
  // The frame is the outer object and the picture its child. Only the picture is returned, so a
  // caller that needs the frame, for a button or a badge, goes through the picture's parent.
  eng::Object& frame = rect(scene, frameName, parent, pos, {size, size});
  picture(frame, "button_round");
  eng::Object& img = rect(scene, imageName, &frame, {0, 0}, {size, size});
  auto& image = picture(img, "profile_default");
  // Taps pass through the picture to the frame, where the profile tab puts its button.
  image.raycastTarget = false;
  // Fitting fills the frame's rectangle; the scale keeps a square picture inside the round rim
  // (and a leaderboard row's picture off the row's border).
  img.addComponent<AspectRatioFitter>().aspectMode = AspectMode::FitInParent;
  img.transform().setLocalScale({PICTURE_IN_FRAME, PICTURE_IN_FRAME, 1});
  return image;
}

// Two mirrored pairs of stars: even indices are on the left and pale blue, odd ones on the right
// and gold. Their transforms are appended to the controller's list in the order of the positions,
// and taps go through them.
void decorations(eng::Scene& scene, eng::Object* parent, ProfileManager& p) {
  const eng::Vec2 at[] = {{-430, 620}, {430, 620}, {-440, 180}, {440, 180}};
  for (int i = 0; i < 4; ++i) {
    eng::Object& o = rect(scene, "ProfileDeco" + std::to_string(i), parent, at[i], {70, 70});
    picture(o, "confetti_star", i % 2 ? GOLD : eng::Color{0.6f, 0.85f, 1, 1}).raycastTarget = false;
    p.menuRbs.emplace_back(o.getComponent<RectTransform>());
  }
}

// Splits the tab in two: what goes under hideableElements disappears with one switch, while the
// picture, nickname and statistics hang directly on the content and stay for the sharing layout.
// Only the star transforms are handed to the controller from here, so the rest can be reached just
// by name or place in the hierarchy; rename or move objects with care.
void buildProfileTab(eng::Scene& scene, eng::Object& canvas, ProfileManager& p,
                     const Profile& prof) {
  eng::Object& content = stretched(scene, "profileContent", &canvas);

  // Shown only while a picture is being taken for sharing, at the top of the frame.
  eng::Object& promo = rect(scene, "nimbraPromoImg", &content, {0, 790}, {820, 250});
  picture(promo, "promo", eng::Color::white(), true).raycastTarget = false;
  // It covers y from 665 to 915, the same band as the title and the astronaut counter, so
  // hideableElements has to be off while this is on.
  promo.setActive(false);

  eng::Object& hideable = stretched(scene, "hideableElements", &content);
  title(scene, "ProfileTitle", &hideable, "Profile", 850);
  eng::Object& astroIcon = rect(scene, "ProfileAstroIcon", &hideable, {-70, 735}, {80, 80});
  picture(astroIcon, "icon_astronaut", eng::Color::white(), true).raycastTarget = false;
  Text& astro = label(scene, "numAstroProfileTxt", &hideable, "0", 60, {110, 735}, {260, 90}, INK);
  astro.alignment = TextAnchor::MiddleLeft;
  decorations(scene, &hideable, p);

  // The picture: a tap opens its options, or the sign-in for a player who is not signed in.
  eng::ui::Image& img = framedPicture(scene, "ProfImgBtn", "profImg", &content, {0, 500}, 320);
  // The button belongs on the round frame, which is the parent that framedPicture gave the
  // picture. The picture itself is used only if it had no parent.
  button(img.object().parent() ? *img.object().parent() : img.object(),
         on(prof, &ProfileManager::clickOnImgInProfile));
  // A child of the frame, so it moves with it. The frame reaches 160 from its middle and the star
  // 163, which puts it on the upper right corner, just over the edge.
  eng::Object& badge = rect(scene, "premiumAppImg", img.object().parent(), {118, 118}, {90, 90});
  picture(badge, "confetti_star", GOLD).raycastTarget = false;

  Text& nick = label(scene, "nicknameTxt", &content, ProfileManager::LOG_IN_TEXT, 76, {0, 280},
                     {900, 110}, INK);
  // A long nickname shrinks from 76 down to 40 to stay within the 900 wide box.
  nick.bestFit = true;
  nick.minSize = 40;
  nick.maxSize = 76;
  eng::Object& premiumTxt = rect(scene, "premiumAppTxt", &content, {0, 205}, {500, 50});
  auto& pt = premiumTxt.addComponent<Text>();
  pt.text = "Premium pilot";
  pt.fontSize = 40;
  pt.color = INK;
  pt.alignment = TextAnchor::MiddleCenter;
  pt.raycastTarget = false;

  eng::Object& edit = rect(scene, "editBtn", &hideable, {0, 150}, {240, 90});
  picture(edit, "button_secondary");
  button(edit, on(prof, &ProfileManager::changeNicknameDialog));
  label(scene, "editTxt", &edit, "EDIT", 40, {0, 0}, {240, 90}, INK);
  // This hint covers y from 115 to 215 and the edit button 105 to 195, so they are alternatives
  // for one place: the hint for a player who is not logged in, the button for one who is.
  label(scene, "descTxt", &hideable,
        "Tap the picture to log in:\nkeep your progress, join the leaderboard", 36, {0, 165},
        {860, 100}, INK);

  // The statistics; the sharing layout moves the block down under the promotional picture.
  eng::Object& stats = rect(scene, "statHolder", &content, {0, 820}, {920, 470});
  auto* statsRect = stats.getComponent<RectTransform>();
  // Anchored to the bottom edge, so the 820 above is counted up from there and not from the
  // middle. On a canvas 1920 high that puts the block's middle 140 below the centre.
  statsRect->setAnchors({0.5f, 0}, {0.5f, 0});
  picture(stats, "panel");
  // The two arrays run in parallel: a caption belongs to the value name at the same index, so
  // reorder or extend them together, along with the loop's count.
  const char* names[] = {"highScoreTxtNum", "lvlsCompletedTxtNum", "rocketsTxtNum", "astroTxtNum"};
  const char* captions[] = {"Endless high score", "Levels completed", "Rockets",
                            "Astronauts collected"};
  for (int i = 0; i < 4; ++i) {
    // The rows fall at 165, 55, -55 and -165, evenly about the middle. Each is 90 high, which
    // leaves 20 between rows and 25 inside the panel's top and bottom edges.
    const float y = 165 - 110.0f * i;
    Text& c = label(scene, std::string(names[i]) + "Caption", &stats, captions[i], 48, {-115, y},
                    {560, 90}, INK);
    c.alignment = TextAnchor::MiddleLeft;
    Text& v = label(scene, names[i], &stats, "0", 56, {285, y}, {240, 90}, INK);
    v.alignment = TextAnchor::MiddleRight;
  }
  // The panel's corners are at 460 and 235 from its middle, so these two stars sit on the upper
  // corners and stick out by 5.
  eng::Object& deco2a = rect(scene, "premiumAppImg2a", &stats, {-430, 205}, {70, 70});
  picture(deco2a, "confetti_star", GOLD).raycastTarget = false;
  eng::Object& deco2b = rect(scene, "premiumAppImg2b", &stats, {430, 205}, {70, 70});
  picture(deco2b, "confetti_star", GOLD).raycastTarget = false;

  // Log in and log out share one position, so only one of them should be visible at a time. This
  // one needs its own closure because manageDialogs takes an argument, which the on helper cannot
  // pass.
  wideButton(scene, "LogInBtn", &hideable, {-235, -540}, {420, 140}, "button_primary", "LOG IN",
             [prof] {
               if (prof) prof->manageDialogs(ProfileManager::DIALOG_LOG_IN);
             });
  wideButton(scene, "LogOutBtn", &hideable, {-235, -540}, {420, 140}, "button_secondary", "LOG OUT",
             on(prof, &ProfileManager::showLogOutDialog));
  wideButton(scene, "ShareBtn", &hideable, {235, -540}, {420, 140}, "button_primary", "SHARE",
             on(prof, &ProfileManager::onClickScreenCaptureButton));
}

// Nests three rectangles for scrolling: the panel that takes the drag, a masked viewport that cuts
// the rows off, and the list that moves inside it. The controller receives the list and a row
// template and fills the list itself.
void buildLeaderboardTab(eng::Scene& scene, eng::Object& canvas, ProfileManager& p) {
  eng::Object& content = stretched(scene, "leaderboardContent", &canvas);
  title(scene, "LeaderboardTitle", &content, "Best pilots", 850);

  eng::Object& view = rect(scene, "LeaderboardView", &content, {0, 20}, {980, 1300});
  picture(view, "panel");
  eng::Object& clip = stretched(scene, "LeaderboardViewport", &view);
  // The margins keep rows off the panel's border: the viewport is 940 wide and 1252 high, so a 920
  // wide row has 10 to spare on each side.
  clip.getComponent<RectTransform>()->stretch(20, 24, 20, 24);
  clip.addComponent<RectMask2D>();
  eng::Object& list = rect(scene, "contentListUsers", &clip, {0, 0}, {920, 0});
  auto* listRect = list.getComponent<RectTransform>();
  // Anchors and pivot are both at the top middle, so the list hangs from the viewport's top edge
  // and added height extends it downwards, with the first row staying in view.
  listRect->setAnchors({0.5f, 1}, {0.5f, 1});
  listRect->pivot = {0.5f, 1};
  auto& grid = list.addComponent<GridLayoutGroup>();
  // The same size as the row template below; change both together. Ten rows, for example, take 6 +
  // 10 * 170 + 9 * 14 = 1832, more than the viewport shows at once.
  grid.cellSize = {920, 170};
  grid.spacing = {0, 14};
  grid.padding.top = 6;
  grid.constraint = GridConstraint::FixedColumnCount;
  grid.constraintCount = 1;
  grid.childAlignment = TextAnchor::UpperCenter;
  auto& scroll = view.addComponent<ScrollRect>();
  scroll.horizontal = false;
  scroll.vertical = true;
  scroll.content = listRect;
  scroll.viewport = clip.getComponent<RectTransform>();
  p.contentListUsers = &list;

  // One row: the player's picture, nickname and high score. Copies of it go into the list.
  eng::Object& row = rect(scene, "profRow", &content, {0, 0}, {920, 170});
  picture(row, "panel_dark");
  // The picture ends at x = -300 and the texts begin at -260. The nickname and score boxes are
  // stacked with 5 between them, so a larger font needs the row laid out again.
  framedPicture(scene, "profImgRowFrame", "profImgRow", &row, {-370, 0}, 140);
  Text& n = label(scene, "nicknameRowTxt", &row, "", 52, {90, 32}, {700, 70});
  n.alignment = TextAnchor::MiddleLeft;
  n.bestFit = true;
  n.minSize = 30;
  n.maxSize = 52;
  Text& s = label(scene, "highScoreRowTxt", &row, "", 42, {90, -38}, {700, 60}, GOLD);
  s.alignment = TextAnchor::MiddleLeft;
  // The template hangs on the tab and not in the list, so the grid gives it no cell, and it is
  // switched off so that it is never seen as a row.
  row.setActive(false);
  p.profRowTemplate = &row;
}

// Where the dialog cards sit: over the wheel, clear above the gifts tab's status plate, so the
// plate under the dimmed backdrop never lines up with a card's lower edge like a second card.
constexpr float DIALOG_Y = 200;

// A dialog card on the common backdrop: a message and its buttons, one under another.
eng::Object& dialog(eng::Scene& scene, eng::Object& backdrop, const std::string& name,
                    const std::string& text, float height) {
  // The status plate's top is at -345 + 100 = -245. The tallest card, 820 high, ends at 200 - 410
  // = -210 and clears it by 35; a card of 890 or more would touch the plate.
  eng::Object& d = rect(scene, name, &backdrop, {0, DIALOG_Y}, {900, height});
  picture(d, "panel");
  // Placed from the top edge, so the message stays 120 below it whatever the card's height; in a
  // 760 high card that is y = 260.
  label(scene, name + "Text", &d, text, 56, {0, height * 0.5f - 120}, {800, 170}, INK);
  d.setActive(false);
  return d;
}

// All the cards are children of one backdrop and each starts switched off, so showing a dialog
// takes both the backdrop and its card. Every cancel button, whichever the card, goes to
// cancelLogInDialog, which therefore has to serve them all.
void buildDialogs(eng::Scene& scene, eng::Object& canvas, ProfileManager& p, const Profile& prof) {
  eng::Object& backdrop = stretched(scene, "loginOptions", &canvas);
  picture(backdrop, "", DIM);

  eng::Object& logIn = dialog(scene, backdrop, "logInParent", "Log in to keep your progress", 760);
  wideButton(scene, "LogInFacebookBtn", &logIn, {0, 60}, {620, 140}, "button_primary", "FACEBOOK",
             on(prof, &ProfileManager::loginWithFacebook));
  wideButton(scene, "LogInGoogleBtn", &logIn, {0, -110}, {620, 140}, "button_primary", "GOOGLE",
             on(prof, &ProfileManager::loginWithGoogle));
  wideButton(scene, "LogInCancelBtn", &logIn, {0, -270}, {420, 120}, "button_secondary", "CANCEL",
             on(prof, &ProfileManager::cancelLogInDialog));

  eng::Object& logOut = dialog(scene, backdrop, "logOutParent", "Log out?", 560);
  wideButton(scene, "LogOutConfirmBtn", &logOut, {0, -10}, {520, 140}, "button_primary", "LOG OUT",
             on(prof, &ProfileManager::logOutBtnClick));
  wideButton(scene, "LogOutCancelBtn", &logOut, {0, -170}, {420, 120}, "button_secondary", "CANCEL",
             on(prof, &ProfileManager::cancelLogInDialog));

  eng::Object& withPicture = dialog(scene, backdrop, "profOptionsParent1", "Your picture", 760);
  wideButton(scene, "PicGalleryBtn1", &withPicture, {0, 60}, {620, 140}, "button_primary",
             "NEW PICTURE", on(prof, &ProfileManager::openGallery));
  wideButton(scene, "PicRemoveBtn", &withPicture, {0, -110}, {620, 140}, "button_primary", "REMOVE",
             on(prof, &ProfileManager::removeProfileImage));
  wideButton(scene, "PicCancelBtn1", &withPicture, {0, -270}, {420, 120}, "button_secondary",
             "CANCEL", on(prof, &ProfileManager::cancelLogInDialog));

  // Differs from the card before only in its middle button, which brings the account's picture
  // back instead of removing the one in use.
  eng::Object& noPicture = dialog(scene, backdrop, "profOptionsParent2", "Your picture", 760);
  wideButton(scene, "PicGalleryBtn2", &noPicture, {0, 60}, {620, 140}, "button_primary",
             "NEW PICTURE", on(prof, &ProfileManager::openGallery));
  wideButton(scene, "PicActivateBtn", &noPicture, {0, -110}, {620, 140}, "button_primary",
             "ACCOUNT PICTURE", on(prof, &ProfileManager::activateProfileImage));
  wideButton(scene, "PicCancelBtn2", &noPicture, {0, -270}, {420, 120}, "button_secondary",
             "CANCEL", on(prof, &ProfileManager::cancelLogInDialog));

  eng::Object& nick = dialog(scene, backdrop, "newNicknameParent", "New nickname", 820);
  eng::Object& f = rect(scene, "nickEditText", &nick, {0, 90}, {720, 130});
  // The ink rectangle is the border: the face laid over it is 5 smaller on each side, and the rest
  // shows as a thin outline.
  picture(f, "", INK);
  eng::Object& face = stretched(scene, "nickEditFace", &f);
  face.getComponent<RectTransform>()->stretch(5, 5, 5, 5);
  // The face and the text ignore taps, so these reach the rectangle below, which holds the input
  // field.
  picture(face, "").raycastTarget = false;
  eng::Object& t = stretched(scene, "nickEditShown", &f);
  t.getComponent<RectTransform>()->stretch(24, 0, 24, 0);
  auto& text = t.addComponent<Text>();
  text.fontSize = 60;
  text.color = INK;
  text.alignment = TextAnchor::MiddleLeft;
  text.raycastTarget = false;
  auto& field = f.addComponent<InputField>();
  field.textComponent = &text;
  field.characterLimit = 20;
  label(scene, "descTxtNick", &nick, "Letters, digits, \".\" and \"_\" only", 42, {0, -25},
        {820, 70}, {0.75f, 0.10f, 0.12f, 1});
  wideButton(scene, "NickSaveBtn", &nick, {-210, -200}, {360, 130}, "button_primary", "SAVE",
             on(prof, &ProfileManager::clickSaveNewNickname));
  wideButton(scene, "NickCancelBtn", &nick, {210, -200}, {360, 130}, "button_secondary", "CANCEL",
             on(prof, &ProfileManager::cancelLogInDialog));

  // Hides every card at once, whatever its own state, so the scene opens without a dialog.
  backdrop.setActive(false);
  (void)p;
}

}  // namespace

// The order matters twice. The controller and the wheel come before the controls whose closures
// refer to them, and on the canvas the tabs come first, then the buttons, then the dialogs, so
// that later ones are drawn over earlier ones.
void buildProfileScene(eng::Scene& scene) {
  eng::Object& root = scene.createObject("ProfileManager");
  auto& p = root.addComponent<ProfileManager>();
  Profile prof(&p);
  p.defProfSprite = menu::sprite("profile_default");
  // The gallery calls back here when a picture was picked (or dropped on the window).
  auto& receiver = scene.createObject("ZodCallBack").addComponent<ZodCallBack>();
  receiver.onNotice = [prof](const std::string& notice) {
    if (prof) prof->showNotice(notice);
  };

  // The wheel's world objects, drawn under the canvas in the middle of the screen.
  eng::Object& gifts = scene.createObject("giftsObject");
  // The gifts tab is made of two objects, this one in the world and giftsContent on the canvas.
  // They have to be shown and hidden together, or the wheel would remain behind another tab.
  p.giftsObject = &gifts;

  eng::Object& canvas = scene.createObject("ProfileCanvas");
  canvas.addComponent<RectTransform>();
  canvas.addComponent<Canvas>().sortingOrder = PROFILE_CANVAS_ORDER;
  p.canvas = &canvas;

  buildProfileTab(scene, canvas, p, prof);
  buildLeaderboardTab(scene, canvas, p);
  eng::Object& giftsContent = stretched(scene, "giftsContent", &canvas);
  auto& wheel = scene.createObject("ProfileWheel").addComponent<ProfileWheel>();
  p.wheel = &wheel;
  eng::Ref<ProfileWheel> w(&wheel);
  // With no list given, the prizes are those of wheelPrizes. A list that does not fit the wheel
  // throws here and stops the building of the scene.
  p.wheelParts = buildGiftsTab(scene, giftsContent, gifts,
                               {[w] {
                                  if (w) w->spinIt();
                                },
                                on(prof, &ProfileManager::openPremiumPage)});

  iconButton(scene, "backBtn", &canvas, {-430, 850}, 130, "icon_menu", [prof] {
    if (prof) prof->loadMainMenu();
  });
  // The three tab buttons are given no action here, unlike the back button, so what a click does
  // has to be attached to them separately.
  iconButton(scene, "menuProfileBtn", &canvas, {-300, -830}, 190, "icon_profile");
  iconButton(scene, "leaderboardBtn", &canvas, {0, -830}, 190, "icon_leaderboard");
  iconButton(scene, "giftsBtn", &canvas, {300, -830}, 190, "icon_wheel");

  // Built last so that the dimmed backdrop covers the tabs, the back button and the tab bar.
  buildDialogs(scene, canvas, p, prof);
}

}  // namespace content

#!/usr/bin/env bash
# Retakes the pictures in docs/screenshots/ from the release build (build it first): the menu
# (its custom words at rest and while a word is typed), the map of every planet, the pause menu in
# both looks, the endless end screen and the wheel of fortune (turning, then at rest) through the
# script driver, the level pictures from their test, the profile screen's from its test against
# the reference server, the play pictures from the bot, the art contact sheet and the letter
# sheets. Full-size pictures are halved to 540x960 with rsvg-convert.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
out=$root/docs/screenshots
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}

for tool in sqlite3 rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "error: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x "$build/nimbra" ] || { echo "error: no $build/nimbra: cmake --preset release && cmake --build --preset release" >&2; exit 1; }

# A store of a player well into planet 3: levels up to 40 open, 35 astronauts, three deaths on
# level 40 (so the skip badge shows on level 41).
store() {
  mkdir -p "$1"
  sqlite3 "$1/prefs.sqlite" <<'SQL'
CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;
INSERT INTO prefs VALUES ('autoLoadLvl', 0);
-- Custom words CAT, an empty one and DOG; CAT has a best score of 120.
INSERT INTO prefs VALUES ('infCustomWordsKey', 'AwMAAw==|CATDOG');
INSERT INTO prefs VALUES ('CAT', 120);
INSERT INTO prefs VALUES ('playerPrefKey', '{"id":0,"astroNum":35,"highScore":0,"unlockedLvl":40,"chosenRocket":0,"wheelStatus":0,"loginMethod":-1,"askToLogin":1,"millisCreated":0,"millisActive":0,"spinnedWheelSeconds":0,"mail":"","nickname":"","profileImg":"","customImg":"","isLoggedIn":0,"isPremium":0,"rockets":"1_0","diedOnWhatLvl":40,"numOfDeathOnLvl":3}');
SQL
}

half() {
  cat >"$tmp/half.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="1080" height="1920"><image width="1080" height="1920" xlink:href="file://$1"/></svg>
SVG
  rsvg-convert -w 540 -h 960 "$tmp/half.svg" -o "$2"
}

drive() {
  store "$tmp/$1"
  "$build/nimbra" --headless --seed 1 --data-dir "$tmp/$1" --script - >"$tmp/$1.log" 2>&1
  if grep -q '"ok":false' "$tmp/$1.log"; then
    echo "error: the driver refused a command:" >&2
    grep '"ok":false' "$tmp/$1.log" >&2
    exit 1
  fi
}

# The wheel of fortune on the profile's gifts tab: turning (2.5 s into the free spin), then at rest
# with the offer of a second spin.
drive wheel <<EOF
step 60
click ProfileBtn
step 60
click LogInCancelBtn
step 30
click wheelBtn
step 150
screenshot $tmp/wheel_spin.png
step 600
screenshot $tmp/wheel_offer.png
EOF

drive menu <<EOF
step 60
screenshot $tmp/menu_main.png
click SettingsBtn
step 90
screenshot $tmp/menu_settings.png
click SettingsSaveBtn
step 90
click FactoryBtn
step 90
click Rocket3
step 40
screenshot $tmp/menu_factory.png
click ToastText
step 60
click FactoryBackBtn
step 90
click CustomWordsBtn
step 90
screenshot $tmp/menu_custom_words.png
click CustomWordField1
type moon
step 60
screenshot $tmp/menu_custom_words_typing.png
touch begin 540 100
step 1
touch end
step 30
click CustomInfBackBtn
step 90
click PlayBtn
step 60
screenshot $tmp/map_planet2.png
click 02w
step 60
screenshot $tmp/map_planet3.png
click 03w
step 60
screenshot $tmp/map_planet4.png
click 04w
step 60
screenshot $tmp/map_planet5.png
quit
EOF

drive pause <<EOF
step 60
click PlayBtn
step 60
click LevelBtn1
step 150
click Settings
step 90
screenshot $tmp/level_pause.png
click All Levels
step 90
click LevelBtn25
step 150
click Settings
step 90
screenshot $tmp/level_pause_dark.png
quit
EOF

# An endless run nobody steers: the letters carry the rocket up into the spikes, and its first
# score is a new best (rings and confetti on the end screen).
drive endless_end <<EOF
step 60
click EndlessBtn
step 1200
screenshot $tmp/endless_end.png
quit
EOF

# Level 4 is won within a few seconds: its picture is taken earlier than the others'. Level 14's
# is taken 4 s in, when its beam (dark for 3 s, then lit for 2) lies across the K's upper arm.
for shot in "4 2" "14 4" "20 6" "64 6" "86 6"; do
  set -- $shot
  "$build/tools/autoplay" --levels "$1-$1" --time-limit 90 --seed 1 --quiet --shot "$2" "$tmp" || true
done

# The endless run from the menu: a picture 4 s into the first run and one in its first jump.
"$build/tools/autoplay" --endless 1 --seed 1 --quiet --shot 4 "$tmp" >/dev/null || true

for f in "$tmp"/*.png; do half "$f" "$out/$(basename "$f")"; done

NIMBRA_SCREENSHOT_DIR=$out "$build/tests/nimbra_content_tests" --gtest_filter='LevelPictures.*' >/dev/null
NIMBRA_SCREENSHOT_DIR=$out "$build/tests/nimbra_online_tests" --gtest_filter='ProfileScreen.Pictures*' >/dev/null
cmake --build "$build" --target nimbra_art_sheet >/dev/null
cp "$build/art_sheet/contact_sheet_small.png" "$out/art_contact_sheet.png"
"$build/tools/letter_sheet" "$out" >/dev/null
echo "pictures written to $out"

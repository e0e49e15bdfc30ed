/*
 * Lists the sounds in one fixed table and ties each to the function that synthesises it. An entry
 * holds a recipe rather than samples: its last field is a lambda that calls a generator from the
 * effects or the music and wraps the result as Audio. Nothing is rendered until a caller runs that
 * lambda, so reading names, kinds or descriptions costs no synthesis. The clips and sources are
 * wrapped with one channel, the music with two.
 */
#include "catalogue.h"

#include "effects.h"
#include "music.h"

namespace synth {

namespace {

// Takes the buffer by value and moves it on, so a generator's temporary result reaches the Audio
// without its samples being copied. The sound effects in the table go through here.
Audio mono(Buffer b) {
  Audio a;
  a.channels.push_back(std::move(b));
  return a;
}

// The order of the two pushes fixes the layout: channel 0 is left and channel 1 is right. Each
// side is moved out of `s`, which is this function's own copy and is not used again.
Audio stereo(Stereo s) {
  Audio a;
  a.channels.push_back(std::move(s.left));
  a.channels.push_back(std::move(s.right));
  return a;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and pointers to its entries. Being const, it cannot be changed through them. C++ makes
// the first call's set-up happen once even when several threads arrive together.
const std::vector<CatalogueEntry>& catalogue() {
  // The number after the kind starts again at 0 for each kind, so it identifies a sound only
  // together with the kind: CLIP 0, SOURCE 0 and MUSIC 0 are three different sounds. It is not the
  // position in the table either: the sources go from 3 to 6, so ping.wav is the fifth source but
  // carries 6. Keep the numbers written out when adding or moving a row. The flag after it is true
  // for the two sources described as looping and for the music.
  static const std::vector<CatalogueEntry> SOUNDS = {
      {"pick_up_astro.wav", "SOUND_PICK_UP_ASTRO", Kind::CLIP, 0, false,
       "bright climbing bell chime with a sparkle", [] { return mono(pickUpAstro()); }},
      {"rocket_chosen.wav", "SOUND_ROCKET_CHOOSEN", Kind::CLIP, 1, false,
       "engines spool up, then two ready bells", [] { return mono(rocketChosen()); }},
      {"switch_day_night.wav", "SOUND_SWITCH_DAY_NIGHT", Kind::CLIP, 2, false,
       "pentatonic bell run through a whoosh", [] { return mono(switchDayNight()); }},
      {"destroy_enemies.wav", "SOUND_DESTROY_ENEMIES", Kind::CLIP, 3, false,
       "bomb explosion: boom, rumble and debris", [] { return mono(destroyEnemies()); }},
      {"heart_on.wav", "SOUND_HEART_ON", Kind::CLIP, 4, false,
       "climbing square-wave power-up arpeggio", [] { return mono(heartOn()); }},
      {"heart_off.wav", "SOUND_HEART_OFF", Kind::CLIP, 5, false,
       "hit: wobbling pitch drop over a thump", [] { return mono(heartOff()); }},
      {"ice.wav", "SOUND_ICE", Kind::CLIP, 6, false, "icy crackle with glassy tinkles",
       [] { return mono(ice()); }},
      {"spike_ball.wav", "SOUND_SPIKE_BALL", Kind::CLIP, 7, false,
       "metal clank of a ball on the letter", [] { return mono(spikeBall()); }},
      {"new_rocket_unlocked.wav", "SOUND_NEW_ROCKET_UNLOCKED", Kind::CLIP, 8, false,
       "drum roll into a brass arpeggio and bells", [] { return mono(newRocketUnlocked()); }},
      {"reverse.wav", "SOUND_REVERSE", Kind::CLIP, 9, false, "up-and-back, down-and-back swoop",
       [] { return mono(reverse()); }},
      {"slow_down.wav", "SOUND_SLOW_DOWN", Kind::CLIP, 10, false,
       "power-down: pitch and pulse run down", [] { return mono(slowDown()); }},
      {"teleport.wav", "SOUND_TELEPORT", Kind::CLIP, 11, false,
       "warp: rising whoosh and tone through a flanger", [] { return mono(teleport()); }},
      {"ufo_enter.wav", "SOUND_UFO_ENTER", Kind::CLIP, 12, false, "flying-saucer warble",
       [] { return mono(ufoEnter()); }},
      {"shield_impact.wav", "SOUND_SHIELD_IMPACT", Kind::CLIP, 13, false,
       "zap and ring off the force field", [] { return mono(shieldImpact()); }},
      {"level_completed.wav", "SOUND_LEVEL_COMPLETED", Kind::CLIP, 14, false,
       "brass fanfare with toms, crash and bells", [] { return mono(levelCompleted()); }},
      {"near_enemy_bonus.wav", "SOUND_NEAR_ENEMY_BONUS", Kind::CLIP, 15, false,
       "close-pass swish and a ding-ding", [] { return mono(nearEnemyBonus()); }},
      {"ufo_destroy_comet.wav", "SOUND_UFO_DESTROY_COMET", Kind::CLIP, 16, false,
       "laser pew and crumbling rock", [] { return mono(ufoDestroyComet()); }},
      {"black_hole.wav", "SOUND_BLACK_HOLE", Kind::CLIP, 17, false, "swirling plunge and a gulp",
       [] { return mono(blackHole()); }},
      {"game_over.wav", "SOUND_GAME_OVER", Kind::CLIP, 18, false,
       "sad trombone: four falling notes", [] { return mono(gameOver()); }},
      {"win_gifts.wav", "SOUND_WIN_GIFTS", Kind::CLIP, 19, false, "coin cascade and a bright ring",
       [] { return mono(winGifts()); }},

      {"shield_power_up.wav", "SOUND_7SEC_SHIELD", Kind::SOURCE, 0, false,
       "7 s force-field hum that warbles in its last 2 s", [] { return mono(shieldPowerUp()); }},
      {"light_power_up.wav", "SOUND_7SEC_FIRE", Kind::SOURCE, 1, false,
       "7 s warm glow with a crackling fire", [] { return mono(lightPowerUp()); }},
      {"high_score_loop.wav", "SOUND_HIGH_SCORE", Kind::SOURCE, 2, true,
       "looping celebration jingle", [] { return mono(highScoreLoop()); }},
      {"spikes_warning_loop.wav", "SOUND_INFINITY_WARNING", Kind::SOURCE, 3, true,
       "looping hi-lo alarm", [] { return mono(spikesWarningLoop()); }},
      {"ping.wav", "SOUND_TYPE_PP1", Kind::SOURCE, 6, false, "table-tennis tick, higher",
       [] { return mono(ping()); }},
      {"pong.wav", "SOUND_TYPE_PP2", Kind::SOURCE, 7, false, "table-tennis tick, lower",
       [] { return mono(pong()); }},
      {"button_click.wav", "SOUND_TYPE_BTN_CLICK", Kind::SOURCE, 8, false, "short soft pop",
       [] { return mono(buttonClick()); }},
      {"button_click_error.wav", "SOUND_TYPE_BTN_CLICK_ERROR", Kind::SOURCE, 9, false,
       "two low sour buzzes", [] { return mono(buttonClickError()); }},

      {"music_first_planet.wav", "SOUND_LOOP_MUSIC_FIRST_PLANET", Kind::MUSIC, 0, true,
       "C major, 126 bpm: pulse lead, plucked arpeggio, saw bass, pads, drums",
       [] { return stereo(musicFirstPlanet()); }},
      {"music_second_planet.wav", "SOUND_LOOP_MUSIC_SECOND_PLANET", Kind::MUSIC, 1, true,
       "D minor, 140 bpm: FM bell lead, octave bass, four-on-the-floor",
       [] { return stereo(musicSecondPlanet()); }},
      {"music_menu.wav", "", Kind::MUSIC, 2, true,
       "F major sevenths, 100 bpm: glassy bells, soft pads, shaker",
       [] { return stereo(musicMenu()); }},
  };
  return SOUNDS;
}

// Returns string literals, which last as long as the program, so the caller neither copies nor
// frees them.
const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::CLIP:
      return "clip";
    case Kind::SOURCE:
      return "source";
    case Kind::MUSIC:
      return "music";
  }
  // Reached only by a value that is none of the three kinds, such as one cast from an integer.
  // With no default case in the switch, a compiler can still warn when a new kind is left out.
  return "?";
}

}  // namespace synth

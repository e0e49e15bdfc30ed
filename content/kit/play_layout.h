// Where play objects sit: their physics layers, their drawing order and the scales the game's
// code holds them at, shared by the templates, the pieces and the scene builders.
#pragma once

namespace content::kit {

// A black hole swallows whatever sits on layers 10, 11, 12 and 15; hazards that must never
// vanish into one (the holes themselves, UFOs, beams, portals) stay off them.
inline constexpr int LAYER_TOKEN = 10;
inline constexpr int LAYER_ENEMY = 11;
inline constexpr int LAYER_MAGIC = 12;
inline constexpr int LAYER_HAZARD = 13;
inline constexpr int LAYER_UFO_LASER = 15;

// Drawing order, back to front. The rocket's pool draws its comets at 0 .. 2 x pool - 1 (body
// and eyes), so the letter and what belongs to it stay below 0 and the rocket far above. The
// darkness of the dark look covers the letter, the pickups and the token; comets, UFOs, beams
// and spikes glow through it, so a dark level is hard, not unfair.
namespace order {
inline constexpr int LETTER_GLOW = -42;  // behind the letter, seen round its edges
inline constexpr int RAINBOW = -40;      // inside the letter only (the "LetterVector" mask)
inline constexpr int LETTER = -39;
inline constexpr int LIQUID = -37;  // on the letter, under everything that flies in it
inline constexpr int PORTAL = -35;
inline constexpr int BLACK_HOLE = -34;
inline constexpr int MAGIC = -30;
inline constexpr int TOKEN = -29;
inline constexpr int DARKNESS = -20;
inline constexpr int LIGHT_GLOW = -19;
inline constexpr int BEAM = -12;
inline constexpr int EMITTER = -11;
inline constexpr int SPIKE = -10;
inline constexpr int UFO_LASER = -9;
inline constexpr int UFO = -8;
inline constexpr int ENEMY_HALO = -1;
inline constexpr int DUST = 58;
inline constexpr int FIRE = 59;
inline constexpr int ROCKET = 60;
inline constexpr int SHIELD = 61;
inline constexpr int PICKUP_RING = 62;
inline constexpr int CONFETTI = 70;
}  // namespace order

// The rocket's uniform scale. The teleport shrinks it by 0.005 a step and grows it back, which
// takes about 60 steps each way at this scale.
inline constexpr float ROCKET_SCALE = 0.3f;
// The token's scale while it flies (the game sets it at every launch).
inline constexpr float TOKEN_SCALE = 0.08f;
// An enemy's scale at activation; size pulsing works around it.
inline constexpr float ENEMY_SCALE = 0.5f;
// A pickup's scale: its pop adds 0.05, a tenth of it.
inline constexpr float MAGIC_SCALE = 0.5f;
// The light mask's resting local scale under the rocket: the lit disc is about 2.4 units across.
inline constexpr float LIGHT_MASK_SCALE = 2.0f;

}  // namespace content::kit

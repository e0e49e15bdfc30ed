// Every sound the game names, with the file it is written to and the game's constant for it.
#pragma once

#include <vector>

#include "wav.h"

namespace synth {

// Which of the game's lists the sound belongs to (and so what `index` counts in).
enum class Kind {
  CLIP,    // one-shot clips played by playSoundOnce, indexed by the clip constants
  SOURCE,  // long and interface sounds with their own audio source, by the source constants
  MUSIC,   // background music, by position in the music player's list
};

struct CatalogueEntry {
  const char* file;
  const char* identifier;  // the game's constant, or "" when it has none
  Kind kind;
  int index;
  bool loop;
  const char* description;
  Audio (*make)();
};

const std::vector<CatalogueEntry>& catalogue();
const char* kindName(Kind kind);

}  // namespace synth

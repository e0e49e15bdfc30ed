// Stand-ins for the end of a run until heart_script_end.cpp brings the real one: a run that
// ends stops where it is. Delete this file when heart_script_end.cpp lands.
#include "game/endless/heart_script.h"
#include "game/gameplay/player.h"

void HeartScript::endInfLvl(bool showEnemyExplode, bool normal) {
  if (!normal) return;
  runEnded = true;
  if (isCustomInf)
    endInfLvlCustom(showEnemyExplode, normal);
  else
    endInfLvlNotCustom(showEnemyExplode, normal);
}
void HeartScript::endInfLvlCustom(bool showEnemyExplode, bool /*normal*/) {
  normalEndInfLvlv(showEnemyExplode);
}
void HeartScript::endInfLvlNotCustom(bool showEnemyExplode, bool /*normal*/) {
  normalEndInfLvlv(showEnemyExplode);
}
void HeartScript::tryToShowFullAd(bool, bool showEnemyExplode) {
  normalEndInfLvlv(showEnemyExplode);
}
void HeartScript::normalEndInfLvlv(bool /*showEnemyExplode*/) {
  if (rbObj) rbObj->setVelocity({0, 0});
  if (Player* p = plScript.get()) {
    p->stopAll();
    p->startPauseGame(false);
  }
}
void HeartScript::checkToLoadFullScreenAd() {}
void HeartScript::pauseClicked(eng::ui::RectTransform*) {}
void HeartScript::hidePauseMenu() {}
void HeartScript::RestartLevel(eng::ui::RectTransform*) {}
void HeartScript::uloadInfAndLoadAllLevels(eng::ui::RectTransform*) {}
void HeartScript::loadMainMenu(bool) {}
void HeartScript::activeAstroStatus() {}
void HeartScript::endAdListener() {}
void HeartScript::chekToUnlockRocket(int) {}
void HeartScript::backKey() {}

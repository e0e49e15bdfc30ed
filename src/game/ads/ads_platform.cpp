/*
 * Starts the installed ads SDK, or does nothing without one.
 */
#include "game/ads/ads_platform.h"

void AdsPlatform::initialize() {
  if (ads::AdsSdk* s = sdk) s->initialize({});
}

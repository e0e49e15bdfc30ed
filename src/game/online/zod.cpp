/*
 * Brings picked pictures from the platform's picker into the game. ZodCallBack::update polls the
 * plugin each frame and passes a finished pick to Zod::handleImage, which fetches the bytes, gives
 * them to `imageDelegate` and then has the plugin clean up.
 */
#include "game/online/zod.h"

#include "engine/log.h"
#include "engine/world.h"
#include "platform/gallery/gallery_plugin.h"

Zod& Zod::getInstance() {
  // The slot belongs to the current GameState, so another game state gets its own bridge.
  std::shared_ptr<Zod>& slot = GameState::current().zod;
  if (!slot) slot = std::make_shared<Zod>();
  // The game may be given its picker after the bridge was first asked for.
  if (!slot->androidObject) slot->androidObject = GameState::current().gallery;
  return *slot;
}

void Zod::openGallery() {
  if (androidObject) androidObject->launchGallery();
}

void Zod::openCamera() {
  if (androidObject) androidObject->launchCamera();
}

void Zod::handleImage(const std::string& param) {
  if (!imageDelegate) {
    eng::logDebug("tagTest You must assign imageDelegate first");
    return;
  }
  eng::logDebug("tagTest received");
  eng::logDebug("tagTest recieved2");
  std::vector<std::uint8_t> data;
  // The bytes are fetched before cleanUp. Without a picker the delegate still runs, with empty
  // data.
  if (androidObject) data = androidObject->getPluginData();
  imageDelegate(param, data);
  cleanUp();
}

void Zod::cleanUp() {
  if (androidObject) androidObject->cleanUp();
}

void ZodCallBack::ZodCamera_PickDone(const std::string& param) {
  Zod::getInstance().handleImage(param);
}

void ZodCallBack::ZodGallery_PickDone(const std::string& param) {
  Zod::getInstance().handleImage(param);
}

void ZodCallBack::update() {
  gallery::GalleryPlugin* plugin = Zod::getInstance().androidObject;
  if (!plugin) return;
  // Drops go in before takePick is asked, so a pick made from one can be collected in the same
  // frame.
  for (const std::string& path : world().input().droppedFiles()) plugin->fileDropped(path);
  if (auto pick = plugin->takePick()) {
    if (pick->fromCamera)
      ZodCamera_PickDone(pick->param);
    else
      ZodGallery_PickDone(pick->param);
  }
  if (auto notice = plugin->takeNotice(); notice && onNotice) onNotice(*notice);
}

// A pair of letters the endless run joins with its two portals: the one the rocket is in and the
// one it is to reach. The endless controller queues them until the way is clear.
#pragma once

#include <utility>

#include "engine/object.h"
#include "engine/ref.h"

class PortalClass {
 public:
  PortalClass() = default;
  PortalClass(eng::Ref<eng::Object> g1, eng::Ref<eng::Object> g2)
      : oldObject(std::move(g1)), newObject(std::move(g2)) {}

  eng::Ref<eng::Object> oldObject;
  eng::Ref<eng::Object> newObject;
};

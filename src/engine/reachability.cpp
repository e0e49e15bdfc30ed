/*
 * Answers from the pinned value while one is set, and otherwise asks the system again on every
 * call, with nothing cached here.
 */
#include "engine/reachability.h"

#include "engine/os_services.h"

namespace eng {
namespace {

std::optional<NetworkReachability> g_override;

}  // namespace

NetworkReachability internetReachability() {
  if (g_override) return *g_override;
  return os::anyNetworkInterfaceUp() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                     : NetworkReachability::NotReachable;
}

void setReachabilityOverride(std::optional<NetworkReachability> value) {
  g_override = value;
}

}  // namespace eng

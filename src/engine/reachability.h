// Network reachability: whether the device has any network it could reach the internet through.
// It says nothing about a particular server; tests can pin the answer.
#pragma once

#include <optional>

namespace eng {

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork,
};

// The override when one is set; otherwise whether some network interface other than loopback is
// up and has an address (a desktop has no carrier network, so that is the local area network).
NetworkReachability internetReachability();

// Pins the answer (tests, the driver); none goes back to asking the system.
void setReachabilityOverride(std::optional<NetworkReachability> value);

}  // namespace eng

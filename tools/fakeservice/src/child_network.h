#pragma once

// The network between the parent and the stand-in's children, as a whole.

namespace hvt::fake {

// From now on, and until it is called with false, the network between the
// parent and every child peer of this process is cut, for the peers to come
// too, while the service stays up: what the peers send and receive is
// dropped, and a new connection's checks never reach a child, so ICE fails
// as it does on a path that drops every packet. Safe to call from a signal
// handler (the run command's stand-in switches it on SIGUSR1).
void setChildNetworkCut(bool cut);
bool childNetworkCut();

} // namespace hvt::fake

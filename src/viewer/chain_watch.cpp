/*
 * Checks each drawing's state against one saved earlier, starting afresh whenever the wait count
 * differs.
 */
#include "viewer/chain_watch.h"

namespace foliant::viewer {

bool ChainWatch::ComesBack(uint64_t waits, const ChainState& state) {
  if (!watching_ || waits != waits_) {
    watching_ = true;
    waits_ = waits;
    power_ = 1;
    steps_ = 0;
    saved_ = state;
    return false;
  }
  if (state == saved_) {
    return true;
  }
  // Saves fall on steps 0, 1, 3, 7, so the gap outgrows any round.
  if (++steps_ == power_) {
    saved_ = state;
    power_ *= 2;
    steps_ = 0;
  }
  return false;
}

}  // namespace foliant::viewer

// Stand-in of the level's step that ends the players' recording and replay at
// the level's end, until the input sets arrive; it notes its call
// (foundation/stand_in_calls.h).
#include "foundation/stand_in_calls.h"
#include "world/level.h"

void LEVEL::stop_player_recording() { STAND_IN::record("LEVEL::stop_player_recording"); }

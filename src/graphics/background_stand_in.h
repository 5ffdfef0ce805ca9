#pragma once
// Stand-in of the background manager until its own file replaces it: the level
// drives it in the real order (load at level load, reset at start, the frame
// pass and update every frame, clear at the end). It draws no sky box and owns
// no objects; each call is noted (foundation/stand_in_calls.h). Its frame pass
// still does the engine's per-frame steps the real one does besides the sky
// box: the physics step, the light grid's frame stamps and the particles.
// Main thread, except load (the level loader's thread when it loads in the background).
class PATH_INTERFACE;

class BGOBJ_MNGR {
public:
    static BGOBJ_MNGR* get_instance();

    void load(const char* file_name, PATH_INTERFACE* paths, const char* id_prefix);
    void reset();
    void render();
    void update();
    void clear();
};

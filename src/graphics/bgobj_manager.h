#pragma once
// A level's background: scenery objects that only move by their interpolators,
// looping background actions (ambient sounds, particle fountains, animated
// lights), the level's light grid and a sky box. The manager reads them from the
// level file, owns them, and resets, updates and clears them with the level;
// every frame it draws the sky box in a scene pass of its own before the level's
// main pass. The program has one, BGOBJ_MNGR.
//
// The level drives it in this order:
//   load (the level file, its paths, "Bg_") / reset at the level's start /
//   every frame render (the sky pass), then update, then the level's own update
//   and main pass, which clears depth and stencil again / clear at the end.
//
// Level file blocks ("[*NAME*]" ... "[*END*]"), other blocks passed over:
//   OBJECTS  object sections; only ids starting with the prefix (any case) are
//            made. A skipped object reads nothing more, so the sections inside a
//            skipped collection are met one by one at the top: a child carrying
//            the prefix becomes a background object of its own.
//   ACTIONS  "[LOOP_ACTIONS]" and an action list; other sections passed over.
//   GLOBALS  "[LEVELLIGHTS]" with the light-grid block; "[SKYBOX]" with a label
//            and the id of the top-level collection that is the sky box; other
//            sections ("[STENCIL_SHADOW]") passed over.
// Objects and actions go to the front of their lists (reverse file order), and a
// second load without clear adds to them.
//
// Threads: load may run on the level loader's thread while the main thread draws
// the loading screen with this manager. What a load reads is handed over in one
// piece when it ends, and joins the lists at the next call on the main thread;
// the level's light grid waits aside until reset installs it, so the loading
// screen keeps drawing with its own. Everything but load: main thread only.
#include <atomic>
#include <mutex>

#include "effects/action.h"
#include "effects/level_lights.h"
#include "foundation/list.h"
#include "foundation/names.h"
#include "graphics/obj_collection.h"

class FILE_DESC;
class PATH_INTERFACE;

// The sky box: one collection drawn around the camera before everything else.
class SKYBOX {
public:
    SKYBOX() = default;
    SKYBOX(const SKYBOX&) = delete;
    SKYBOX& operator=(const SKYBOX&) = delete;
    // Releases the id only; the owner deletes the collection (release).
    virtual ~SKYBOX() = default;

    // Owns c from now on; a collection attached before is deleted first.
    void attach(OBJ_COLLECTION* c);
    // Deletes the attached collection.
    void release();
    // Nothing without a collection. Otherwise the render list is emptied, the
    // collection moves to the camera's position (keeping its rotation) and
    // queues its jobs, depth and stencil are cleared, and the jobs are drawn in
    // a scene of their own with fog off; the list is left empty, also when the
    // scene could not begin (a lost device).
    void render();

    OBJ_COLLECTION* get_collection() const { return collection_; }
    ID_STRING* get_id() { return &id_; }

private:
    OBJ_COLLECTION* collection_ = nullptr;
    // An automatic name until the level file names the sky box.
    ID_STRING id_;
};

class BGOBJ_MANAGER {
public:
    BGOBJ_MANAGER();
    BGOBJ_MANAGER(const BGOBJ_MANAGER&) = delete;
    BGOBJ_MANAGER& operator=(const BGOBJ_MANAGER&) = delete;

protected:
    // The three blocks; each reads from just after its header up to its end.
    // What they read waits in the load's own lists until the load ends.
    virtual void load_globals(FILE_DESC* file, PATH_INTERFACE* paths);
    virtual void load_actions(FILE_DESC* file, PATH_INTERFACE* paths, const char* id_prefix);
    virtual void load_objects(FILE_DESC* file, PATH_INTERFACE* paths, const char* id_prefix);

public:
    // Deletes the objects, the actions and an attached sky box.
    virtual ~BGOBJ_MANAGER();

    // file_name is the full path of the level file; a null prefix takes every
    // object. A file that does not open loads nothing (one log line).
    virtual void load(const char* file_name, PATH_INTERFACE* paths, const char* id_prefix);
    // Installs the light grid of the last load, applies its ambient colour,
    // resets every object and starts every action; then the top-level
    // collection named by the sky-box id leaves the object list for the sky box.
    virtual void reset();
    // The first thing of every frame: the physics step, the light grid's next
    // frame, the sky pass, the next frame again (the sky's lights do not light
    // the main pass), and the particle manager's update, whose jobs the level's
    // main pass draws.
    virtual void render();
    // Every object (no parent), then every action.
    virtual void update();
    // Stops and deletes every object and action and the sky box. The sky-box id
    // and the light grid stay until the next load.
    virtual void clear();
    virtual LIST<ACTION::AC_LOOP_BASE*>* get_actions();
    virtual LIST<OBJ3D_BASE*>* get_objects();
    // A top-level object, else the first match inside the top-level
    // collections; the sky box is not searched. Null for a null id.
    virtual OBJ3D_BASE* find_obj(const char* id);

    SKYBOX* get_skybox() { return &sky_; }
    ACTION::FRAME* get_action_frame() { return &frame_; }
    // Whether a light grid read by a load waits for reset.
    BOOL has_pending_grid();

private:
    // What one load read, handed to the main thread in one piece.
    struct LOADED {
        LIST<OBJ3D_BASE*> objects;              // owning, newest first
        LIST<ACTION::AC_LOOP_BASE*> actions;    // owning, newest first
        BOOL has_sky_id = FALSE;
        ID_STRING sky_id;
        BOOL has_grid = FALSE;
        LEVELLIGHTS::GRID_BLOCK grid;
    };
    // Moves `from` into `to`: lists in front, the sky id and grid when given.
    static void move_loaded(LOADED* from, LOADED* to);
    // The loads handed over since the last call join the lists. Main thread.
    void join_loaded();

    LIST<OBJ3D_BASE*> objects_;
    LIST<ACTION::AC_LOOP_BASE*> actions_;
    SKYBOX sky_;
    // What the background actions see as their owner: the world, at rest.
    D3DXMATRIX frame_matrix_;
    D3DXVECTOR3 frame_velocity_{0.0f, 0.0f, 0.0f};
    ACTION::FRAME frame_;

    // Written only by the load under way (one at a time, on its thread).
    LOADED reading_;
    const char* reading_name_ = "a level file";

    std::mutex handed_lock_;
    LOADED handed_;                        // under handed_lock_
    std::atomic<bool> has_handed_{false};
    // Main thread: the grid of the last load, until reset installs it.
    BOOL has_grid_ = FALSE;
    LEVELLIGHTS::GRID_BLOCK grid_;
};

class BGOBJ_MNGR : public BGOBJ_MANAGER {
public:
    // Built on the first call, destroyed at program exit.
    static BGOBJ_MNGR* get_instance();
    ~BGOBJ_MNGR() override = default;

private:
    // What a level not cleared at exit leaves here ends in the destructor and
    // reaches the renderer, the light grid, the particle and shadow managers and
    // the loop-sound list: they are built first, so they go after it.
    BGOBJ_MNGR();
};

#pragma once
// Actions: small behaviours attached to a node of the scene (a looping sound, a
// particle emitter, an animated light, a texture animation, ...). They live in
// the action list of an object collection or of the background-object manager,
// are created by keyword while a descriptor is read, follow their owner's world
// matrix through the owner's FRAME, and are driven only by their owner:
//   load_actions, then set_frame on each; start when the owner is reset; update
//   once per frame in list order (paused actions too: each class decides what
//   pausing means); stop when the owner leaves play; clone into a new owner's
//   list in the same order; the list's clear deletes them.
//
// Action-list block (label words are read and not compared):
//   ActionCount= n
//   Action= KEYWORD
//   ID= id                 then the action's own keys; n entries in all
// New actions go to the head of the list, so a list holds the reverse of file
// order; saving writes list order.
//
// Main thread only.
#include "foundation/file_desc.h"
#include "foundation/list.h"
#include "foundation/names.h"
#include "foundation/path_interface.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

namespace ACTION {

// Owned by the action's owner, which keeps both pointers valid while the action
// is in its list; an action keeps only a pointer to the frame.
struct FRAME {
    const D3DXMATRIX* world = nullptr;
    const D3DXVECTOR3* velocity = nullptr;  // units per second
};

// get_type of the built-in classes; a class the game derives keeps its base's number.
enum TYPE {
    TYPE_LOOPSOUND = 0,
    TYPE_LOOPPARTICLES = 1,
    TYPE_ANIMATED_SPOTLIGHT = 2,
    TYPE_ANIMATED_POINTLIGHT = 3,
    TYPE_SHADOW_CASTER = 4,
    TYPE_TEXTURE_ANIM = 5,
    TYPE_SCROLLTEXT = 6,
    TYPE_LENSFLARE = 7,
    TYPE_BBOX = 8,
    TYPE_PLAYSOUND = 9,
};

class AC_LOOP_BASE {
public:
    // An automatic id until loaded.
    AC_LOOP_BASE() = default;
    AC_LOOP_BASE(const AC_LOOP_BASE&) = delete;
    AC_LOOP_BASE& operator=(const AC_LOOP_BASE&) = delete;
    virtual ~AC_LOOP_BASE() = default;

    // Before start, update or trigger.
    virtual void set_frame(FRAME* frame) { frame_ = frame; }
    // Copies id (when not null) into the action's id, then reads the action's own
    // keys; paths finds the data files they name. Every class calls this base
    // first. FALSE when the class could not read its keys (it logs why).
    virtual BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) = 0;
    // "Action=" keyword and "ID=" id on two new lines (write_entry_head), then the
    // action's keys in the order load reads them. flags come from the owner.
    virtual void save(FILE_DESC* file, int flags) = 0;
    virtual void start() {}
    virtual void update() {}
    // Releases what start or update acquired.
    virtual void stop() {}
    // Fires the action once; FALSE when the class does not handle triggering.
    virtual BOOL trigger() { return FALSE; }
    // Same class, id and loaded settings, not started, without a frame. Null when
    // memory runs out.
    virtual AC_LOOP_BASE* clone() = 0;
    // Moves the local placement: offsets as points, directions as normals.
    virtual void transform(const D3DXMATRIX* m) = 0;
    virtual int get_type() = 0;
    virtual ID_STRING* get_id() { return &id_; }
    virtual void set_paused(BOOL paused) {}
    virtual BOOL is_paused() { return FALSE; }
    // The owner was scaled by s.
    virtual void scale(float s) {}
    virtual int reserved_op() { return 0; }

    FRAME* get_frame() const { return frame_; }

    // The list link; written only by the LIST the action is in (at most one).
    AC_LOOP_BASE* next = nullptr;

protected:
    void write_entry_head(FILE_DESC* file, const char* keyword) const;
    // A local point or direction placed by the owner's world matrix (directions
    // are not renormalised), and the owner's velocity; the identity and rest
    // while no frame is set.
    D3DXVECTOR3 world_point(const D3DXVECTOR3& local) const;
    D3DXVECTOR3 world_normal(const D3DXVECTOR3& local) const;
    D3DXVECTOR3 owner_velocity() const;

    ID_STRING id_;
    FRAME* frame_ = nullptr;
};

// The game's hook: asked first for every keyword.
class CREATER_BASE {
public:
    virtual ~CREATER_BASE() = default;
    // A new action for keyword, or null when this creater does not make it.
    virtual AC_LOOP_BASE* create(const char* keyword) = 0;
};

using ACTION_LIST = LIST<AC_LOOP_BASE*>;

// Not owned. An installer saves get_creater(), installs its own around its
// load and puts the saved one back. Null: built-in keywords only.
void set_creater(CREATER_BASE* creater);
CREATER_BASE* get_creater();

// The creater's non-null answer, else the built-in class of keyword (any case);
// null for an unknown keyword, a built-in class this build does not have yet, or
// no memory.
AC_LOOP_BASE* create_action(const char* keyword);
// The keyword of a built-in type number; null for any other number.
const char* get_keyword(int type);

// Reads one action-list block into the head of list. An unknown keyword makes
// nothing and the words after it are read as the next entry; the file ending
// before n entries ends the block. Each logs one line.
void load_actions(FILE_DESC* file, ACTION_LIST* list, PATH_INTERFACE* paths);
void save_actions(FILE_DESC* file, ACTION_LIST* list, int flags);

// For the owners' walks over their lists (LIST::for_each, for_each_arg).
void update_cb(AC_LOOP_BASE* action);
void set_paused_cb(AC_LOOP_BASE* action, BOOL paused);

}  // namespace ACTION

#pragma once
// Weapons. A SEQUENCE is a firing pattern: the shot description it fires, a
// cyclic list of intervals, the launch point on its emitter (a part of the
// owner, or the owner itself) and the shots left (UNLIMITED: no limit). Actors
// fire their own sequences every frame; the player vehicles group theirs into
// SLOTs, each bound to one input action and fired only while it is held.
//
// An upgrade that brings a sequence of a shot the slot fires already sends the
// older one into the player's store of the slot's name (PLAYER::SHOT_SLOTS);
// the next vehicle takes stored sequences back when it is reset, newest first,
// so a lost vehicle returns with the weapon it had before its last upgrade.
// Slots named SENTINEL have no store and only the weapons switch turns them
// on and off.
//
// The sequence text (event bodies; labels are read and never compared):
//   Label shot-name  Label interval ... END  Label x y z  Label part  Label count
// The slot line (a vehicle file's "CREATE_WEAPONS_SLOT"):
//   Label slot-name  Label "Fire" | "Action1" | "Action2" | any other word (secondary)
//
// Main thread; texts may be read by the level loader's thread.
#include "actors/shot_manager.h"
#include "foundation/buffers.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "shell/ktinput_handler.h"

class ACTOR;
class FILE_DESC;
class OBJ3D_BASE;

class SHOT_MNGR::SEQUENCE {
public:
    static constexpr int UNLIMITED = 2147483647;
    static constexpr int MAX_INTERVALS = 1024;
    // The interval of a text without any: the sequence never fires in a level.
    static constexpr float NO_INTERVAL = 99999.9f;

    // No description (fires nothing), no intervals, unlimited shots.
    explicit SEQUENCE(SHOT_DESC* desc = nullptr);
    virtual ~SEQUENCE();
    SEQUENCE(const SEQUENCE&) = delete;
    SEQUENCE& operator=(const SEQUENCE&) = delete;

    // The sequence text. A shot name longer than MAX_NAME leaves the sequence
    // without a description; interval words that are no numbers count as 0.0
    // (one log line per text).
    void load(FILE_DESC* file);
    // The owner fires it; the emitter is the owner's part of the emitter name
    // (shown or hidden by show) or, without one, the owner itself.
    virtual void attach(ACTOR* owner, BOOL show);
    // The first shot one interval from now.
    virtual void restart();
    // Fires when due: one shot a frame at most, the next due time counted
    // from this frame. *fired := 1 when a shot left.
    virtual void update(ACTOR* owner, int* fired);
    // The interval at the index; the index moves on cyclically.
    float next_interval();
    // Whether this sequence's shots can damage target; an emitter given that
    // is not this sequence's gives false. Borrows a pooled shot for its table.
    virtual BOOL can_hit(COLLISION_MNGR::COLLIDER* target, OBJ3D_BASE* emitter);
    // Same shot, offset, intervals, due time, index, shots left and emitter
    // name; no owner, no emitter.
    SEQUENCE* clone() const;
    virtual void set_shots_left(int n) { shots_left_ = n; }
    virtual int get_shots_left() const { return shots_left_; }

    // The description's name; null without one (it then matches no name).
    ID_STRING* get_id() { return desc_ ? desc_->get_id() : nullptr; }
    LIST2D_LINK<SEQUENCE*>* get_link(int) { return &link_; }
    SHOT_DESC* get_desc() const { return desc_; }
    void set_desc(SHOT_DESC* desc) { desc_ = desc; }
    const D3DXVECTOR3* get_offset() const { return &offset_; }
    void set_offset(const D3DXVECTOR3* offset) { offset_ = *offset; }
    int get_interval_count() const { return intervals_.get_count(); }
    float get_interval(int i) const { return intervals_.get_data()[i]; }
    // n values (at least one is kept: none gives NO_INTERVAL).
    void set_intervals(const float* values, int n);
    float get_next_time() const { return next_time_; }
    int get_interval_index() const { return index_; }
    ACTOR* get_owner() const { return owner_; }
    OBJ_COLLECTION* get_emitter() const { return emitter_; }
    const char* get_emitter_name() const { return emitter_name_.c_str(); }
    void set_emitter_name(const char* name) { emitter_name_.copy(name ? name : ""); }

private:
    SHOT_DESC* desc_;  // not owned
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};
    MEMBUFFER<float> intervals_;
    float next_time_ = 0.0f;
    int index_ = 0;
    ACTOR* owner_ = nullptr;        // not owned
    OBJ_COLLECTION* emitter_ = nullptr;  // not owned
    int shots_left_ = UNLIMITED;
    ID_STRING emitter_name_{""};
    LIST2D_LINK<SEQUENCE*> link_;
};

class SHOT_MNGR::SLOT {
public:
    static constexpr const char* SENTINEL = "Brannok";

    // Vehicle slots and stores: no owner, fired by action 4 (fire), enabled,
    // no sequences.
    SLOT();
    explicit SLOT(const char* name);
    virtual ~SLOT();
    SLOT(const SLOT&) = delete;
    SLOT& operator=(const SLOT&) = delete;

    // The slot line. A sentinel comes disabled with no store; any other name
    // comes enabled and makes sure the owner has a store of its name.
    void load(FILE_DESC* file, ACTOR* owner);
    // While the level runs, the slot is enabled and its action held: every
    // sequence's update; *fired := 1 when one fired.
    void update(KTINPUT_HANDLER::SET* input, int* fired);
    // An older sequence of the same shot goes to the store first; an enabled
    // slot shows the upgrade, attaches and restarts the new one. Owned from now.
    void add_sequence(SEQUENCE* seq);
    // Every sequence of that shot into the owner's store of this slot's name
    // (none for a sentinel); one the owner has no store for is deleted.
    void move_to_store(const char* shot_name);
    // The first sequence of that shot hidden and deleted; its HUD icon goes.
    void remove_sequence(ID_STRING* shot_name);
    void remove_sequence(const char* shot_name)
    {
        ID_STRING name(shot_name ? shot_name : "");
        remove_sequence(&name);
    }
    // The weapons switch: sentinels only, and only when the state changes.
    void set_enabled(BOOL on);
    // At the end of a vehicle's reset: each sequence the store holds one of
    // the same shot for is replaced by the stored one; then all restart.
    void restore_from_store();

    BOOL is_sentinel() const;
    BOOL is_enabled() const { return enabled_; }
    int get_trigger() const { return trigger_; }
    ACTOR* get_owner() const { return owner_; }
    void set_owner(ACTOR* owner) { owner_ = owner; }
    ID_STRING* get_id() { return &name_; }
    LIST2D<SEQUENCE*>* get_sequences() { return &sequences_; }
    LIST2D_LINK<SLOT*>* get_link(int) { return &link_; }

private:
    ACTOR* owner_ = nullptr;  // not owned; null in a store
    ID_STRING name_{""};
    LIST2D_LINK<SLOT*> link_;
    LIST2D<SEQUENCE*> sequences_;  // owning
    int trigger_ = KTINPUT_HANDLER::SET::FIRE;
    BOOL enabled_ = TRUE;
};

/*
 * Keeps projectiles going from pool to flight and back. A SHOT_DESC per shot name hands out pooled
 * shots; firing one resets its per-flight state and puts it on the manager's live list, and
 * retiring it returns it to the pool. Each frame the update pass moves the live shots and rebuilds
 * the path they covered, then the collision pass tests that path against one candidate list shared
 * by the shots. The collision pass also moves the path's start forward, so it has to follow the
 * update. A single timer carries a shot from FLYING, through EXPLODED or directly, to FINISHED and
 * then out of play.
 */
#include "actors/shot_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "actors/player.h"
#include "actors/shot_text.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "foundation/stand_in_calls.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "world/actor.h"
#include "world/level.h"
#include "world/world_stand_ins.h"

namespace {

// These names pick the groups of parts and actions that fire, hit and explode switch between.
const char* const ON_START = "OnStart";
const char* const ON_HIT = "OnHit";
const char* const ON_EXPLODE = "OnExplode";

// timer_ and reenable_time_ hold absolute times of this clock, so they are compared with it
// directly.
float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE); }

// The translation sits in the fourth row of a Direct3D matrix.
D3DXVECTOR3 position_of(const D3DXMATRIX* m) { return D3DXVECTOR3(m->_41, m->_42, m->_43); }

// Null when the collider has no owner, the owner has no object or the object is no OBJ_COLLECTION;
// callers test for it before using the result.
OBJ_COLLECTION* collection_of(const COLLISION_MNGR::COLLIDER* c)
{
    OBJ3D_BASE* o = c->owner ? c->owner->object : nullptr;
    if (!o) return nullptr;
    // An actor's record says so; anything else is asked.
    if (c->owner->valid == 1) return static_cast<ACTOR*>(o);
    // Solid shots come this way, since a shot's own record carries valid 0.
    return dynamic_cast<OBJ_COLLECTION*>(o);
}

// The level's run order is still read from these notes by the tests of the
// level, which drives managers that are stand-ins yet.
void note(const char* call) { STAND_IN::record(call); }

}  // namespace

// ---- The manager ---------------------------------------------------------------------------

SHOT_MNGR* SHOT_MNGR::get_instance()
{
    static SHOT_MNGR instance;
    return &instance;
}

SHOT_MNGR::SHOT_MNGR() = default;

SHOT_MNGR::~SHOT_MNGR()
{
    // Shots in flight are in no pool, because acquire_shot takes them out, so clearing the
    // descriptions alone would not reach them.
    live_.clear();
    descs_.clear();
}

void SHOT_MNGR::load_precreate(FILE_DESC* file)
{
    if (!file) return;
    char name[FILE_DESC::NAME_LENGTH];
    while (file->read_word(name)) {
        if (FILE_DESC::is_end(name)) break;
        int count = 0;
        // The count is read before the name is looked up, so a name that get_desc refuses still
        // uses up its pair and the next word read is a name again.
        file->read_int(&count);
        if (SHOT_DESC* desc = get_desc(name)) desc->precreate(count);
    }
}

// Makes the description on first use, so an unknown name still gives one with an empty pool. Null
// means no name, a name of more than MAX_NAME characters or no memory. The shot's files are opened
// only when a SHOT is constructed, so a missing file does not show here.
SHOT_MNGR::SHOT_DESC* SHOT_MNGR::get_desc(const char* name)
{
    if (!name) return nullptr;
    if (static_cast<int>(std::strlen(name)) > MAX_NAME) {
        log_printf("SHOT_MNGR: the shot name \"%.40s...\" is longer than %d characters; no such shot", name, MAX_NAME);
        return nullptr;
    }
    if (SHOT_DESC* desc = descs_.find(name)) return desc;
    SHOT_DESC* desc = new (std::nothrow) SHOT_DESC(name);
    if (desc) descs_.add(desc);
    return desc;
}

void SHOT_MNGR::update()
{
    note("SHOT_MNGR::update");
    for (SHOT* s = live_.get_first(); s;) {
        // The successor is fetched first because update may retire the shot, which takes it off
        // this list and may even delete it.
        SHOT* next = live_.get_next(s);
        s->update(nullptr);
        s = next;
    }
    if (game_time() >= reenable_time_) {
        fire_allowed_ = TRUE;
        // With the time back at NEVER the branch rests until the next block_fire sets a real one.
        reenable_time_ = NEVER;
    }
}

void SHOT_MNGR::collide()
{
    note("SHOT_MNGR::collide");
    // Objects may have moved since the last pass, so the spheres kept from it cannot be reused;
    // the first shot that asks rebuilds them and the others share the result.
    candidates_stale_ = TRUE;
    for (SHOT* s = live_.get_first(); s;) {
        SHOT* next = live_.get_next(s);
        s->collide();
        s = next;
    }
}

const std::vector<SHOT_MNGR::CANDIDATE>& SHOT_MNGR::get_candidates()
{
    // The flag covers moved objects and whatever a hit's outside code did; the change count covers
    // colliders added or removed since the list was built, whose pointers could otherwise be
    // stale.
    if (candidates_stale_ || candidates_changes_ != COLLISION_MNGR::get_instance()->get_change_count()) {
        build_candidates();
    }
    return candidates_;
}

void SHOT_MNGR::build_candidates()
{
    candidates_.clear();
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        if (c->kind < COLLISION_MNGR::KIND_JEEP_BOAT || c->kind >= COLLISION_MNGR::KIND_NONE) continue;
        // A negative radius_sq means "no sphere": collide then skips the quick rejection and gives
        // the collider the full test.
        CANDIDATE e{D3DXVECTOR3(0, 0, 0), -1.0f, 0.0f, c};
        const BOOL object_kind = c->kind != COLLISION_MNGR::KIND_GROUND && c->kind != COLLISION_MNGR::KIND_SOLID_SHOT;
        // A collider with a height tolerance gets no sphere, because hit_object may shift the ray
        // to the object's height and so hit something the unshifted path misses. The ground and
        // solid shots have tests of their own that do not use the object's box.
        if (object_kind && c->height_tolerance <= 0.0f) {
            if (OBJ_COLLECTION* object = collection_of(c)) {
                BOUNDING_SPHERE around;
                object->get_bbox()->get_bounding_sphere(&around, TRUE);
                e.centre = around.world_centre;
                e.radius_sq = around.radius_sq;
                e.radius = around.radius;
            }
        }
        candidates_.push_back(e);
    }
    candidates_changes_ = COLLISION_MNGR::get_instance()->get_change_count();
    candidates_stale_ = FALSE;
}

void SHOT_MNGR::block_fire(float seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "SHOT_MNGR::block_fire %.1f", seconds);
    note(text);
    // Blocking for 2 seconds at time 10 sets 12, and the first update at or after 12 allows fire
    // again. A second call replaces the time, even with an earlier one.
    fire_allowed_ = FALSE;
    reenable_time_ = game_time() + seconds;
}

void SHOT_MNGR::allow_fire()
{
    note("SHOT_MNGR::allow_fire");
    fire_allowed_ = TRUE;
    reenable_time_ = NEVER;
}

void SHOT_MNGR::clear()
{
    note("SHOT_MNGR::clear");
    // Cleared first so that it never points at a shot the next line removes.
    current_shot_ = nullptr;
    live_.clear();
    descs_.clear();
}

void SHOT_MNGR::draw_debug()
{
    note("SHOT_MNGR::draw_debug");
    live_.for_each([](SHOT* s) { s->draw_path(); });
}

void SHOT_MNGR::render_low_shadows(const D3DXPLANE* plane)
{
    note("SHOT_MNGR::render_low_shadows");
    live_.for_each([plane](SHOT* s) { s->render_low_shadow(plane); });
}

void SHOT_MNGR::render_high_shadows(const D3DXPLANE* plane)
{
    note("SHOT_MNGR::render_high_shadows");
    live_.for_each([plane](SHOT* s) { s->render_high_shadow(plane); });
}

// ---- Descriptions and their pools -------------------------------------------------------

SHOT_MNGR::SHOT_DESC::SHOT_DESC(const char* name) : name_(name ? name : "") {}

SHOT_MNGR::SHOT_DESC::~SHOT_DESC() { pool_.clear(); }

SHOT_MNGR::SHOT* SHOT_MNGR::SHOT_DESC::acquire_shot()
{
    // A pooled shot is reused with its parts and events already loaded; only an empty pool leads
    // to a new SHOT, whose constructor reads the files in the middle of play. The caller gets null
    // if there is no memory, and must fire the shot to set its flight state.
    if (SHOT* s = pool_.get_first()) {
        pool_.remove(s, FALSE);
        return s;
    }
    return new (std::nothrow) SHOT(this);
}

void SHOT_MNGR::SHOT_DESC::precreate(int n)
{
    // The limit holds per call: shots already in the pool are not counted, and a negative number
    // builds none.
    if (n > MAX_PRECREATE) n = MAX_PRECREATE;
    for (int i = 0; i < n; ++i) {
        SHOT* s = new (std::nothrow) SHOT(this);
        if (!s) return;
        pool_.add(s);
    }
}

void SHOT_MNGR::SHOT_DESC::release_shot(SHOT* shot)
{
    // The shot must be off the live list by now, as retire sees to, since the next acquire_shot
    // may hand it out again.
    if (shot) pool_.add(shot);
}

// Writes into the caller's buffer and returns it. If the path interface finds no path, the bare
// file name is used, so the later open fails or succeeds on that.
const char* SHOT_MNGR::SHOT_DESC::get_path(char* out, int size, const char* extension) const
{
    char file_name[ID_STRING::LENGTH + 8];
    std::snprintf(file_name, sizeof file_name, "%s.%s", name_.c_str(), extension);
    const char* path = LEVEL::get_instance()->get_path_interface()->get_path(SHOTS_FOLDER, file_name);
    std::snprintf(out, size, "%s", path ? path : file_name);
    return out;
}

// ---- Damage tables ----------------------------------------------------------------------

BOOL SHOT_MNGR::SHOT::TARGETS::load(FILE_DESC* file)
{
    char word[FILE_DESC::NAME_LENGTH];
    BOOL bad = FALSE;
    // Marks the table bad only when a word was read and is no number; a word that is missing
    // altogether is not reported.
    auto number = [&](float* v) {
        if (file->read_word(word) && !SHOT_TEXT::word_to_float(word, v)) bad = TRUE;
    };
    // The table is read by position: each entry is a label, a flag and a number, and the labels
    // are not compared. A reordered file would load without complaint into the wrong entries.
    for (ENTRY& e : entries) {
        file->read_word(word);
        file->read_bool(&e.can_hit);
        number(&e.damage);
    }
    file->read_word(word);
    file->read_bool(&solid);
    file->read_word(word);
    number(&inner_radius);
    number(&outer_radius);
    // The file's values for this entry are read to keep the position, then dropped for the
    // defaults.
    entries[LANDSCAPE_OBJECT] = ENTRY{};
    return !bad;
}

const SHOT_MNGR::SHOT::TARGETS::ENTRY* SHOT_MNGR::SHOT::TARGETS::entry_for(int kind) const
{
    // Inside this range the collider kind is itself the index into entries, so the two
    // enumerations have to keep the same order.
    if (kind >= COLLISION_MNGR::KIND_JEEP_BOAT && kind <= COLLISION_MNGR::KIND_GROUND) return &entries[kind];
    // The entry depends on the side of this shot, not of the one it meets; shots of the same side
    // are ruled out by the callers that test for hits.
    if (kind == COLLISION_MNGR::KIND_SOLID_SHOT)
        return &entries[is_enemy_shot() ? SOLID_SHOT_OF_ENEMY_SHOT : SOLID_SHOT_OF_PLAYER_SHOT];
    if (kind == COLLISION_MNGR::KIND_BONUS) return &entries[BONUS];
    return nullptr;
}

BOOL SHOT_MNGR::SHOT::TARGETS::can_damage(const COLLISION_MNGR::COLLIDER* c) const
{
    if (!c || c->kind == COLLISION_MNGR::KIND_LANDSCAPE_ENEMY || c->kind == COLLISION_MNGR::KIND_GROUND) return FALSE;
    if (c->kind == COLLISION_MNGR::KIND_SOLID_SHOT) {
        // Two shots of one side cannot damage each other, whatever the table says.
        const SHOT* other = shot_of(c);
        if (other && is_same_side(&other->targets_)) return FALSE;
    }
    const ENTRY* e = entry_for(c->kind);
    return e && e->can_hit;
}

// ---- A shot's files -----------------------------------------------------------------------

void SHOT_MNGR::SHOT::MYCOLLIDER::on_hit(float damage, const RAY* ray, float length)
{
    // The damage is passed on but hit ignores it, so even a hit of 0 ends the shot.
    if (shot) shot->hit(damage, ray, length);
}

SHOT_MNGR::SHOT::SHOT(SHOT_DESC* desc) : desc_(desc)
{
    D3DXMatrixIdentity(&previous_);
    collider_.shot = this;
    collider_.owner = &owner_info_;
    // The kind stays NONE while the files load; whether the shot is solid is known only after its
    // TARGETS section, so the last line of the constructor decides it.
    collider_.kind = COLLISION_MNGR::KIND_NONE;
    collider_.height_tolerance = 0.0f;
    collider_.box_only = TRUE;
    owner_info_.valid = 0;
    owner_info_.object = this;
    owner_info_.active = 1;
    events_.set_owner(&owner_info_);
    // The flag lives in the description, so after one failure the later shots of that name skip
    // the file instead of opening and logging it again.
    if (desc_ && !desc_->object_file_missing) {
        char path[FILE_DESC::NAME_LENGTH * 2];
        desc_->get_path(path, sizeof path, "dsc");
        FILE_DESC file;
        // A missing file is logged by the reader, once for the description.
        if (!file.open_read(path)) {
            desc_->object_file_missing = TRUE;
        } else {
            BOOL found = FALSE;
            char section[FILE_DESC::NAME_LENGTH];
            if (file.find_objects_block()) {
                while (!found && file.read_section(section)) {
                    if (!str_equal(section, "OBJ_COLLECTION")) continue;
                    char word[FILE_DESC::NAME_LENGTH];
                    file.read_word(word);  // the label
                    file.read_word(word);  // the object's own id; the shot takes its name
                    load(&file, desc_->get_id()->c_str(), LEVEL::get_instance()->get_path_interface());
                    found = TRUE;
                }
            }
            if (!found) {
                log_printf("SHOT: %s holds no OBJ_COLLECTION in its OBJECTS block; the shot has no parts", path);
                desc_->object_file_missing = TRUE;
            }
        }
    }
    collider_.kind = targets_.solid ? COLLISION_MNGR::KIND_SOLID_SHOT : COLLISION_MNGR::KIND_NONE;
}

SHOT_MNGR::SHOT::~SHOT()
{
    collider_.unregister();
    on_start_events_.clear();
    on_hit_events_.clear();
    on_explode_events_.clear();
    events_.clear();
}

void SHOT_MNGR::SHOT::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    OBJ_COLLECTION::load(file, id, paths);
    if (!desc_ || desc_->behaviour_file_missing) return;
    char path[FILE_DESC::NAME_LENGTH * 2];
    load_behaviour(desc_->get_path(path, sizeof path, "Shot"));
}

void SHOT_MNGR::SHOT::load_behaviour(const char* path)
{
    FILE_DESC file;
    if (!file.open_read(path)) {
        desc_->behaviour_file_missing = TRUE;
        return;
    }
    // The events come before the sections because the hook lists in SETTINGS are resolved against
    // events_.
    events_.load_path(path, &owner_info_);
    EVENT_MNGR::SOURCE_SCOPE source(path);
    char section[FILE_DESC::NAME_LENGTH];
    BOOL whole = TRUE;
    while (file.read_section(section)) {
        if (str_equal(section, "MOVE")) {
            load_posip(&file);
        } else if (str_equal(section, "TARGETS")) {
            // The load stands left of the && so that it runs even when an earlier section was
            // faulty; the other way round, the section's words would stay unread.
            whole = targets_.load(&file) && whole;
        } else if (str_equal(section, "SETTINGS")) {
            whole = load_settings(&file) && whole;
        }
    }
    if (!whole && !desc_->behaviour_fault_logged) {
        log_printf("SHOT: %s: a TARGETS or SETTINGS value is no number; it keeps its default", path);
        desc_->behaviour_fault_logged = TRUE;
    }
    set_stencil_ref(2);
}

void SHOT_MNGR::SHOT::load_posip(FILE_DESC* file)
{
    // The shot's own kinds first, then the engine's.
    class POSIP_CREATER : public POS_INTERPOLATOR::CREATER_BASE {
    public:
        explicit POSIP_CREATER(SHOT* shot) : shot_(shot) {}
        POS_INTERPOLATOR::POS_IP_BASE* create(const char* kind) override { return shot_->create_posip(kind); }

    private:
        SHOT* shot_;
    };
    POSIP_CREATER creater(this);
    POS_INTERPOLATOR::CREATER_BASE* previous = POS_INTERPOLATOR::get_creater();
    // The creater is shared by the whole engine and this one is a local object, so the previous
    // one must be back in place before the method returns, also when loading fails.
    POS_INTERPOLATOR::set_creater(&creater);
    POS_INTERPOLATOR::POS_IP_BASE* ip = POS_INTERPOLATOR::load_posip(file, LEVEL::get_instance()->get_path_interface());
    POS_INTERPOLATOR::set_creater(previous);
    // A failed load keeps the interpolator the shot already had.
    if (!ip) return;
    POS_INTERPOLATOR::delete_posip(posip_);
    posip_ = ip;
}

POS_INTERPOLATOR::POS_IP_BASE* SHOT_MNGR::SHOT::create_posip(const char* kind)
{
    if (str_equal(kind, "THROW")) return new (std::nothrow) POSIP_THROW;
    if (str_equal(kind, "HOMING")) return new (std::nothrow) POSIP_HOMING_SIMPLE(this);
    return nullptr;
}

BOOL SHOT_MNGR::SHOT::load_settings(FILE_DESC* file)
{
    char word[FILE_DESC::NAME_LENGTH];
    BOOL bad = FALSE;
    // The order is that of the file: explosion time, finish delay, lifetime, each after a label
    // that is not compared. The hook lists below follow as start, explode, hit.
    float* const times[] = {&explosion_time_, &finish_delay_, &lifetime_};
    for (float* t : times) {
        file->read_word(word);
        if (file->read_word(word) && !SHOT_TEXT::word_to_float(word, t)) bad = TRUE;
    }
    on_start_events_.load(file, &events_);
    on_explode_events_.load(file, &events_);
    on_hit_events_.load(file, &events_);
    file->read_word(word);
    file->read_bool(&explode_at_end_);
    return !bad;
}

// ---- Firing and the frame ------------------------------------------------------------------

void SHOT_MNGR::SHOT::fire(ACTOR* owner, const D3DXMATRIX* start, const D3DXVECTOR3* carrier_velocity)
{
    // A pooled shot still carries the end of its last flight, so state, last hit, matrices, flags
    // and paused actions are all set anew here.
    owner_ = owner;
    state_ = FLYING;
    last_hit_ = nullptr;
    owner_info_.active = 1;
    collision_ = TRUE;
    D3DXMATRIX m;
    if (start) {
        m = *start;
    } else {
        D3DXMatrixIdentity(&m);
    }
    // With both matrices equal the first path has length 0, so a reused shot does not sweep from
    // where it last ended to the new muzzle.
    world_ = local_ = previous_ = m;
    const D3DXVECTOR3 no_carrier(0.0f, 0.0f, 0.0f);
    // Only the throw takes the carrier's velocity; the other interpolators start from the matrix
    // alone.
    if (posip_->get_type() == POSIP_THROW::TYPE) {
        static_cast<POSIP_THROW*>(posip_)->launch(&m, carrier_velocity ? carrier_velocity : &no_carrier);
    } else {
        posip_->launch(&m, 0);
    }
    rebuild_path();
    update_matrix(nullptr);
    set_flags(TRUE);
    OBJ_COLLECTION::reset();
    set_actions_paused(ON_START, FALSE);
    set_actions_paused(ON_HIT, TRUE);
    set_actions_paused(ON_EXPLODE, TRUE);
    on_start_events_.fire();
    SHOT_MNGR* mngr = SHOT_MNGR::get_instance();
    // Keeps a shot that is fired again while still live from being added to the list twice.
    if (!in_play_) {
        mngr->live_.add(this);
        in_play_ = TRUE;
    }
    timer_ = game_time() + lifetime_;
    // Shots that are not solid have KIND_NONE and are not registered, so other shots cannot hit
    // them.
    if (collider_.kind != COLLISION_MNGR::KIND_NONE) COLLISION_MNGR::get_instance()->add_collider(&collider_);
}

void SHOT_MNGR::SHOT::rebuild_path()
{
    const D3DXVECTOR3 now = position_of(&world_), before = position_of(&previous_);
    // The path runs backwards, from the present position to that of the last collision pass.
    // Moving from (0,0,0) to (0,0,4) gives origin (0,0,4), direction (0,0,-1) and length 4.
    // Without movement the direction is a fixed unit vector, which spares a division by 0.
    const D3DXVECTOR3 back = before - now;
    path_.origin = now;
    path_length_ = D3DXVec3Length(&back);
    if (path_length_ > 0.0f) {
        path_.direction = back / path_length_;
    } else {
        path_.direction = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    }
}

void SHOT_MNGR::SHOT::update(const D3DXMATRIX* parent_world)
{
    // An inactive shot stops moving and fires no events, but its timer below runs on.
    if (owner_info_.active) {
        OBJ_COLLECTION::update(parent_world);
        events_.update();
    }
    const float now = game_time();
    // With lifetime 3, explosion time 0.5 and finish delay 1, a shot fired at 10 that explodes at
    // its end does so at 13, is finished at 13.5 and retires at 14.5, each on the first frame at
    // or after that time.
    switch (state_) {
    case FLYING:
        if (owner_info_.active) rebuild_path();
        if (now >= timer_) {
            if (explode_at_end_) {
                explode();
            } else {
                state_ = FINISHED;
                timer_ = now + finish_delay_;
            }
        }
        break;
    case EXPLODED:
        if (now >= timer_) {
            state_ = FINISHED;
            timer_ = now + finish_delay_;
        }
        break;
    default:
        if (now >= timer_) retire();
        break;
    }
}

// Leaves the collider list and the live list before entering the pool, so a pooled shot is neither
// updated nor hit. A shot without a description has no pool and deletes itself, so nothing may
// touch the shot after this call.
void SHOT_MNGR::SHOT::retire()
{
    stop();
    if (in_play_) {
        SHOT_MNGR::get_instance()->live_.remove(this, FALSE);
        in_play_ = FALSE;
    }
    events_.reset();
    if (desc_) {
        desc_->release_shot(this);
    } else {
        delete this;
    }
}

void SHOT_MNGR::SHOT::stop()
{
    OBJ_COLLECTION::stop();
    collider_.unregister();
}

void SHOT_MNGR::SHOT::pause_motion() { posip_->set_paused(TRUE); }

// Being hit skips EXPLODED and the area damage: the shot waits out its finish delay showing its
// OnHit parts. Flags go off for the whole shot first, then on for that group; the reverse order
// would hide it again.
void SHOT_MNGR::SHOT::hit(float, const RAY*, float)
{
    state_ = FINISHED;
    pause_motion();
    set_flags(FALSE);
    set_flags_of(ON_HIT, TRUE);
    set_actions_paused(ON_HIT, FALSE);
    on_hit_events_.fire();
    timer_ = game_time() + finish_delay_;
}

void SHOT_MNGR::SHOT::explode()
{
    state_ = EXPLODED;
    pause_motion();
    set_flags(FALSE);
    set_flags_of(ON_EXPLODE, TRUE);
    set_actions_paused(ON_EXPLODE, FALSE);
    on_explode_events_.fire();
    // State and timer are set before the area damage, because that calls on_hit of other objects
    // and so runs outside code.
    timer_ = game_time() + explosion_time_;
    apply_area_damage();
}

// ---- Collisions ------------------------------------------------------------------------------

void SHOT_MNGR::SHOT::collide()
{
    // Returning here or below leaves previous_ as it was, so the next path rebuilt still starts at
    // the last completed pass and no stretch goes untested.
    if (LEVEL::get_instance()->is_paused() || !collision_) return;
    if (check_view_top()) return;
    SHOT_MNGR* mngr = SHOT_MNGR::get_instance();
    mngr->current_shot_ = this;
    // Registration order; the first collider hit ends the pass. Nothing but a
    // hit runs outside code, so the list stays as it was until then.
    const D3DXVECTOR3 origin = path_.origin, direction = path_.direction;
    D3DXVECTOR3 end;
    path_.get_point(&end, path_length_);
    const D3DXVECTOR3 low(std::fmin(origin.x, end.x), std::fmin(origin.y, end.y), std::fmin(origin.z, end.z));
    const D3DXVECTOR3 high(std::fmax(origin.x, end.x), std::fmax(origin.y, end.y), std::fmax(origin.z, end.z));
    for (const CANDIDATE& e : mngr->get_candidates()) {
        if (e.radius_sq >= 0.0f) {
            // The box around the path, grown by the sphere, first: most are far.
            if (e.centre.x + e.radius < low.x || e.centre.x - e.radius > high.x || e.centre.z + e.radius < low.z ||
                e.centre.z - e.radius > high.z || e.centre.y + e.radius < low.y || e.centre.y - e.radius > high.y) {
                continue;
            }
            // Takes the point of the path nearest to the sphere's centre. With origin (0,0,0),
            // direction (0,0,-1), length 4, centre (3,0,-6) and radius 3, the box test lets it
            // through; t is 6, cut to 4, and the offset (3,0,-2) gives 13, more than 9, so the
            // collider is skipped.
            const D3DXVECTOR3 d = e.centre - origin;
            float t = d.x * direction.x + d.y * direction.y + d.z * direction.z;
            t = t < 0.0f ? 0.0f : t > path_length_ ? path_length_ : t;
            const D3DXVECTOR3 off = d - direction * t;
            if (off.x * off.x + off.y * off.y + off.z * off.z > e.radius_sq) continue;
        }
        if (test_collider(e.collider)) {
            // The target's on_hit and the explosion may have moved or removed colliders, so the
            // next shot must rebuild the list, and this loop must not go on with it.
            mngr->candidates_stale_ = TRUE;
            break;
        }
    }
    previous_ = world_;
    mngr->current_shot_ = nullptr;
}

BOOL SHOT_MNGR::SHOT::check_view_top()
{
    // Only shots of the player's vehicles end at the top edge of the view; others, and shots
    // without an owner, fly on through it.
    if (!owner_ || !PLAYER::get_instance()->is_player_vehicle(owner_)) return FALSE;
    const CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    if (!camera) return FALSE;
    float t = 0.0f;
    if (!RAY::intersect_plane_within(&path_, &camera->get_frustum()->planes[FRUSTUM::TOP], path_length_, &t)) {
        return FALSE;
    }
    explode();
    return TRUE;
}

BOOL SHOT_MNGR::SHOT::test_collider(COLLISION_MNGR::COLLIDER* c)
{
    // A solid shot finds its own collider in the list too.
    if (c == &collider_) return FALSE;
    if (c->owner && c->owner->object && !c->owner->object->has_collision()) return FALSE;
    switch (c->kind) {
    case COLLISION_MNGR::KIND_JEEP_BOAT:
    case COLLISION_MNGR::KIND_HELI:
    case COLLISION_MNGR::KIND_ENEMY:
    case COLLISION_MNGR::KIND_LANDSCAPE_ENEMY:
    case COLLISION_MNGR::KIND_BONUS: {
        const TARGETS::ENTRY* entry = targets_.entry_for(c->kind);
        return entry->can_hit && hit_object(c, entry);
    }
    case COLLISION_MNGR::KIND_GROUND: return hit_ground(c);
    case COLLISION_MNGR::KIND_SOLID_SHOT: return hit_solid_shot(c);
    default: return FALSE;
    }
}

BOOL SHOT_MNGR::SHOT::hit_object(COLLISION_MNGR::COLLIDER* c, const TARGETS::ENTRY* entry)
{
    OBJ_COLLECTION* object = collection_of(c);
    if (!object) return FALSE;
    RAY ray = path_;
    const float object_y = object->get_world_matrix()->_42;
    // Within the tolerance the ray is moved to the object's height: at height 3 against an object
    // at 1 with tolerance 2.5 it is tested at 1. The comparison is strict, so a tolerance of 0
    // never shifts it.
    if (std::fabs(ray.origin.y - object_y) < c->height_tolerance) ray.origin.y = object_y;
    float distance = 0.0f;
    if (!object->intersect_ray(c->box_only, &ray, path_length_, &distance)) return FALSE;
    c->on_hit(entry->damage, &ray, path_length_);
    // Set before explode, whose area damage leaves this collider out; otherwise the target would
    // pay for the direct hit and the blast.
    last_hit_ = c;
    explode();
    return TRUE;
}

BOOL SHOT_MNGR::SHOT::hit_ground(COLLISION_MNGR::COLLIDER* c)
{
    if (!targets_.entries[TARGETS::GROUND].can_hit || path_length_ <= 0.0f) return FALSE;
    // This frame's movement, from where the shot was.
    RAY motion;
    // path_ points backwards, so the ray is turned round to start at the earlier position and meet
    // the surface in flight order. path_ itself stays unchanged, and the blast is centred on the
    // shot's present position, not on the point of contact.
    motion.origin = position_of(&previous_);
    motion.direction = -path_.direction;
    LEVEL* level = LEVEL::get_instance();
    float t = 0.0f;
    // The water counts where this frame's movement ends too: a shot whose
    // step ends exactly on it would otherwise start the next one there and
    // miss it both times.
    const BOOL hit = level->water_enabled
                         ? RAY::intersect_plane(&motion, level->get_water_plane(), &t) && t > 0.0f && t <= path_length_
                         : LANDSCAPE::get_instance()->intersect_ray(TRUE, &motion, path_length_, &t);
    if (!hit) return FALSE;
    last_hit_ = c;
    explode();
    return TRUE;
}

SHOT_MNGR::SHOT* SHOT_MNGR::SHOT::shot_of(const COLLISION_MNGR::COLLIDER* c)
{
    // The cast tells a shot's collider from others; null in or a foreign collider gives null out.
    const MYCOLLIDER* mine = dynamic_cast<const MYCOLLIDER*>(c);
    return mine ? mine->shot : nullptr;
}

BOOL SHOT_MNGR::SHOT::hit_solid_shot(COLLISION_MNGR::COLLIDER* c)
{
    if (!targets_.entries[TARGETS::SOLID_SHOT_OF_PLAYER_SHOT].can_hit &&
        !targets_.entries[TARGETS::SOLID_SHOT_OF_ENEMY_SHOT].can_hit) {
        return FALSE;
    }
    SHOT* other = shot_of(c);
    if (!other || other == this || targets_.is_same_side(&other->targets_)) return FALSE;
    const D3DXVECTOR3 where = position_of(&other->world_);
    // Solid shots are compared by the other's position against this path, not by their boxes; a
    // distance exactly at the limit is a miss.
    if (RAY::distance_sq_to_point(&where, &path_, 0.0f, path_length_) >= SOLID_HIT_DISTANCE_SQ) return FALSE;
    c->on_hit(0.0f, nullptr, 0.0f);
    explode();
    return TRUE;
}

BOOL SHOT_MNGR::SHOT::is_in_blast(COLLISION_MNGR::COLLIDER* c, const BOUNDING_SPHERE* blast)
{
    // Objects need their own entry's can_hit, while a solid shot needs either of the two solid
    // entries and must be of the other side. Both are then tested by box against the outer radius.
    if (c->kind >= COLLISION_MNGR::KIND_JEEP_BOAT && c->kind <= COLLISION_MNGR::KIND_GROUND) {
        OBJ_COLLECTION* object = collection_of(c);
        return object && targets_.entry_for(c->kind)->can_hit && object->intersect_sphere(TRUE, blast);
    }
    if (c->kind != COLLISION_MNGR::KIND_SOLID_SHOT) return FALSE;
    if (!targets_.entries[TARGETS::SOLID_SHOT_OF_PLAYER_SHOT].can_hit &&
        !targets_.entries[TARGETS::SOLID_SHOT_OF_ENEMY_SHOT].can_hit) {
        return FALSE;
    }
    SHOT* other = shot_of(c);
    return other && other != this && !targets_.is_same_side(&other->targets_) && other->intersect_sphere(TRUE, blast);
}

void SHOT_MNGR::SHOT::apply_area_damage()
{
    const float inner = targets_.inner_radius, outer = targets_.outer_radius;
    if (inner < MIN_RADIUS && outer < MIN_RADIUS) return;
    SHOT_MNGR* mngr = SHOT_MNGR::get_instance();
    mngr->current_shot_ = this;
    BOUNDING_SPHERE blast{};
    blast.local_centre = blast.world_centre = path_.origin;
    blast.radius = outer;
    blast.radius_sq = outer * outer;
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        if (c == &collider_ || c == last_hit_) continue;
        OBJ3D_BASE* o = c->owner ? c->owner->object : nullptr;
        if (!o || !o->has_collision() || !is_in_blast(c, &blast)) continue;
        OBJ_COLLECTION* object = collection_of(c);
        if (!object) continue;
        // Stays at the outer radius if the ray towards the object's position finds no box.
        float t = outer;
        const D3DXVECTOR3 towards = position_of(object->get_world_matrix()) - blast.world_centre;
        if (D3DXVec3Length(&towards) > 0.0f) {
            RAY ray;
            ray.set(&blast.world_centre, &towards);
            object->intersect_ray(TRUE, &ray, 1e20f, &t);
        }
        const float full = targets_.entry_for(c->kind)->damage;
        float damage = 0.0f;
        // With inner 2, outer 6 and damage 40, a distance of 2 gives 40, 5 gives 10 and 6 gives 0.
        // Equal radii never reach the division, because the first test already takes such
        // distances.
        if (t <= inner) {
            damage = full;
        } else if (t <= outer) {
            damage = full * (outer - t) / (outer - inner);
        }
        // Called even with damage 0, which happens when the blast touches a box corner but the
        // distance towards the object's position is beyond the outer radius.
        c->on_hit(damage, nullptr, 0.0f);
    }
    mngr->current_shot_ = nullptr;
}

// ---- Drawing --------------------------------------------------------------------------------

void SHOT_MNGR::SHOT::render_low_shadow(const D3DXPLANE* plane)
{
    const float y = world_._42;
    // Only solid shots cast shadows, and below LOW_Y they cast none in either pass.
    if (targets_.solid && y >= ACTOR::LOW_Y && y <= ACTOR::HIGH_Y) render_flat_shadows(plane, TRUE);
}

void SHOT_MNGR::SHOT::render_high_shadow(const D3DXPLANE* plane)
{
    if (targets_.solid && world_._42 >= ACTOR::HIGH_Y) render_flat_shadows(plane, TRUE);
}

void SHOT_MNGR::SHOT::draw_path()
{
    // Draws the stretch that collide tests, from the present position back to the earlier one.
    D3DXVECTOR3 to;
    path_.get_point(&to, path_length_);
    path_.render(&to, PATH_COLOUR);
}

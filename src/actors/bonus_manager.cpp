// BONUS_MNGR, its bonuses and their thrown motion.
#include "actors/bonus_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "actors/player.h"
#include "actors/shot_text.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "foundation/system_helpers.h"
#include "graphics/d3d_renderer.h"
#include "motion/pos_interpolator.h"
#include "platform/d3dx_math.h"
#include "world/landscape.h"
#include "world/level.h"

namespace {

// Names that select a group of the bonus's actions: on_shoot, for example, pauses those of OnStart
// and lets those of OnDie run.
constexpr const char* ON_START = "OnStart";
constexpr const char* ON_HIT = "OnHit";
constexpr const char* ON_HIT_INV = "OnHitInv";
constexpr const char* ON_SHOOT = "OnShoot";
constexpr const char* ON_DIE = "OnDie";
constexpr const char* COLLECT_SOUND = "Collect.wav";

// The calls the level makes are noted as well (foundation/stand_in_calls.h):
// tests read the order in which the level drives its managers from the notes.
void note(const char* call) { STAND_IN::record(call); }

// end_time is set from this clock and compared with it, so both must keep using the same one.
float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE); }
float frame_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time(); }

// The path of "<name><extension>" in "Boni\" into out, and whether it can be
// read; a missing one is logged once per level.
BOOL find_bonus_file(const char* name, const char* extension, char* out, int size)
{
    char file_name[ID_STRING::LENGTH + 16];
    std::snprintf(file_name, sizeof file_name, "%s%s", name, extension);
    std::snprintf(out, static_cast<size_t>(size), "%s",
                  LEVEL::get_instance()->get_path_interface()->get_path(BONUS_MNGR::FOLDER_KIND, file_name));
    if (file_exists(out)) return TRUE;
    // The key holds the whole path, so a missing .dsc and a missing .Bon of the same bonus are
    // reported separately.
    if (BONUS_MNGR::get_instance()->first_report(std::string("missing ") + out)) {
        log_printf("BONUS: %s is missing; the bonus %s is collectable by nobody and leaves at once", out, name);
    }
    return FALSE;
}

// A label word, then a number word that must be a finite number.
BOOL read_number(FILE_DESC* file, float* out)
{
    // out is written only once the word has passed all the checks; on failure the caller keeps its
    // old value.
    char word[FILE_DESC::NAME_LENGTH];
    float value = 0.0f;
    if (!file->read_word(word) || !SHOT_TEXT::word_to_float(word, &value) || !std::isfinite(value)) return FALSE;
    *out = value;
    return TRUE;
}

// The label is consumed but not compared, so a value is known by its place in the file and not by
// the text before it.
BOOL read_labelled_number(FILE_DESC* file, float* out)
{
    char label[FILE_DESC::NAME_LENGTH];
    return file->read_word(label) && read_number(file, out);
}

// Fails only when a word is missing. A word other than "Yes" is a valid FALSE and does not spoil
// the settings.
BOOL read_labelled_flag(FILE_DESC* file, BOOL* out)
{
    char label[FILE_DESC::NAME_LENGTH], word[FILE_DESC::NAME_LENGTH];
    if (!file->read_word(label) || !file->read_word(word)) return FALSE;
    *out = str_equal(word, "Yes");
    return TRUE;
}

D3DXVECTOR3 position(const D3DXMATRIX* m) { return D3DXVECTOR3(m->_41, m->_42, m->_43); }

}  // namespace

// ---- The bonus -------------------------------------------------------------------------------

BONUS_MNGR::BONUS::BONUS()
{
    collider.kind = COLLISION_MNGR::KIND_BONUS;
}

// Builds the bonus from the first OBJ_COLLECTION after the OBJECTS block of its .dsc file. A
// missing file or scene is no error to the caller: the bonus stays usable as an object, and events
// is given its owner here, as load_settings does when the .Bon file is missing.
void BONUS_MNGR::BONUS::load(ID_STRING* name)
{
    // Named even without files, so that the pool finds it again by its name.
    id_.set(name);
    BONUS_MNGR* mngr = BONUS_MNGR::get_instance();
    char path[PATH_INTERFACE::PATH_LENGTH];
    FILE_DESC file;
    if (!find_bonus_file(id_.c_str(), ".dsc", path, sizeof path) || !file.open_read(path)) {
        events.set_owner(&owner_info);
        return;
    }
    if (!file.find_objects_block()) {
        if (mngr->first_report(std::string("no OBJECTS ") + path))
            log_printf("BONUS: %s has no OBJECTS block; the bonus %s is collectable by nobody and leaves at once", path,
                       id_.c_str());
        events.set_owner(&owner_info);
        return;
    }
    char section[FILE_DESC::NAME_LENGTH];
    BOOL found = FALSE;
    while (!found && file.read_section(section)) {
        if (!OBJ3D_BASE::is_obj_collection(section)) continue;
        // The scene's own id is not used: the bonus goes by its name.
        char label[FILE_DESC::NAME_LENGTH], scene_id[FILE_DESC::NAME_LENGTH];
        // The label and the id are taken off the file first, so that ACTOR::load starts behind
        // them.
        file.read_word(label);
        file.read_word(scene_id);
        ACTOR::load(&file, id_.c_str(), LEVEL::get_instance()->get_path_interface());
        found = TRUE;
    }
    if (!found) {
        if (mngr->first_report(std::string("no OBJ_COLLECTION ") + path))
            log_printf("BONUS: %s holds no OBJ_COLLECTION; the bonus %s is collectable by nobody and leaves at once",
                       path, id_.c_str());
        events.set_owner(&owner_info);
    }
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    collect_sound.sound = nullptr;
    collect_sound.set_sound(COLLECT_SOUND, paths);
    if (!paths->file_exists(paths->get_path(PATH_INTERFACE::SOUNDS, COLLECT_SOUND)) &&
        mngr->first_report("no collect sound")) {
        log_printf("BONUS: %s was not found; bonuses are collected silently", COLLECT_SOUND);
    }
}

// Returns TRUE only if a [SETTINGS] section was read completely; with several of them the last one
// decides. Sections other than SETTINGS and MOVE are passed over.
BOOL BONUS_MNGR::BONUS::load_settings()
{
    BONUS_MNGR* mngr = BONUS_MNGR::get_instance();
    char path[PATH_INTERFACE::PATH_LENGTH];
    if (!find_bonus_file(id_.c_str(), ".Bon", path, sizeof path)) {
        events.set_owner(&owner_info);
        return FALSE;
    }
    // Comes before the sections are read, because read_settings hands events to the hooks it
    // loads.
    events.load_path(path, &owner_info);
    FILE_DESC file;
    if (!file.open_read(path)) return FALSE;
    EVENT_MNGR::SOURCE_SCOPE source(path);
    BOOL whole = FALSE;
    char section[FILE_DESC::NAME_LENGTH];
    while (file.read_section(section)) {
        if (str_equal(section, "SETTINGS")) {
            whole = read_settings(&file);
        } else if (str_equal(section, "MOVE")) {
            load_posip(&file);
        }
    }
    if (!whole && mngr->first_report(std::string("settings ") + path)) {
        log_printf("BONUS: %s has no whole [SETTINGS] (missing, short or not numbers); the bonus is collectable by "
                   "nobody, leaves at once and deals and takes no damage",
                   path);
    }
    return whole;
}

// Reads by fixed order: three flags (heli, jeep, boat), five event hooks, then energy, lifetime,
// remove delay and the two contact damages. The values are gathered in locals and reach the
// members only when all were read, so a bonus is never left with half of a section.
BOOL BONUS_MNGR::BONUS::read_settings(FILE_DESC* file)
{
    BOOL flags[3] = {FALSE, FALSE, FALSE};
    BOOL whole = TRUE;
    // Once whole is FALSE the && stops further reading, here and in the number loop below. The
    // hooks in between are loaded regardless.
    for (BOOL& flag : flags) whole = whole && read_labelled_flag(file, &flag);
    // "OnDie" before "OnShoot", unlike the other actors' files.
    EVENT_MNGR::HOLDER* const hooks[] = {&on_start_events, &on_hit_events, &on_hit_inv_events, &on_die_events,
                                         &on_shoot_events};
    for (EVENT_MNGR::HOLDER* hook : hooks) hook->load(file, &events);
    float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) whole = whole && read_labelled_number(file, &values[i]);
    // The fifth number shares the label of the fourth: after one label, "5 10" gives
    // contact_damage 5 and contact_damage_taken 10.
    whole = whole && read_number(file, &values[4]);
    // A bonus only half described could cost a vehicle anything: it takes
    // the safe values instead.
    if (!whole) {
        collectable_by_heli = collectable_by_jeep = collectable_by_boat = FALSE;
        // With lifetime 0, reset puts end_time at the current time, so the first update already
        // sends the bonus back to the pool.
        hp = max_hp = energy = lifetime = remove_delay = contact_damage = contact_damage_taken = 0.0f;
        return FALSE;
    }
    collectable_by_heli = flags[0];
    collectable_by_jeep = flags[1];
    collectable_by_boat = flags[2];
    hp = max_hp = energy = values[0];
    lifetime = values[1];
    remove_delay = values[2];
    contact_damage = values[3];
    contact_damage_taken = values[4];
    return TRUE;
}

// Replaces the bonus's motion with the one described in a [MOVE] section. The creater is a local
// object, so the previous one must be put back before this method returns; otherwise the
// interpolator code would keep a pointer to a dead object.
void BONUS_MNGR::BONUS::load_posip(FILE_DESC* file)
{
    // The bonus's own kind first, then the engine's.
    class MYPOSIP_CREATER : public POS_INTERPOLATOR::CREATER_BASE {
    public:
        POS_INTERPOLATOR::POS_IP_BASE* create(const char* kind) override
        {
            return str_equal(kind, "THROW") ? new (std::nothrow) BONUS_MNGR::POSIP_THROW : nullptr;
        }
    };
    MYPOSIP_CREATER creater;
    POS_INTERPOLATOR::CREATER_BASE* previous = POS_INTERPOLATOR::get_creater();
    POS_INTERPOLATOR::set_creater(&creater);
    // A file may hold more than one MOVE section; the motion from the earlier one is given up
    // before the next is loaded.
    POS_INTERPOLATOR::delete_posip(posip_);
    posip_ = POS_INTERPOLATOR::load_posip(file, LEVEL::get_instance()->get_path_interface());
    POS_INTERPOLATOR::set_creater(previous);
    // Falls back to the shared no-motion instance, so that posip_ is not left null by a failed
    // load.
    if (!posip_) posip_ = POS_INTERPOLATOR::NO_IP::get_instance();
}

// Both matrices are set because reset launches the motion from world_ before an update has run.
// They may be equal since the manager updates its bonuses without a parent.
void BONUS_MNGR::BONUS::set_matrix(const D3DXMATRIX* m)
{
    local_ = *m;
    world_ = *m;
}

// Makes a new or reused bonus fresh: hp is refilled from energy, which stays untouched by hits.
// set_matrix must have been called before, as the motion starts from world_. With the clock at 100
// and a lifetime of 15, end_time becomes 115.
void BONUS_MNGR::BONUS::reset()
{
    collector = nullptr;
    collected = FALSE;
    hp = energy;
    ACTOR::reset();
    const D3DXVECTOR3 no_carrier(0.0f, 0.0f, 0.0f);
    // The type check is what makes the cast valid. The thrown motion has its own launch taking a
    // carrier vector, which is zero here.
    if (posip_ && posip_->get_type() == POSIP_THROW::TYPE) {
        static_cast<POSIP_THROW*>(posip_)->launch(&world_, &no_carrier);
    } else if (posip_) {
        posip_->launch(&world_, 0);
    }
    end_time = game_time() + lifetime;
}

void BONUS_MNGR::BONUS::update(const D3DXMATRIX* parent_world)
{
    BONUS_MNGR* mngr = BONUS_MNGR::get_instance();
    // Set just for the length of ACTOR::update, so that code called from within it can ask the
    // manager which bonus is acting.
    mngr->set_current_bonus(this);
    ACTOR::update(parent_world);
    mngr->set_current_bonus(nullptr);
    set_stencil_ref(-1);
    if (game_time() < end_time) return;
    // Reached when the lifetime has run out or the remove delay after collecting has passed; both
    // are kept in end_time. The bonus is stopped before it is pooled, so no running bonus waits
    // there.
    stop();
    mngr->release_bonus(this);
    // Its watching and timed events start afresh at the next use.
    events.reset();
}

BOOL BONUS_MNGR::BONUS::is_collectable_by(ACTOR* vehicle) const
{
    // Checked first so that a null vehicle cannot match a null pointer from one of the player's
    // getters.
    if (!vehicle) return FALSE;
    const PLAYER* player = PLAYER::get_instance();
    if (vehicle == player->get_boat()) return collectable_by_boat;
    if (vehicle == player->get_heli()) return collectable_by_heli;
    if (vehicle == player->get_jeep()) return collectable_by_jeep;
    return FALSE;
}

// The part shared by both ways of ending, on_shoot and die. The remove delay replaces what is left
// of the lifetime: taken at 103 with a delay of 2, the bonus leaves at 105 even if its end_time
// was 115.
void BONUS_MNGR::BONUS::take()
{
    set_collision(FALSE);
    collector = PLAYER::get_instance()->find_acting_vehicle(nullptr);
    collected = TRUE;
    end_time = game_time() + remove_delay;
}

// An invulnerable part answers with its own events and costs no hp. Otherwise the hit events fire
// before the damage is counted, so they also come on the hit that collects. With hp 10, a hit of
// 10 leaves 0 and the bonus stays; the next positive damage takes it.
void BONUS_MNGR::BONUS::on_contact(float damage, OBJ3D_BASE*)
{
    if (has_invulnerable_part()) {
        set_actions_paused(ON_HIT_INV, FALSE);
        on_hit_inv_events.fire();
        return;
    }
    set_actions_paused(ON_HIT, FALSE);
    on_hit_events.fire();
    hp -= damage;
    // Exactly 0 does not collect.
    if (hp < 0.0f) on_shoot();
}

void BONUS_MNGR::BONUS::on_shoot()
{
    // Taken once: a second pass would start the remove delay and sound again.
    if (collected) return;
    // Sets collected before the events below fire, so an event that leads back into on_shoot or
    // die returns at once.
    take();
    set_actions_paused(ON_SHOOT, FALSE);
    on_shoot_events.fire();
    set_actions_paused(ON_DIE, FALSE);
    set_flags_of(ON_DIE, TRUE);
    set_actions_paused(ON_START, TRUE);
    set_flags_of(ON_START, FALSE);
    collect_sound.play(FALSE);
}

// Ends the bonus through ACTOR::die, without the shoot events and the sound of on_shoot. The two
// exclude each other through collected: whichever comes first wins.
void BONUS_MNGR::BONUS::die()
{
    if (collected) return;
    take();
    ACTOR::die();
}

// ---- The thrown motion ---------------------------------------------------------------------

void BONUS_MNGR::POSIP_THROW::load(FILE_DESC* file, PATH_INTERFACE*)
{
    // Order in the file: speed, flatten, acceleration, orient, each behind a label that is skipped
    // unchecked.
    SHOT_TEXT::skip_label(file);
    file->read_float(&speed_);
    SHOT_TEXT::skip_label(file);
    file->read_bool(&flatten_);
    SHOT_TEXT::skip_label(file);
    file->read_vector(&acceleration_);
    SHOT_TEXT::skip_label(file);
    file->read_bool(&orient_);
}

// The caller's carrier vector is ignored and replaced by zero, so a bonus does not take on the
// speed of what dropped it.
void BONUS_MNGR::POSIP_THROW::launch(const D3DXMATRIX* start, const D3DXVECTOR3*)
{
    const D3DXVECTOR3 no_carrier(0.0f, 0.0f, 0.0f);
    SHOT_MNGR::POSIP_THROW::launch(start, &no_carrier);
    // Equal matrices give a segment of length 0, so lands cannot report a hit before the first
    // step.
    prev_matrix = matrix_;
    set_ray();
}

// Spans the ray between the previous and the current position and stores the distance in
// segment_length, which lands uses as its reach. Needs prev_matrix from before the step.
void BONUS_MNGR::POSIP_THROW::set_ray()
{
    const D3DXVECTOR3 now = position(&matrix_), before = position(&prev_matrix);
    ray.set_from_points(&now, &before, &segment_length);
}

// With water enabled the water plane alone decides, and the landscape is not asked. The negated
// comparison also catches a NaN length, which a plain "<= 0" would let through.
BOOL BONUS_MNGR::POSIP_THROW::lands() const
{
    // Not moving (or moving by no finite amount) crosses nothing.
    if (!(segment_length > 0.0f) || !std::isfinite(segment_length)) return FALSE;
    LEVEL* level = LEVEL::get_instance();
    float t = 0.0f;
    if (level->water_enabled) return RAY::intersect_plane_within(&ray, level->get_water_plane(), segment_length, &t);
    return LANDSCAPE::get_instance()->intersect_ray(TRUE, &ray, segment_length, &t);
}

BOOL BONUS_MNGR::POSIP_THROW::update(D3DXMATRIX* m)
{
    // A landed bonus is paused and returns here without writing the caller's matrix.
    if (paused_) return FALSE;
    step(frame_time());
    set_ray();
    if (!flatten_ && lands()) {
        // It rests at its last position before the surface.
        matrix_ = prev_matrix;
        paused_ = TRUE;
    }
    *m = matrix_;
    // Must follow set_ray and lands; if it were done earlier, the segment would shrink to nothing
    // and no landing would be found.
    prev_matrix = matrix_;
    return FALSE;
}

// ---- The manager --------------------------------------------------------------------------

BONUS_MNGR* BONUS_MNGR::get_instance()
{
    static BONUS_MNGR instance;
    return &instance;
}

BONUS_MNGR::BONUS_MNGR()
{
    // Both lists own their bonuses, so clearing them deletes the objects. A move between them
    // therefore removes with FALSE, which keeps the bonus alive.
    active_.set_owner(TRUE);
    pool_.set_owner(TRUE);
}

BONUS_MNGR::~BONUS_MNGR()
{
    // The program's exit: the level has ended, nothing is registered any more.
    active_.clear();
    pool_.clear();
}

// insert tells whether the key was new, so a key yields TRUE once until clear empties the set.
BOOL BONUS_MNGR::first_report(const std::string& key) { return reported_.insert(key).second ? TRUE : FALSE; }

// The new bonus is in neither list yet; the caller must see that it gets into one, or nothing will
// delete it.
BONUS_MNGR::BONUS* BONUS_MNGR::make_bonus(ID_STRING* name)
{
    BONUS* bonus = new (std::nothrow) BONUS;
    if (!bonus) {
        log_printf("BONUS_MNGR: no memory for a bonus %s", name->c_str());
        return nullptr;
    }
    bonus->load(name);
    return bonus;
}

// Fills the pool from pairs of name and count, up to the end word or the end of the file. A count
// of 0 or less creates nothing.
void BONUS_MNGR::load_pool(FILE_DESC* file)
{
    if (!file) return;
    char name[FILE_DESC::NAME_LENGTH];
    while (file->read_word(name) && !FILE_DESC::is_end(name)) {
        int count = 0;
        // The count is read before the name is judged, so that skipping a refused name leaves the
        // file at the next pair.
        file->read_int(&count);
        if (std::strlen(name) >= static_cast<size_t>(ID_STRING::LENGTH)) {
            log_printf("BONI: the bonus name \"%.40s...\" is longer than %d characters; it is refused", name,
                       ID_STRING::LENGTH - 1);
            continue;
        }
        if (count > MAX_POOL_COUNT) {
            log_printf("BONI: %d bonuses %s are cut to %d", count, name, MAX_POOL_COUNT);
            count = MAX_POOL_COUNT;
        }
        ID_STRING id(name);
        for (int i = 0; i < count; ++i) {
            BONUS* bonus = make_bonus(&id);
            if (!bonus) break;
            bonus->place_ = BONUS::POOLED;
            pool_.add(bonus);
        }
    }
}

// Hands out a pooled bonus of that name or, when there is none, loads a new one from its files on
// the spot.
BONUS_MNGR::BONUS* BONUS_MNGR::get_bonus(ID_STRING* name)
{
    if (!name) return nullptr;
    if (BONUS* pooled = pool_.find(name->c_str())) {
        pool_.remove(pooled, FALSE);
        // place_ must follow each change of list: spawn and release_bonus rely on it to decide
        // what to remove and add.
        pooled->place_ = BONUS::NOWHERE;
        return pooled;
    }
    return make_bonus(name);
}

void BONUS_MNGR::spawn(ID_STRING* name, const D3DXMATRIX* m) { spawn(get_bonus(name), m); }

void BONUS_MNGR::spawn(BONUS* bonus, const D3DXMATRIX* m)
{
    if (!bonus) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Before reset, which launches the motion from this matrix.
    bonus->set_matrix(m ? m : &identity);
    bonus->reset();
    // A bonus already in play has just been restarted at its new position; adding it again would
    // list it twice.
    if (bonus->place_ == BONUS::ACTIVE) return;
    if (bonus->place_ == BONUS::POOLED) pool_.remove(bonus, FALSE);
    active_.add(bonus);
    bonus->place_ = BONUS::ACTIVE;
}

void BONUS_MNGR::release_bonus(BONUS* bonus)
{
    // A second release is ignored. Pooling the same bonus twice would have the owning list delete
    // it twice.
    if (!bonus || bonus->place_ == BONUS::POOLED) return;
    if (bonus->place_ == BONUS::ACTIVE) active_.remove(bonus, FALSE);
    pool_.add(bonus);
    bonus->place_ = BONUS::POOLED;
}

void BONUS_MNGR::update()
{
    note("BONUS_MNGR::update");
    // A bonus may put itself into the pool: the next one is taken first. Those
    // spawned meanwhile are appended and have their first turn next frame.
    const int count = active_.get_count();
    BONUS* b = active_.get_first();
    // With three active bonuses, if the first spawns a fourth, the loop ends after three turns and
    // the fourth waits.
    for (int i = 0; i < count && b; ++i) {
        BONUS* next = active_.get_next(b);
        b->update(nullptr);
        b = next;
    }
}

void BONUS_MNGR::clear()
{
    note("BONUS_MNGR::clear");
    // Stopped while they still exist, since the next two lines delete them all.
    for (BONUS* b = active_.get_first(); b; b = active_.get_next(b)) b->stop();
    active_.clear();
    pool_.clear();
    // It could still point at a bonus that was just deleted.
    current_ = nullptr;
    reported_.clear();
}

// ---- Passes ------------------------------------------------------------------------------------

void BONUS_MNGR::render_bounding_boxes()
{
    note("BONUS_MNGR::render_bounding_boxes");
    for (BONUS* b = active_.get_first(); b; b = active_.get_next(b)) b->render_bbox(0, 0);
}

void BONUS_MNGR::render_low_shadows(const D3DXPLANE* plane)
{
    note("BONUS_MNGR::render_low_shadows");
    // Pooled bonuses are not in this list, so they cast no shadow.
    for (BONUS* b = active_.get_first(); b; b = active_.get_next(b)) b->render_low_shadows(plane);
}

void BONUS_MNGR::render_high_shadows(const D3DXPLANE* plane)
{
    note("BONUS_MNGR::render_high_shadows");
    for (BONUS* b = active_.get_first(); b; b = active_.get_next(b)) b->render_high_shadows(plane);
}

void BONUS_MNGR::render_mirrored(const D3DXMATRIX* mirror)
{
    note("BONUS_MNGR::render_mirrored");
    // The qualified name calls this version directly, whatever a class derived from OBJ_COLLECTION
    // may override.
    for (BONUS* b = active_.get_first(); b; b = active_.get_next(b)) b->OBJ_COLLECTION::render_projected_all(mirror);
}

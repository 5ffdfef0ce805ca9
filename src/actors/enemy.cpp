// ENEMY_MNGR::ENEMY and ENEMY_MNGR::HP_DISPLAY: a wave enemy's files, life,
// death and end, and its hit-point bar.
#include <cstdio>
#include <cstring>
#include <new>

#include "actors/enemy_manager.h"
#include "actors/player.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/marker.h"
#include "graphics/mesh_base.h"
#include "graphics/texture_manager.h"
#include "motion/math_helpers.h"
#include "motion/pos_interpolator.h"
#include "platform/d3dx_math.h"
#include "world/level.h"

namespace {

constexpr const char* ON_IMPACT_GROUND = "OnImpactGround";
constexpr const char* ON_IMPACT_LSE = "OnImpactLSE";
constexpr const char* HP_MARKER = "MARK_HP";
constexpr const char* BAR_PART = "Enemy_HP";

float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE); }

// The first "OBJ_COLLECTION" section after the "OBJECTS" block of an open
// scene file; its label and id word are read (the id into id). False (one log
// line per level) when the file has no such block or section.
BOOL find_scene(FILE_DESC* file, const char* path, char* id)
{
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    if (!file->find_objects_block()) {
        if (mngr->first_report(std::string("no OBJECTS ") + path))
            log_printf("ENEMY_MNGR: %s has no OBJECTS block; it loads nothing", path);
        return FALSE;
    }
    char section[FILE_DESC::NAME_LENGTH];
    while (file->read_section(section)) {
        if (!OBJ3D_BASE::is_obj_collection(section)) continue;
        char label[FILE_DESC::NAME_LENGTH];
        file->read_word(label);
        file->read_word(id);
        return TRUE;
    }
    if (mngr->first_report(std::string("no OBJ_COLLECTION ") + path))
        log_printf("ENEMY_MNGR: %s holds no OBJ_COLLECTION; it loads nothing", path);
    return FALSE;
}

}  // namespace

// ---- The enemy -----------------------------------------------------------------------------

ENEMY_MNGR::ENEMY::ENEMY()
{
    collider.kind = COLLISION_MNGR::KIND_ENEMY;
}

ENEMY_MNGR::ENEMY::~ENEMY() { delete hp_display; }

void ENEMY_MNGR::ENEMY::load(ID_STRING* name)
{
    // Named even without files, so that the pool finds it again by its name.
    id_.set(name);
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    char path[PATH_INTERFACE::PATH_LENGTH], scene_id[FILE_DESC::NAME_LENGTH];
    FILE_DESC file;
    // The scene's own id is not used: the enemy goes by its name.
    if (mngr->find_enemy_file(id_.c_str(), ".dsc", path, sizeof path) && file.open_read(path) &&
        find_scene(&file, path, scene_id)) {
        ACTOR::load(&file, id_.c_str(), paths);
    }
    if (MARKER* marker = find_marker(HP_MARKER)) {
        hp_display = new (std::nothrow) HP_DISPLAY(this, marker);
        if (hp_display) {
            hp_display->load();
        } else {
            log_printf("ENEMY_MNGR::ENEMY: no memory for the hit-point bar of %s", id_.c_str());
        }
    }
}

BOOL ENEMY_MNGR::ENEMY::load_settings()
{
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    char path[PATH_INTERFACE::PATH_LENGTH];
    if (!mngr->find_enemy_file(id_.c_str(), ".end", path, sizeof path)) {
        // Logged by the reader: no events, the default numbers.
        events.set_owner(&owner_info);
        return FALSE;
    }
    events.load_path(path, &owner_info);
    FILE_DESC file;
    if (!file.open_read(path)) return FALSE;
    EVENT_MNGR::SOURCE_SCOPE source(path);
    BOOL found = FALSE;
    char section[FILE_DESC::NAME_LENGTH];
    while (file.read_section(section)) {
        if (!str_equal(section, "SETTINGS")) continue;
        read_settings(&file);
        found = TRUE;
    }
    if (!found && mngr->first_report(std::string("no SETTINGS ") + path)) {
        log_printf("ENEMY_MNGR::ENEMY: %s has no [SETTINGS]; the enemy lives %.0f s, dies in %.0f s, deals and "
                   "takes no contact damage and is worth no points",
                   path, DEFAULT_LIFETIME, DEFAULT_DYING_TIME);
    }
    return found;
}

void ENEMY_MNGR::ENEMY::read_settings(FILE_DESC* file)
{
    EVENT_MNGR::HOLDER* const hooks[] = {&on_start_events, &on_hit_events,           &on_hit_inv_events,
                                         &on_shoot_events, &on_die_events,           &on_impact_ground_events,
                                         &on_impact_lse_events};
    for (EVENT_MNGR::HOLDER* hook : hooks) hook->load(file, &events);
    char label[FILE_DESC::NAME_LENGTH];
    file->read_word(label);
    float energy = hp;
    file->read_float(&energy);
    hp = max_hp = energy;
    file->read_word(label);
    file->read_float(&lifetime);
    file->read_word(label);
    file->read_float(&dying_time);
    file->read_word(label);
    file->read_float(&contact_damage);
    file->read_float(&contact_damage_taken);
    file->read_word(label);
    file->read_int(&kill_points);
}

void ENEMY_MNGR::ENEMY::reset()
{
    dead = FALSE;
    // The difficulty scales the start, not the maximum hits are clamped to.
    hp = max_hp * enemy_hp_factor;
    ACTOR::reset();
    // Enemy weapons never run dry, whatever their text counts.
    weapons.for_each([](SHOT_MNGR::SEQUENCE* s) { s->set_shots_left(UNLIMITED_SHOTS); });
    set_actions_paused(ON_IMPACT_GROUND, TRUE);
    set_actions_paused(ON_IMPACT_LSE, TRUE);
    end_time = game_time() + lifetime;
    if (hp_display) hp_display->reset();
}

void ENEMY_MNGR::ENEMY::update(const D3DXMATRIX* parent_world)
{
    ENEMY* parent = parent_link.parent;
    if (parent) {
        if (parent_link.attach_object) parent_world = parent_link.attach_object->get_world_matrix();
        if (!dead && parent->dead) die();
    }
    ACTOR::update(parent_world);
    set_stencil_ref(-1);
    if (hp_display) hp_display->update(nullptr);
    // Under a dead parent a dead child skips its dying time.
    if (dead && parent && parent->dead) end_time = -1.0f;
    if (D3D_RENDERER::get_instance()->get_frametimer()->check_interval(&end_time, 0.0f)) release();
}

void ENEMY_MNGR::ENEMY::release()
{
    stop();
    ENEMY_MNGR::get_instance()->release_enemy(this);
    // Its watching and timed events start afresh at the next use.
    events.reset();
}

void ENEMY_MNGR::ENEMY::stop()
{
    parent_link = PARENT_LINK{};
    ACTOR::stop();
    if (hp_display) hp_display->OBJ_COLLECTION::stop();
}

void ENEMY_MNGR::ENEMY::die()
{
    if (dead) return;
    dead = TRUE;
    end_time = game_time() + dying_time;
    PLAYER::SCORE* score = PLAYER::get_instance()->get_acting_score();
    if (score && kill_points > 0) score->count_kill(&id_, kill_points);
    ACTOR::die();
}

void ENEMY_MNGR::ENEMY::render_projected_all(const D3DXMATRIX* m)
{
    if (world_._42 <= REFLECTION_MAX_Y) OBJ_COLLECTION::render_projected_all(m);
}

void ENEMY_MNGR::ENEMY::set_matrix(const D3DXMATRIX* m)
{
    local_ = *m;
    world_ = *m;
    if (posip_) posip_->place_at(&local_);
}

void ENEMY_MNGR::ENEMY::set_parent(ENEMY* parent, OBJ3D_BASE* attach_object)
{
    parent_link.parent = parent;
    parent_link.attach_object = parent ? attach_object : nullptr;
}

void ENEMY_MNGR::ENEMY::kill_parent()
{
    if (parent_link.parent) parent_link.parent->die();
}

void ENEMY_MNGR::ENEMY::on_impact_ground()
{
    set_actions_paused(ON_IMPACT_GROUND, FALSE);
    on_impact_ground_events.fire();
}

void ENEMY_MNGR::ENEMY::on_impact_lse()
{
    set_actions_paused(ON_IMPACT_LSE, FALSE);
    on_impact_lse_events.fire();
}

// ---- The hit-point bar ------------------------------------------------------------------------

ENEMY_MNGR::HP_DISPLAY::HP_DISPLAY(ENEMY* owner, MARKER* hp_marker) : enemy(owner), marker(hp_marker)
{
    callback.display = this;
    if (bar_textures_loaded) return;
    bar_textures_loaded = TRUE;
    TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    for (int i = 0; i < BAR_TEXTURES; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%02d.tga", "Enemy_HP_", i);
        bar_textures[i] = textures->get_texture(name, paths);
    }
}

ENEMY_MNGR::HP_DISPLAY::~HP_DISPLAY()
{
    // The texture cache may be emptied before the next level's bars.
    bar_textures_loaded = FALSE;
}

void ENEMY_MNGR::HP_DISPLAY::load()
{
    char path[PATH_INTERFACE::PATH_LENGTH];
    FILE_DESC file;
    char id[FILE_DESC::NAME_LENGTH];
    if (ENEMY_MNGR::get_instance()->find_enemy_file("HP", ".dsc", path, sizeof path) && file.open_read(path) &&
        find_scene(&file, path, id)) {
        OBJ_COLLECTION::load(&file, id, LEVEL::get_instance()->get_path_interface());
    }
    bar = find_simple(BAR_PART);
    if (bar) bar->render_callback = &callback;
    set_render_priority(LAYER, 0);
}

void ENEMY_MNGR::HP_DISPLAY::reset()
{
    full_hp = enemy->get_hp();
    OBJ_COLLECTION::reset();
}

void ENEMY_MNGR::HP_DISPLAY::update(const D3DXMATRIX*)
{
    // From the enemy's death on the bar is neither moved nor drawn.
    if (enemy->is_dead()) return;
    if (CAMERA* camera = D3D_RENDERER::get_instance()->get_camera()) {
        local_ = *camera->get_world_matrix();
    } else {
        D3DXMatrixIdentity(&local_);
    }
    const D3DXMATRIX* at = marker->get_world_matrix();
    local_._41 = at->_41;
    local_._42 = at->_42;
    local_._43 = at->_43;
    OBJ_COLLECTION::update(nullptr);
}

int ENEMY_MNGR::HP_DISPLAY::choose_entry() const
{
    const float hp = enemy->get_hp();
    // An enemy reset with no hit points shows the empty bar, not 0 / 0.
    if (!(full_hp > 0.0f)) return BAR_TEXTURES - 1;
    const float v = hp < 0.0f ? 0.0f : hp / full_hp * 20.0f + 0.5f;
    int i = 20 - float_to_int(&v);
    clamp_int(&i, 0, BAR_TEXTURES - 1);
    return i;
}

void ENEMY_MNGR::HP_DISPLAY::select_texture()
{
    if (!bar) return;
    // A texture that could not be fetched is refused: the bar keeps its own.
    if (MESH_BASE* mesh = bar->get_mesh()) mesh->set_texture(bar_textures[choose_entry()]);
}

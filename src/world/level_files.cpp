// The files of a level folder that the level reads itself:
//   "Level.DSC"  its "LvL_" collections, which scroll with the level (the
//                background manager reads the "Bg_" objects of the same file);
//   "Level.txt"  its events (read by the level's event manager first), then
//                [INPUT_EVENTHOLDER], [SETTINGS], [SHADOWS], [WATER], [CAMERA]
//                and [AVOID_IMPACT_ON_LSE]; other sections are skipped.
// Values follow label words that are read and not compared. [SHADOWS], [WATER],
// [CAMERA] and [AVOID_IMPACT_ON_LSE] stay in force until another level's file
// has them. Loaded on the level loader's thread when it loads in the background.
#include <new>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "actors/shot_manager.h"
#include "effects/light_actions.h"
#include "foundation/file_desc.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "graphics/flat_shadow.h"
#include "graphics/obj_collection.h"
#include "platform/d3dx_math.h"
#include "world/landscape_enemy.h"
#include "world/level.h"
#include "world/level_passes.h"

namespace {

constexpr const char* FRONTLINE_PREFIX = "LvL_";
constexpr int LEVEL_LIGHT_PRIORITY = 100;

void skip_label(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH];
    file->read_word(label);
}

}  // namespace

// ---- "Level.DSC" ----------------------------------------------------------------

BOOL LEVEL::load_frontline_collections()
{
    // The level's own action keywords, asked before the engine's while the
    // frontline collections load: flat-shadow lights, and animated lights that
    // outrank the background's in the light grid.
    class MYCREATER : public ACTION::CREATER_BASE {
    public:
        explicit MYCREATER(LIST2D<AC_FLAT_SHADOW_CASTER*>* casters) : casters_(casters) {}
        ACTION::AC_LOOP_BASE* create(const char* keyword) override
        {
            if (str_equal(keyword, "AC_SHADOW_CASTER")) {
                auto* caster = new (std::nothrow) AC_FLAT_SHADOW_CASTER;
                if (caster) caster->enter(casters_);
                return caster;
            }
            if (str_equal(keyword, "AC_ANIMATED_POINTLIGHT")) {
                auto* light = new (std::nothrow) ACTION::AC_ANIMATED_POINTLIGHT;
                if (light) light->get_light()->set_priority(LEVEL_LIGHT_PRIORITY);
                return light;
            }
            if (str_equal(keyword, "AC_ANIMATED_SPOTLIGHT")) {
                auto* light = new (std::nothrow) ACTION::AC_ANIMATED_SPOTLIGHT;
                if (light) light->get_light()->set_priority(LEVEL_LIGHT_PRIORITY);
                return light;
            }
            return nullptr;
        }

    private:
        LIST2D<AC_FLAT_SHADOW_CASTER*>* casters_;
    };

    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(paths_.get_path(FOLDER_KIND, "Level.DSC"));
    FILE_DESC file;
    // A missing file is logged by the descriptor reader.
    if (!file.open_read(path.c_str())) return FALSE;
    if (!file.find_objects_block()) {
        log_printf("LEVEL::load: %s has no [*OBJECTS*] block; the level has no frontline collections", path.c_str());
        return TRUE;
    }
    MYCREATER creater(&shadow_casters_);
    ACTION::CREATER_BASE* previous = ACTION::get_creater();
    ACTION::set_creater(&creater);
    char keyword[FILE_DESC::NAME_LENGTH];
    while (file.read_section(keyword)) {
        if (!str_equal(keyword, "OBJ_COLLECTION")) continue;
        char label[FILE_DESC::NAME_LENGTH];
        char id[ID_STRING::LENGTH];
        if (!file.read_word(label) || !file.read_word(id, sizeof id)) break;
        // Another reader's object (a "Bg_" one); its sections are met one by one.
        if (!str_starts_with(id, FRONTLINE_PREFIX)) continue;
        auto* collection = new (std::nothrow) OBJ_COLLECTION;
        if (!collection) {
            log_printf("LEVEL::load: %s: no memory for the collection \"%s\"; it is left out", path.c_str(), id);
            continue;
        }
        collection->load(&file, id, &paths_);
        frontline_.add(collection);
    }
    ACTION::set_creater(previous);
    return TRUE;
}

// ---- "Level.txt" ---------------------------------------------------------------

void LEVEL::INPUT_EVENTHOLDER::load(FILE_DESC* file, EVENT_MNGR* mngr)
{
    char keyword[FILE_DESC::NAME_LENGTH] = "";
    skip_label(file);
    file->read_word(keyword);
    set_input(keyword);
    skip_label(file);
    file->read_float(&delay);
    next_time = 0.0f;
    EVENT_MNGR::HOLDER::load(file, mngr);
}

CONTAINER<ID_STRING*, 64, 128>* LEVEL::get_avoid_impact_prefixes()
{
    static CONTAINER<ID_STRING*, 64, 128> prefixes;  // owning
    return &prefixes;
}

BOOL LEVEL::is_avoid_impact(const char* name)
{
    if (!name) return FALSE;
    CONTAINER<ID_STRING*, 64, 128>* prefixes = get_avoid_impact_prefixes();
    for (int i = 0; i < prefixes->get_count(); ++i) {
        if (str_starts_with(name, prefixes->get_unchecked(i)->c_str())) return TRUE;
    }
    return FALSE;
}

void LEVEL::load_level_txt()
{
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(paths_.get_path(FOLDER_KIND, "Level.txt"));
    FILE_DESC file;
    // A missing file is logged once, by the descriptor reader: the level has no
    // events, and the values of the level before stay.
    if (!file.open_read(path.c_str())) return;
    event_mngr_.load("Level.txt", FOLDER_KIND, nullptr);
    EVENT_MNGR::SOURCE_SCOPE source(path.c_str());
    char name[FILE_DESC::NAME_LENGTH];
    while (file.read_section(name)) {
        if (str_equal(name, "INPUT_EVENTHOLDER")) {
            auto* holder = new (std::nothrow) INPUT_EVENTHOLDER;
            if (!holder) {
                log_printf("LEVEL::load: %s: no memory for an input holder; it is left out", path.c_str());
                continue;
            }
            holder->load(&file, &event_mngr_);
            input_holders_.push_front(holder);
        } else if (str_equal(name, "SETTINGS")) {
            start_holder_.load(&file, &event_mngr_);
        } else if (str_equal(name, "DEFAULT_ENL")) {
            LANDSCAPE::ENEMY::read_default_enl(&file);
        } else if (str_equal(name, "SHADOWS")) {
            load_shadows(&file);
        } else if (str_equal(name, "WATER")) {
            load_water(&file);
        } else if (str_equal(name, "CAMERA")) {
            cam_settings_.load(&file);
        } else if (str_equal(name, "AVOID_IMPACT_ON_LSE")) {
            load_avoid_impact(&file);
        }
    }
}

void LEVEL::load_shadows(FILE_DESC* file)
{
    skip_label(file);
    file->read_bool(&shadows_enabled);
    skip_label(file);
    float h = -shadow_plane_.d;  // the plane y = h, kept when the height is missing
    file->read_float(&h);
    const D3DXVECTOR3 point(0.0f, h, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXPlaneFromPointNormal(&shadow_plane_, &point, &up);
    skip_label(file);
    FLAT_SHADOW_MANAGER* shadows = FLAT_SHADOW_MANAGER::get_instance();
    D3DCOLOR colour = shadows->get_shadow_color();
    file->read_color(&colour);
    shadows->set_shadow_color(colour);
}

void LEVEL::load_water(FILE_DESC* file)
{
    skip_label(file);
    file->read_bool(&water_enabled);
    skip_label(file);
    file->read_float(&water_height_);
    const D3DXVECTOR3 point(0.0f, water_height_, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    water_plane_.set_from_normal(&point, &up);
}

void LEVEL::load_avoid_impact(FILE_DESC* file)
{
    CONTAINER<ID_STRING*, 64, 128>* prefixes = get_avoid_impact_prefixes();
    prefixes->clear();
    char word[FILE_DESC::NAME_LENGTH];
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        if (auto* prefix = new (std::nothrow) ID_STRING(word)) prefixes->add(prefix);
    }
}

void LEVEL::CAM_SETTINGS::load(FILE_DESC* file)
{
    skip_label(file);
    file->read_vector(&offset);
    skip_label(file);
    file->read_float(&pitch);
    skip_label(file);
    file->read_float(&lateral_limit);
    skip_label(file);
    file->read_vector(&spread_factor);
    skip_label(file);
    file->read_float(&smoothing);
}

void LEVEL::reset_level_values_for_tests()
{
    shadows_enabled = TRUE;
    water_enabled = TRUE;
    shadow_plane_ = D3DXPLANE(0.0f, 1.0f, 0.0f, -1.0f);
    water_height_ = 0.0f;
    water_plane_ = PLANE{};
    cam_settings_ = CAM_SETTINGS{};
    FLAT_SHADOW_MANAGER::get_instance()->set_shadow_color(0);
    get_avoid_impact_prefixes()->clear();
}

// ---- "PreCreate.txt" -------------------------------------------------------------

void LEVEL::load_precreate()
{
    // Noted for the tests of the level's load order.
    STAND_IN::record("LEVEL::load_precreate");
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(paths_.get_path(FOLDER_KIND, "PreCreate.txt"));
    // Most levels have none: asked first, so the reader logs no failed open.
    if (!paths_.file_exists(path.c_str())) return;
    FILE_DESC file;
    if (!file.open_read(path.c_str())) return;
    char name[FILE_DESC::NAME_LENGTH];
    while (file.read_section(name)) {
        if (str_equal(name, "SHOTS")) {
            SHOT_MNGR::get_instance()->load_precreate(&file);
        } else if (str_equal(name, "ENEMIES_DYN")) {
            ENEMY_MNGR::get_instance()->load_pool(&file);
        } else if (str_equal(name, "POS_IPS")) {
            load_pooled_posips(&file);
        } else if (str_equal(name, "BONI")) {
            BONUS_MNGR::get_instance()->load_pool(&file);
        }
    }
}

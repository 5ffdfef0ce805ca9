// COCKPIT and its scene: loading, the level's calls, the vehicles' forwarders,
// the input-set icons and the players' waiting texts.
#include "shell/cockpit.h"

#include <cstdio>
#include <string>

#include "effects/font3d.h"
#include "foundation/file_desc.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/marker.h"
#include "graphics/obj_simple.h"
#include "shell/cockpit_draw.h"
#include "shell/game.h"
#include "shell/menu_manager.h"
#include "world/level.h"

namespace {

constexpr const char* SCENE_ID = "Cockpit";
constexpr float WAITING_TEXT_SIZE = 0.25f;

std::string name_of(ACTOR* vehicle) { return vehicle ? vehicle->get_id()->c_str() : "none"; }
std::string name_of(ID_STRING* weapon) { return weapon ? weapon->c_str() : "none"; }

}  // namespace

// ---- COCKPIT ---------------------------------------------------------------------------

COCKPIT* COCKPIT::get_instance()
{
    static COCKPIT instance;
    return &instance;
}

COCKPIT::~COCKPIT() { destroy(); }

LIST2D<COCKPIT::UPGRADE*>* COCKPIT::get_upgrade_pool()
{
    static LIST2D<UPGRADE*> pool;
    return &pool;
}

// Replaces any earlier scene, deleting it before the new one is allocated, so two never exist
// together. A scene whose file is missing still leaves cp_ set; only a failed allocation leaves it
// null here.
void COCKPIT::create()
{
    destroy();
    cp_ = NEW CP;
    if (!cp_) {
        log_line("COCKPIT: no memory for the cockpit; the level runs without it");
        return;
    }
    cp_->load();
}

void COCKPIT::reset()
{
    if (cp_) cp_->reset();
}

void COCKPIT::update()
{
    // An open menu or the credits skip the whole step: no text job is queued and no part is
    // updated.
    if (!cp_ || MENU_MNGR::get_instance()->is_menu_open() || GAME::get_instance()->is_credits()) return;
    cp_->update_hud();
}

void COCKPIT::destroy()
{
    delete cp_;
    // Nulling the pointer makes a second destroy, such as the destructor's, harmless, and lets the
    // forwarders below do nothing but record their call.
    cp_ = nullptr;
}

void COCKPIT::flash_player(ACTOR* vehicle)
{
    // Recorded before cp_ is tested, so the call is noted in a level without a cockpit as well.
    STAND_IN::record(("COCKPIT::flash_player " + name_of(vehicle)).c_str());
    if (cp_) cp_->flash_player(vehicle);
}

void COCKPIT::add_upgrade(ACTOR* vehicle, ID_STRING* weapon)
{
    STAND_IN::record(("COCKPIT::add_upgrade " + name_of(vehicle) + " " + name_of(weapon)).c_str());
    if (cp_) cp_->add_upgrade(vehicle, weapon);
}

void COCKPIT::remove_upgrade(ACTOR* vehicle, ID_STRING* weapon)
{
    STAND_IN::record(("COCKPIT::remove_upgrade " + name_of(vehicle) + " " + name_of(weapon)).c_str());
    if (cp_) cp_->remove_upgrade(vehicle, weapon);
}

void COCKPIT::clear_upgrades(ACTOR* vehicle)
{
    STAND_IN::record(("COCKPIT::clear_upgrades " + name_of(vehicle)).c_str());
    if (cp_) cp_->clear_upgrades(vehicle);
}

// ---- The scene -----------------------------------------------------------------------

COCKPIT::CP::RJOB_TEXT::RJOB_TEXT(CP* owner) : owner_(owner) { cockpit_draw::set_up_text_job(this); }

// The texts are chosen here, when the queued job is rendered, not when update_hud queues it.
void COCKPIT::CP::RJOB_TEXT::render() { owner_->render_texts(); }

OBJ3D_BASE* COCKPIT::CP::MYCREATER::create(const char* keyword, char* id) { return cp_->create_part(keyword, id); }

COCKPIT::CP::CP() : text_job_(this) {}

COCKPIT::CP::~CP() = default;

// Called through MYCREATER while load_path reads the scene. It picks the class by the collection's
// id: a vehicle display, remembered for get_hud, or an upgrade box. Null means the cockpit has no
// class of its own for that keyword and id.
OBJ3D_BASE* COCKPIT::CP::create_part(const char* keyword, const char* id)
{
    if (!keyword || !id || !is_obj_collection(keyword)) return nullptr;
    const struct {
        const char* name;
        PLAYER_CP::ROLE role;
        // Points at the member that keeps the part, so one loop can test and set all three.
        PLAYER_CP** remembered;
    } parts[] = {{"Heli", PLAYER_CP::HELI_ROLE, &heli_hud_},
                 {"Jeep", PLAYER_CP::JEEP_ROLE, &jeep_hud_},
                 {"Boat", PLAYER_CP::BOAT_ROLE, &boat_hud_}};
    for (const auto& p : parts) {
        if (!str_equal(id, p.name)) continue;
        if (*p.remembered) {
            log_printf("COCKPIT: the cockpit has a second \"%s\" part; the last one shows", p.name);
        }
        PLAYER_CP* part = NEW PLAYER_CP(p.role);
        // A repeated name moves the pointer to the newer part; a failed allocation leaves the
        // earlier one remembered.
        if (part) *p.remembered = part;
        return part;
    }
    if (str_equal(id, "Upgrades")) return NEW UPGRADEBOX;
    return nullptr;
}

void COCKPIT::CP::load()
{
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    char name[ID_STRING::LENGTH + 8];
    std::snprintf(name, sizeof name, "%s.dsc", SCENE_ID);
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(paths->get_path(FOLDER_KIND, name));
    load_path(path.c_str(), paths);
}

void COCKPIT::CP::load_path(const char* path, PATH_INTERFACE* paths)
{
    id_.set(SCENE_ID);
    FILE_DESC file;
    BOOL found = FALSE;
    if (!path || !paths->file_exists(path)) {
        // A data tree without a cockpit: the levels run without one, quietly
        // (a demo tree has none).
    } else if (!file.open_read(path)) {
        log_printf("COCKPIT: the cockpit scene %s does not open; the level runs without a cockpit", path);
    } else if (!file.find_objects_block()) {
        log_printf("COCKPIT: %s has no OBJECTS block; the level runs without a cockpit", path);
    } else {
        MYCREATER creater(this);
        CREATER_BASE* previous = get_creater();
        // The creater lives on this block's stack, so the previous one must be put back before the
        // block ends, whether or not a collection was found.
        set_creater(&creater);
        char section[FILE_DESC::NAME_LENGTH];
        // Stops at the first object collection; any later one in the file is not read.
        while (!found && file.read_section(section)) {
            if (!is_obj_collection(section)) continue;
            char word[FILE_DESC::NAME_LENGTH];
            file.read_word(word);  // the label
            file.read_word(word);  // the scene's own name; the cockpit keeps its id
            OBJ_COLLECTION::load(&file, SCENE_ID, paths);
            found = TRUE;
        }
        set_creater(previous);
        if (!found) log_printf("COCKPIT: %s holds no OBJ_COLLECTION; the level runs without a cockpit", path);
    }
    set_render_priority(SCENE_LAYER, 0);
    set_collision(FALSE);
    // Id, layer and collision are set even for an empty scene. The lookups below are only for a
    // loaded one, so a level without a cockpit gets no list of missing parts.
    if (!found) return;
    font_ = cockpit_draw::text_font("Font1.fon");
    const struct {
        PLAYER_CP* part;
        const char* name;
    } parts[] = {{heli_hud_, "Heli"}, {jeep_hud_, "Jeep"}, {boat_hud_, "Boat"}};
    for (const auto& p : parts) {
        if (!p.part) log_printf("COCKPIT: %s lacks the part \"%s\"; its vehicle has no display", path, p.name);
    }
    continue_heli_ = cockpit_draw::look_up_collection(this, "Continue_Heli", path);
    continue_jb_ = cockpit_draw::look_up_collection(this, "Continue_JB", path);
    for (OBJ_COLLECTION* group : {continue_heli_, continue_jb_}) {
        // The marker is not kept; render_waiting_text finds it again each time it writes.
        if (group) cockpit_draw::look_up_marker(group, "MARK_Text", path);
    }
}

void COCKPIT::CP::reset()
{
    OBJ_COLLECTION::reset();
    // These two values start the texts in their visible phase: at any game time from 0 on, the
    // first render_texts finds the switch due and turns blink_on_ on.
    blink_time_ = 0.0f;
    blink_on_ = FALSE;
    update_steer_icons();
}

// Any vehicle that is neither the jeep nor the helicopter gets the boat's display. The answer can
// be null even for a known vehicle, when the scene lacks its part, so callers test it.
COCKPIT::PLAYER_CP* COCKPIT::CP::get_hud(ACTOR* vehicle)
{
    if (!vehicle) return nullptr;
    PLAYER* player = PLAYER::get_instance();
    if (vehicle == player->get_jeep()) return jeep_hud_;
    if (vehicle == player->get_heli()) return heli_hud_;
    return boat_hud_;
}

void COCKPIT::CP::add_upgrade(ACTOR* vehicle, ID_STRING* weapon)
{
    PLAYER_CP* hud = get_hud(vehicle);
    // A missing display or one without an upgrade box lets the call pass without effect.
    if (hud && hud->get_upgradebox()) hud->get_upgradebox()->add_upgrade(weapon);
}

void COCKPIT::CP::remove_upgrade(ACTOR* vehicle, ID_STRING* weapon)
{
    PLAYER_CP* hud = get_hud(vehicle);
    if (hud && hud->get_upgradebox()) hud->get_upgradebox()->remove_upgrade(weapon);
}

void COCKPIT::CP::clear_upgrades(ACTOR* vehicle)
{
    PLAYER_CP* hud = get_hud(vehicle);
    if (hud && hud->get_upgradebox()) hud->get_upgradebox()->clear();
}

void COCKPIT::CP::flash_player(ACTOR* vehicle)
{
    if (PLAYER_CP* hud = get_hud(vehicle)) hud->flash();
}

// ---- Input-set icons ---------------------------------------------------------------

void COCKPIT::CP::update_steer_icons()
{
    PLAYER* player = PLAYER::get_instance();
    // render_texts pairs the groups with the scores in the same way; the two must stay in step, or
    // a player's icon and text would land in different groups.
    show_steer_icon(continue_heli_, player->get_score1());
    show_steer_icon(continue_jb_, player->get_score2());
}

// An icon may be a collection or a simple object; the collection wins when both bear the name.
// Number 2 looks for "Steer_2".
OBJ3D_BASE* COCKPIT::CP::find_steer_object(OBJ_COLLECTION* group, int n)
{
    if (!group) return nullptr;
    char name[ID_STRING::LENGTH];
    std::snprintf(name, sizeof name, "%s%d", "Steer_", n);
    if (OBJ_COLLECTION* c = group->find_collection(name)) return c;
    return group->find_simple(name);
}

// Turns off all numbered icons, then turns on the one whose number is the input set's place in the
// game's list: place 1 shows Steer_1. A set that is not in the list, or has no icon, leaves them
// all off.
void COCKPIT::CP::show_steer_icon(OBJ_COLLECTION* group, PLAYER::SCORE* record)
{
    if (!group || !record) return;
    // Counting ends at the first missing number, so the icons must run from 0 without a gap. With
    // Steer_0, Steer_1 and Steer_3, the last would not be turned off here.
    for (int n = 0;; ++n) {
        OBJ3D_BASE* icon = find_steer_object(group, n);
        if (!icon) break;
        icon->set_flags(FALSE);
    }
    const int place = GAME::get_instance()->get_input_sets()->index_of(record->get_inputset());
    OBJ3D_BASE* icon = place >= 0 ? find_steer_object(group, place) : nullptr;
    if (!icon) return;
    icon->set_flags(TRUE);
    // Either kind ends up on STEER_LAYER instead of the scene's own layer; for a simple object
    // only the layer of its render job changes.
    if (OBJ_COLLECTION* c = dynamic_cast<OBJ_COLLECTION*>(icon)) {
        c->set_render_priority(STEER_LAYER, 0);
    } else {
        icon->get_render_job()->layer = STEER_LAYER;
    }
}

// ---- Every frame ----------------------------------------------------------------------

void COCKPIT::CP::update_hud()
{
    // While the scene is invisible no text job is queued, so the blinking stands still too; the
    // displays below are still switched and updated.
    if (is_visible()) RENDER_LIST::get_instance()->add_job(&text_job_);
    PLAYER* player = PLAYER::get_instance();
    // The displays are switched before the update at the end, so it already sees which vehicles
    // are active in this frame.
    if (boat_hud_) boat_hud_->set_flags(player->is_boat_active());
    if (jeep_hud_) jeep_hud_->set_flags(player->is_jeep_active());
    if (heli_hud_) heli_hud_->set_flags(player->is_heli_active());
    update(cockpit_draw::camera_world());
}

void COCKPIT::CP::render_texts()
{
    if (!cockpit_draw::can_write(font_)) return;
    const float now = cockpit_draw::game_time();
    // The next switch counts from now, not from the time it was due, so a long pause causes one
    // flip and no catching up: due at 10.0 but rendered at 13.0, the next comes at 13.0 plus
    // BLINK_PERIOD. One clock serves both groups, so their texts blink together.
    if (now >= blink_time_) {
        blink_on_ = !blink_on_;
        blink_time_ = now + BLINK_PERIOD;
    }
    PLAYER* player = PLAYER::get_instance();
    render_waiting_text(continue_heli_, player->get_score1());
    render_waiting_text(continue_jb_, player->get_score2());
}

void COCKPIT::CP::render_waiting_text(OBJ_COLLECTION* group, PLAYER::SCORE* record)
{
    if (!group || !blink_on_) return;
    GAME* game = GAME::get_instance();
    const int status = record->get_status();
    // Only a player who has not joined or is out has a text; any other status gives null and
    // nothing is written.
    const char* text = status == PLAYER::SCORE::NOT_JOINED ? game->get_string1()
                       : status == PLAYER::SCORE::OUT      ? game->get_string2()
                                                           : nullptr;
    MARKER* marker = group->find_marker("MARK_Text");
    if (!text || !*text || !marker) return;
    // The marker's world matrix places the text, so it follows the marker as the scene moves.
    cockpit_draw::write_at(font_, text, marker->get_world_matrix(), WAITING_TEXT_SIZE);
}

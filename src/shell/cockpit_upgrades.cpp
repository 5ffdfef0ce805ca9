// COCKPIT::UPGRADEBOX and COCKPIT::UPGRADE: the rows of weapon-upgrade icons,
// their layout, closing and ammunition counts, and the shared pool of idle icons.
//
// An icon's scene is "<weapon>.dsc" and its settings "<weapon>.upg" in the
// cockpit folder. The settings file holds the icon's events, then
// [SETTINGS]: OnStart= ... END / OnDie= ... END / CloseDelay= seconds.
#include <cstdio>
#include <cmath>

#include "effects/font3d.h"
#include "foundation/file_desc.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/marker.h"
#include "platform/d3dx_math.h"
#include "shell/cockpit.h"
#include "shell/cockpit_draw.h"
#include "world/level.h"

namespace {

constexpr float COUNT_SIZE = 0.2f;
constexpr float COUNT_Y = -0.1f;

BOOL named(ID_STRING* weapon, const char* name) { return weapon && str_equal(weapon->c_str(), name); }

// The path of "<weapon><ext>" in the cockpit folder (valid until the next path).
const char* cockpit_file(ID_STRING* weapon, const char* ext)
{
    char name[ID_STRING::LENGTH + 8];
    std::snprintf(name, sizeof name, "%s%s", weapon ? weapon->c_str() : "", ext);
    return LEVEL::get_instance()->get_path_interface()->get_path(COCKPIT::FOLDER_KIND, name);
}

}  // namespace

// ---- Classification -------------------------------------------------------------------

BOOL COCKPIT::UPGRADEBOX::has_icon(ID_STRING* weapon)
{
    if (!weapon) return FALSE;
    // These three get no icon. The ammunition of "Dumbfire_2" and "Sidewinder_2" is instead added
    // to the count on the "Dumbfire" and "Sidewinder" icons, in get_display_count.
    for (const char* name : {"Smartbomb", "Dumbfire_2", "Sidewinder_2"}) {
        if (named(weapon, name)) return FALSE;
    }
    return TRUE;
}

BOOL COCKPIT::UPGRADEBOX::icon_exists(ID_STRING* weapon)
{
    if (!weapon || !weapon->c_str()[0]) return FALSE;
    // Copied, because the pointer from cockpit_file is good only until the next path is built.
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(cockpit_file(weapon, ".dsc"));
    return LEVEL::get_instance()->get_path_interface()->file_exists(path.c_str());
}

BOOL COCKPIT::UPGRADE::is_counted_weapon(ID_STRING* weapon)
{
    for (const char* name : {"Dumbfire", "Sidewinder", "Bomb", "Mortar"}) {
        if (named(weapon, name)) return TRUE;
    }
    return FALSE;
}

// ---- The row ---------------------------------------------------------------------------

COCKPIT::UPGRADEBOX::UPGRADEBOX() { collider.kind = COLLISION_MNGR::KIND_NONE; }

COCKPIT::UPGRADEBOX::~UPGRADEBOX()
{
    // The level ends: every idle icon goes with the first row, then each row's own.
    get_upgrade_pool()->clear();
    icons_.clear();
}

void COCKPIT::UPGRADEBOX::reset()
{
    owner_info.active = 1;
    update_matrix(cockpit_draw::camera_world());
    OBJ_COLLECTION::reset();
    set_actions_paused("OnStart", FALSE);
    on_start_events.fire();
    first_marker_ = find_marker("MARK_First");
    // The flag is kept over resets, so a row logs the missing marker once in its life.
    if (!first_marker_ && !marker_logged_) {
        marker_logged_ = TRUE;
        log_line("COCKPIT::UPGRADEBOX: a row lacks the marker \"MARK_First\"; its icons sit at the row's origin");
    }
}

void COCKPIT::UPGRADEBOX::update(const D3DXMATRIX* parent_world)
{
    ACTOR::update(parent_world);
    // An icon whose closing ends leaves the row inside its own update.
    icons_.for_each([this](UPGRADE* icon) { icon->update(&world_); });
}

void COCKPIT::UPGRADEBOX::stop()
{
    OBJ_COLLECTION::stop();
    restore_posips();
    events.reset();
}

COCKPIT::UPGRADE* COCKPIT::UPGRADEBOX::find_icon(ID_STRING* weapon)
{
    return weapon ? icons_.find(weapon->c_str()) : nullptr;
}

// Looks for the icon in three places: in the row, where a repeated weapon only raises the count;
// in the pool, where an icon loaded earlier is used again; and last in the files, through a new
// icon. Weapons without an icon or scene file are ignored.
void COCKPIT::UPGRADEBOX::add_upgrade(ID_STRING* weapon)
{
    if (!has_icon(weapon) || !icon_exists(weapon)) return;
    if (UPGRADE* icon = find_icon(weapon)) {
        icon->add_count();
        return;
    }
    LIST2D<UPGRADE*>* pool = get_upgrade_pool();
    UPGRADE* icon = pool->find(weapon->c_str());
    if (icon) {
        // FALSE takes the icon off the list without deleting it. It has a single link, so it must
        // leave the pool before it can join the row.
        pool->remove(icon, FALSE);
    } else {
        icon = NEW UPGRADE;
        if (!icon) {
            log_printf("COCKPIT::UPGRADEBOX: no memory for the icon of %s", weapon->c_str());
            return;
        }
        icon->load_icon(weapon);
    }
    D3DXMATRIX m;
    // The next place is the number of icons already in the row, so this must come before add_last.
    // With two icons present the new one goes 2 * 0.52 = 1.04 below the first place.
    icon->set_matrix(get_next_matrix(&m));
    icon->activate(this);
    icons_.add_last(icon);
}

void COCKPIT::UPGRADEBOX::remove_upgrade(ID_STRING* weapon)
{
    UPGRADE* icon = find_icon(weapon);
    // The count starts at 1 in activate, so a weapon added twice needs two removals. The last one
    // only starts the closing; the icon stays in the row until its delay has run out.
    if (icon && icon->remove_count() <= 0) icon->die();
}

// Moves the icons without stopping them or playing their closing. Their leftover state does no
// harm, because activate sets count, row and closing flag afresh when an icon leaves the pool.
void COCKPIT::UPGRADEBOX::clear()
{
    LIST2D<UPGRADE*>* pool = get_upgrade_pool();
    icons_.for_each([&](UPGRADE* icon) {
        icons_.remove(icon, FALSE);
        pool->add_last(icon);
    });
}

void COCKPIT::UPGRADEBOX::remove_icon(UPGRADE* icon)
{
    // An icon keeps its pointer to the row after going to the pool, so a later stop can still
    // arrive here. The membership test keeps it from being added to the pool twice.
    if (!icon || icons_.index_of(icon) < 0) return;
    icons_.remove(icon, FALSE);
    get_upgrade_pool()->add_last(icon);
    // Called after the removal, so that the places are counted without the icon that left.
    place_icons();
}

void COCKPIT::UPGRADEBOX::render_counts()
{
    icons_.for_each([](UPGRADE* icon) { icon->render_count(); });
}

// Each place lies ICON_SPACING lower than the one before: place 3 is 1.56 below the marker. The
// marker's local matrix is used because the row's world matrix is applied when the icon updates.
D3DXMATRIX COCKPIT::UPGRADEBOX::icon_matrix(int place)
{
    D3DXMATRIX m;
    if (first_marker_) {
        m = *first_marker_->get_local_matrix();
    } else {
        D3DXMatrixIdentity(&m);
    }
    m._42 -= ICON_SPACING * float(place);
    return m;
}

D3DXMATRIX* COCKPIT::UPGRADEBOX::get_next_matrix(D3DXMATRIX* out)
{
    *out = icon_matrix(icons_.get_count());
    return out;
}

// Numbers the places afresh from 0 in list order. When the second of three icons leaves, the third
// moves from 1.04 to 0.52 below the marker.
void COCKPIT::UPGRADEBOX::place_icons()
{
    if (!first_marker_) return;
    int place = 0;
    icons_.for_each([&](UPGRADE* icon) {
        const D3DXMATRIX m = icon_matrix(place++);
        icon->set_matrix(&m);
    });
}

// ---- The icon ---------------------------------------------------------------------------

COCKPIT::UPGRADE::UPGRADE() { collider.kind = COLLISION_MNGR::KIND_NONE; }

void COCKPIT::UPGRADE::load_icon(ID_STRING* weapon)
{
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(cockpit_file(weapon, ".dsc"));
    FILE_DESC file;
    BOOL found = FALSE;
    if (file.open_read(path.c_str()) && file.find_objects_block()) {
        char section[FILE_DESC::NAME_LENGTH];
        // Takes the first collection in the OBJECTS block as the icon and skips other sections;
        // further collections are not read.
        while (!found && file.read_section(section)) {
            if (!is_obj_collection(section)) continue;
            char word[FILE_DESC::NAME_LENGTH];
            file.read_word(word);  // the label
            file.read_word(word);  // the icon's own name; it keeps the weapon's
            // The weapon's name becomes the id, by which both the row and the pool find the icon
            // and load_settings finds its file.
            ACTOR::load(&file, weapon->c_str(), paths);
            found = TRUE;
        }
    }
    if (!found) {
        log_printf("COCKPIT::UPGRADE: %s holds no icon scene; the icon has no parts", path.c_str());
        // Even without a scene the icon gets its id, so it can be found in the row and later
        // reused from the pool.
        ACTOR::load(nullptr, weapon->c_str(), paths);
    }
    font_ = cockpit_draw::text_font("Font2.fon");
    set_render_priority(TEXT_LAYER, 0);
}

// The file is read twice: the event manager takes the events in its own pass, then the loop below
// looks for the SETTINGS section.
BOOL COCKPIT::UPGRADE::load_settings()
{
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(cockpit_file(get_id(), ".upg"));
    close_delay_ = 0.0f;
    // The event manager's pass logs a missing file; the icon then closes at once.
    events.load_path(path.c_str(), &owner_info);
    FILE_DESC file;
    if (!LEVEL::get_instance()->get_path_interface()->file_exists(path.c_str()) || !file.open_read(path.c_str())) {
        return FALSE;
    }
    EVENT_MNGR::SOURCE_SCOPE source(path.c_str());
    char section[FILE_DESC::NAME_LENGTH];
    while (file.read_section(section) && !str_equal(section, "*END*")) {
        if (!str_equal(section, "SETTINGS")) continue;
        // These readers take the file in sequence, so the order must stay OnStart, OnDie, close
        // delay.
        on_start_events.load(&file, &events);
        on_die_events.load(&file, &events);
        char label[FILE_DESC::NAME_LENGTH];
        float delay = 0.0f;
        // The label is read only to get past it; its text is not compared. A missing, negative or
        // non-finite number counts as no delay.
        if (!file.read_word(label) || !file.read_float(&delay) || !std::isfinite(delay) || delay < 0.0f) {
            log_printf("COCKPIT::UPGRADE: %s: no usable close delay; the icon closes at once", path.c_str());
            delay = 0.0f;
        }
        close_delay_ = delay;
    }
    return TRUE;
}

// Brings a new or pooled icon into play. The caller sets the local matrix first, since the world
// matrix is worked out here from that and the row's.
void COCKPIT::UPGRADE::activate(UPGRADEBOX* box)
{
    count_ = 1;
    box_ = box;
    dying_ = FALSE;
    owner_info.active = 1;
    set_flags(TRUE);
    update_matrix(box ? box->get_world_matrix() : nullptr);
    OBJ_COLLECTION::reset();
    set_actions_paused("OnStart", FALSE);
    set_actions_paused("OnDie", TRUE);
    on_start_events.fire();
    // Kept so that the weapon's name is not compared again at every draw.
    counted_ = is_counted_weapon(get_id());
}

void COCKPIT::UPGRADE::die()
{
    dying_ = TRUE;
    // Only the time is noted here; update does the closing. With a delay of 0.5 and the clock at
    // 10, the first update at 10.5 or later stops the icon.
    end_time_ = cockpit_draw::game_time() + close_delay_;
    ACTOR::die();
}

void COCKPIT::UPGRADE::update(const D3DXMATRIX* parent_world)
{
    OBJ_COLLECTION::update(parent_world);
    events.update();
    // Comes last because stop takes the icon out of the row and into the pool.
    if (dying_ && cockpit_draw::game_time() >= end_time_) stop();
}

void COCKPIT::UPGRADE::stop()
{
    OBJ_COLLECTION::stop();
    restore_posips();
    events.reset();
    dying_ = FALSE;
    // The state is cleaned up before this call, which makes the icon available for reuse and
    // closes the gap in the row.
    if (box_) box_->remove_icon(this);
}

// The number shown is the vehicle's ammunition, not count_, which only tells how often the upgrade
// was added. With 12 rounds of "Dumbfire" and 8 of "Dumbfire_2" the result is 20, drawn as "020".
int COCKPIT::UPGRADE::get_display_count()
{
    if (!counted_) return 0;
    PLAYER_CP* owner = box_ ? box_->get_owner() : nullptr;
    ACTOR* vehicle = owner ? owner->get_vehicle() : nullptr;
    if (!vehicle) return 0;
    PLAYER* player = PLAYER::get_instance();
    // Each may be any count a script gave: add in 64 bits and stop at the int's end.
    long long ammo = player->get_ammo(vehicle, get_id());
    const char* second = named(get_id(), "Dumbfire") ? "Dumbfire_2" : named(get_id(), "Sidewinder") ? "Sidewinder_2" : nullptr;
    if (second) {
        ID_STRING id;
        id.set(second);
        ammo += player->get_ammo(vehicle, &id);
    }
    return ammo > INT_MAX ? INT_MAX : ammo < INT_MIN ? INT_MIN : int(ammo);
}

void COCKPIT::UPGRADE::render_count()
{
    count_text_[0] = '\0';
    if (!counted_ || !cockpit_draw::can_write(font_)) return;
    std::snprintf(count_text_, sizeof count_text_, "%03d", get_display_count());
    PLAYER_CP* owner = box_ ? box_->get_owner() : nullptr;
    // The text starts left of the icon for the helicopter and right of it for the others, or when
    // the row has no owner.
    const float x = owner && owner->get_role() == PLAYER_CP::HELI_ROLE ? HELI_COUNT_X : OTHER_COUNT_X;
    D3DXVECTOR3 offset(x, COUNT_Y, 0.0f);
    if (const D3DXMATRIX* camera = cockpit_draw::camera_world()) {
        D3DXMATRIX turn = *camera;
        turn._41 = turn._42 = turn._43 = 0.0f;
        // Turns the offset into the camera's axes, so the count keeps its place beside the icon on
        // screen however the camera is turned. Without a camera the offset is used along the
        // world's axes.
        D3DXVec3TransformNormal(&offset, &offset, &turn);
    }
    const D3DXVECTOR3 pos = D3DXVECTOR3(world_._41, world_._42, world_._43) + offset;
    // The position comes from the camera-turned offset, but the letters run along the icon's own
    // axes.
    cockpit_draw::write_at(font_, count_text_, &pos, &world_, COUNT_SIZE);
}

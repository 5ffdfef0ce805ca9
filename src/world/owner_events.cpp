/*
 * Applies scripted switches to the object that owns an event: its collision, updating, movement,
 * actions and the invulnerability of its parts; one event instead pauses enemy creation as a
 * whole. Loading reads the event's name and then its values in file order, and start applies them.
 * Most owners are looked up again at start, and a missing one makes the event do nothing. Named
 * actions are the exception: they are resolved while loading, so the owner and its actions must
 * exist by then.
 */
#include "world/owner_events.h"

#include "actors/enemy_manager.h"
#include "effects/action.h"
#include "graphics/obj_collection.h"
#include "motion/pos_interpolator.h"
#include "world/actor.h"
#include "world/event_values.h"

using namespace event_values;

namespace {

// The owner object as a collection (actors and shots are); null otherwise.
OBJ_COLLECTION* owner_collection()
{
    return dynamic_cast<OBJ_COLLECTION*>(owner_object());
}

}  // namespace

void EVENT_MNGR::EV_DEFINE_COLLISION::load(FILE_DESC* file)
{
    read_name(file);
    read_float(file, &height_tolerance_);
    read_bool(file, &box_only_);
}

void EVENT_MNGR::EV_DEFINE_COLLISION::start()
{
    ACTOR* actor = owner_actor();
    if (!actor) return;
    // Both settings are written together, so an event meant to change one must restate the other.
    actor->get_collider()->height_tolerance = height_tolerance_;
    actor->get_collider()->box_only = box_only_;
}

void EVENT_MNGR::EV_PAUSE_ACTION::find_action(FILE_DESC* file)
{
    read_name(file);
    skip_label(file);
    char word[FILE_DESC::NAME_LENGTH] = "";
    // Without a word the function leaves before the lookup, so action_ keeps its earlier value and
    // nothing is logged.
    if (!file->read_word(word)) return;
    OBJ_COLLECTION* owner = owner_record() ? owner_collection() : nullptr;
    action_ = owner ? owner->find_action(word) : nullptr;
    if (!action_) log_printf("PAUSE_ACTION %s: its owner has no action \"%s\"; the event does nothing", name.c_str(), word);
}

void EVENT_MNGR::EV_PAUSE_ACTION::load(FILE_DESC* file)
{
    find_action(file);
    read_bool(file, &pause_);
}

void EVENT_MNGR::EV_PAUSE_ACTION::start()
{
    if (action_) action_->set_paused(pause_);
}

void EVENT_MNGR::EV_TOGGLE_PAUSE_ACTION::start()
{
    if (action_) action_->set_paused(!action_->is_paused());
}

OBJ_COLLECTION* EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS::group_named(OWNER_INFO* owner, const char* group)
{
    if (!owner || !owner->object) return nullptr;
    OBJ_COLLECTION* collection = dynamic_cast<OBJ_COLLECTION*>(owner->object);
    return collection ? collection->find_collection(group) : nullptr;
}

OBJ_COLLECTION* EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS::get_group(OWNER_INFO* owner)
{
    return group_named(owner, "OnStart");
}

void EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS::load(FILE_DESC* file)
{
    read_name(file);
    actions_.clear();
    OBJ_COLLECTION* group = get_group(owner_record());
    if (!group) return;  // the values are skipped with the section
    skip_label(file);
    char word[FILE_DESC::NAME_LENGTH];
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        // Names the group does not have are dropped silently. If none is found the list stays
        // empty, and start then treats the whole group.
        if (ACTION::AC_LOOP_BASE* action = group->get_actions()->find(word)) actions_.add(action);
    }
    read_bool(file, &pause_);
}

void EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS::start()
{
    OWNER_INFO* owner = owner_record();
    if (!owner) return;
    // Named actions take precedence; an empty list means all actions the group holds at this
    // moment.
    if (actions_.get_count() > 0) {
        for (int i = 0; i < actions_.get_count(); ++i) actions_.get_unchecked(i)->set_paused(pause_);
        return;
    }
    OBJ_COLLECTION* group = get_group(owner);
    if (!group) return;
    group->get_actions()->for_each([this](ACTION::AC_LOOP_BASE* a) { a->set_paused(pause_); });
}

void EVENT_MNGR::EV_DISABLE_COLLISION::load(FILE_DESC* file)
{
    read_name(file);
    read_bool(file, &disable_);
}

void EVENT_MNGR::EV_DISABLE_COLLISION::start()
{
    // The file states whether to disable, while the object takes whether collision is on, hence
    // the negation.
    if (OBJ3D_BASE* object = owner_object()) object->set_collision(!disable_);
}

void EVENT_MNGR::EV_TOGGLE_COLLISION::start()
{
    if (OBJ3D_BASE* object = owner_object()) object->set_collision(!object->has_collision());
}

void EVENT_MNGR::EV_DISABLE_UPDATE::load(FILE_DESC* file)
{
    read_name(file);
    read_bool(file, &disable_);
}

void EVENT_MNGR::EV_DISABLE_UPDATE::start()
{
    // The flag lives on the owner's record, not on the object, so no object is needed here.
    if (OWNER_INFO* record = owner_record()) record->active = disable_ ? 0 : 1;
}

void EVENT_MNGR::EV_DISABLE_MOVEMENT::load(FILE_DESC* file)
{
    read_name(file);
    read_bool(file, &pause_);
}

void EVENT_MNGR::EV_DISABLE_MOVEMENT::start()
{
    OBJ3D_BASE* object = owner_object();
    // This is the address of the object's interpolator slot, so both it and its content can be
    // null. The pause goes to the interpolator there now, not to one placed later.
    POS_INTERPOLATOR::POS_IP_BASE** slot = object ? object->get_posip() : nullptr;
    if (slot && *slot) (*slot)->set_paused(pause_);
}

void EVENT_MNGR::EV_TOGGLE_INVINCIBILITY::load(FILE_DESC* file)
{
    read_name(file);
    parts_.clear();
    skip_label(file);
    char word[FILE_DESC::NAME_LENGTH];
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        // A name whose allocation fails is left out, and the reading goes on to the end word.
        if (auto* part = new (std::nothrow) ID_STRING(word)) parts_.add(part);
    }
}

void EVENT_MNGR::EV_TOGGLE_INVINCIBILITY::start()
{
    ACTOR* actor = owner_actor();
    if (!actor) return;
    for (int i = 0; i < parts_.get_count(); ++i) {
        ID_STRING* part = parts_.get_unchecked(i);
        // Each part flips from its own state, so a mixed set stays mixed: on and off become off
        // and on.
        actor->set_part_invulnerable(part, !actor->is_part_invulnerable(part));
    }
}

void EVENT_MNGR::EV_PAUSE_DYNE_CREATION::load(FILE_DESC* file)
{
    read_name(file);
    read_bool(file, &pause_);
}

void EVENT_MNGR::EV_PAUSE_DYNE_CREATION::start() { ENEMY_MNGR::get_instance()->set_creation_paused(pause_); }

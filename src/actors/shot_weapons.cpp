/*
 * Times and fires weapon sequences, and moves them between a vehicle's slots and the player's
 * stores. A held action leads from SLOT::update to SEQUENCE::update, which checks the due time,
 * takes a shot from the description and fires it from the emitter's matrix. A sequence can fire
 * only after attach has given it an emitter, and restart then sets its first due time. Stores are
 * SLOT objects too, in one list for the helicopter and one for other owners. A sequence has a
 * single list link, so each move takes it out of one list before it enters the next.
 */
#include "actors/shot_weapons.h"

#include <cstring>
#include <new>

#include "actors/player.h"
#include "actors/shot_text.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "shell/cockpit.h"
#include "world/actor.h"
#include "world/level.h"

namespace {

using SHOT_TEXT::skip_label;

float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE); }

PLAYER::SHOT_SLOTS* stores() { return PLAYER::get_instance()->get_shot_slots(); }

const char* name_of(SHOT_MNGR::SEQUENCE* seq)
{
    const ID_STRING* id = seq->get_id();
    return id ? id->c_str() : "";
}

}  // namespace

// ---- Sequences ------------------------------------------------------------------------------

SHOT_MNGR::SEQUENCE::SEQUENCE(SHOT_DESC* desc) : desc_(desc) {}

SHOT_MNGR::SEQUENCE::~SEQUENCE() = default;

void SHOT_MNGR::SEQUENCE::load(FILE_DESC* file)
{
    char word[FILE_DESC::NAME_LENGTH];
    skip_label(file);
    // Cleared first, so a refused name cannot leave the description of an earlier load in place.
    desc_ = nullptr;
    if (SHOT_TEXT::read_short_name(file, word, MAX_NAME, "SEQUENCE", "shot name", "the weapon fires nothing")) {
        desc_ = SHOT_MNGR::get_instance()->get_desc(word);
    }
    skip_label(file);
    // 1024 floats take 4 KB, kept off the stack; one copy per thread, because the level loader's
    // thread may read texts as well.
    static thread_local float values[MAX_INTERVALS];
    int count = 0;
    BOOL bad = FALSE;
    // Words past MAX_INTERVALS are still read, up to the end word; otherwise the labels and values
    // after the list would be read out of step.
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        float v = 0.0f;
        if (!SHOT_TEXT::word_to_float(word, &v)) bad = TRUE;
        if (count < MAX_INTERVALS) values[count++] = v;
    }
    if (bad) {
        log_printf("SEQUENCE: an interval of \"%s\" is no number; it counts as 0 (a shot every frame)",
                   desc_ ? desc_->get_id()->c_str() : "");
    }
    set_intervals(values, count);
    skip_label(file);
    file->read_vector(&offset_);
    skip_label(file);
    // The result can be ignored: on failure word is empty, and attach() takes an empty name as the
    // owner itself.
    SHOT_TEXT::read_short_name(file, word, MAX_NAME, "SEQUENCE", "part name", "the owner fires itself");
    emitter_name_.copy(word);
    skip_label(file);
    int shots = UNLIMITED;
    file->read_int(&shots);
    // A negative count means no limit, while 0 stays 0 and never fires. Unlimited is only a very
    // large count that update() lowers like any other: at 60 shots a second it lasts over 400
    // days.
    shots_left_ = shots < 0 ? UNLIMITED : shots;
}

// Also sends the index back to the start, so a caller that wants to keep its place has to set
// index_ afterwards.
void SHOT_MNGR::SEQUENCE::set_intervals(const float* values, int n)
{
    if (n > MAX_INTERVALS) n = MAX_INTERVALS;
    if (n <= 0 || !values) {
        if (intervals_.resize(1)) *intervals_.at(0) = NO_INTERVAL;
    } else if (intervals_.resize(n)) {
        std::memcpy(intervals_.get_data(), values, sizeof(float) * static_cast<size_t>(n));
    }
    index_ = 0;
}

void SHOT_MNGR::SEQUENCE::attach(ACTOR* owner, BOOL show)
{
    owner_ = owner;
    if (!owner) return;
    OBJ_COLLECTION* part = emitter_name_.c_str()[0] ? owner->find_collection(emitter_name_.c_str()) : nullptr;
    // Only a separate part is shown or hidden; the owner's own flags are left alone when it is the
    // emitter.
    if (part && part != owner) {
        emitter_ = part;
        part->set_flags(show);
    } else {
        emitter_ = owner;
    }
}

void SHOT_MNGR::SEQUENCE::restart()
{
    if (!desc_) return;
    if (emitter_ && emitter_ != owner_) emitter_->set_flags(TRUE);
    index_ = 0;
    // Uses up the first interval. With intervals 0.5 and 2 the first shot comes 0.5 s from now,
    // the second 2 s after it, the third 0.5 s after that.
    next_time_ = game_time() + next_interval();
}

float SHOT_MNGR::SEQUENCE::next_interval()
{
    const int n = intervals_.get_count();
    if (n <= 0) return NO_INTERVAL;
    // Brings an index outside the list back to the start before it is used to read.
    if (index_ < 0 || index_ >= n) index_ = 0;
    const float v = intervals_.get_data()[index_];
    index_ = index_ + 1 >= n ? 0 : index_ + 1;
    return v;
}

void SHOT_MNGR::SEQUENCE::update(ACTOR* owner, int* fired)
{
    if (!SHOT_MNGR::get_instance()->is_fire_allowed() || LEVEL::get_instance()->is_paused()) return;
    if (!desc_ || !emitter_ || shots_left_ <= 0) return;
    const float now = game_time();
    if (now < next_time_) return;
    // Count and due time move on before a shot is acquired. If none is to be had, this turn is
    // spent and the next try comes one interval later.
    --shots_left_;
    next_time_ = now + next_interval();
    // The launch point is the offset in the emitter's frame, the axes the emitter's.
    D3DXMATRIX launch = *emitter_->get_world_matrix();
    D3DXVECTOR3 at;
    // Turns the local offset into a world point: for an unrotated emitter at (100,0,0), offset
    // (0,0,5) gives (100,0,5). It has to be computed before the translation in launch is
    // overwritten.
    D3DXVec3TransformCoord(&at, &offset_, &launch);
    launch._41 = at.x;
    launch._42 = at.y;
    launch._43 = at.z;
    SHOT* shot = desc_->acquire_shot();
    if (!shot) return;
    D3DXVECTOR3 carrier;
    emitter_->get_velocity(&carrier);
    shot->fire(owner, &launch, &carrier);
    // Set but never cleared here, so one flag can gather the results of many sequences; the caller
    // zeroes it first.
    if (fired) *fired = 1;
}

BOOL SHOT_MNGR::SEQUENCE::can_hit(COLLISION_MNGR::COLLIDER* target, OBJ3D_BASE* emitter)
{
    if (!desc_ || (emitter && emitter != emitter_)) return FALSE;
    // The table is read from a pooled shot rather than kept twice.
    SHOT* shot = desc_->acquire_shot();
    if (!shot) return FALSE;
    const BOOL answer = shot->get_targets()->can_damage(target);
    // The borrowed shot has to go back on this path, or each question would take one from the
    // pool. The answer is read before the release.
    desc_->release_shot(shot);
    return answer;
}

SHOT_MNGR::SEQUENCE* SHOT_MNGR::SEQUENCE::clone() const
{
    SEQUENCE* copy = new (std::nothrow) SEQUENCE(desc_);
    if (!copy) return nullptr;
    copy->offset_ = offset_;
    copy->set_intervals(intervals_.get_data(), intervals_.get_count());
    copy->next_time_ = next_time_;
    // Has to come after set_intervals(), which resets the index; set earlier, the copy would start
    // its cycle over.
    copy->index_ = index_;
    copy->shots_left_ = shots_left_;
    copy->emitter_name_ = emitter_name_;
    return copy;
}

// ---- Slots ----------------------------------------------------------------------------------

SHOT_MNGR::SLOT::SLOT() = default;

SHOT_MNGR::SLOT::SLOT(const char* name) : name_(name ? name : "") {}

SHOT_MNGR::SLOT::~SLOT() { sequences_.clear(); }

BOOL SHOT_MNGR::SLOT::is_sentinel() const { return str_equal(name_.c_str(), SENTINEL); }

void SHOT_MNGR::SLOT::load(FILE_DESC* file, ACTOR* owner)
{
    owner_ = owner;
    char word[FILE_DESC::NAME_LENGTH];
    skip_label(file);
    SHOT_TEXT::read_short_name(file, word, MAX_NAME, "SLOT", "slot name", "the slot has no name");
    name_.copy(word);
    skip_label(file);
    // word still holds the slot name; emptied so that a read which writes nothing cannot pass that
    // name off as the trigger.
    word[0] = '\0';
    file->read_word(word);
    if (str_equal(word, "Fire")) {
        trigger_ = KTINPUT_HANDLER::SET::FIRE;
    } else if (str_equal(word, "Action1")) {
        trigger_ = KTINPUT_HANDLER::SET::ACTION1;
    } else if (str_equal(word, "Action2")) {
        trigger_ = KTINPUT_HANDLER::SET::ACTION2;
    } else {
        trigger_ = KTINPUT_HANDLER::SET::SECOND_WEAPON;
        // "Secondary" is the one word that selects the second weapon without a log line; others
        // get the same trigger and are reported.
        if (!str_equal(word, "Secondary")) {
            log_printf("SLOT: \"%.40s\" is no trigger (Fire, Action1, Action2); the slot \"%s\" fires on the second "
                       "weapon",
                       word, name_.c_str());
        }
    }
    if (is_sentinel()) {
        enabled_ = FALSE;
    } else {
        enabled_ = TRUE;
        // The store has to exist before the first upgrade: put() looks one up but never creates
        // it, and move_to_store() deletes a sequence that finds none.
        stores()->ensure_store(name_.c_str(), owner);
    }
}

void SHOT_MNGR::SLOT::update(KTINPUT_HANDLER::SET* input, int* fired)
{
    if (LEVEL::get_instance()->is_paused() || !enabled_ || !input || !input->is_active(trigger_)) return;
    int any = 0;
    // Every sequence gets its turn even after one has fired, so several can fire in the same
    // frame.
    sequences_.for_each([this, &any](SEQUENCE* s) { s->update(owner_, &any); });
    if (any && fired) *fired = 1;
}

void SHOT_MNGR::SLOT::add_sequence(SEQUENCE* seq)
{
    if (!seq) return;
    // Comes before the add; afterwards the new sequence would match its own name and be moved out
    // as well.
    move_to_store(name_of(seq));
    sequences_.add(seq);
    // A disabled slot only keeps the sequence; set_enabled() attaches and restarts it when the
    // slot is switched on.
    if (!enabled_) return;
    COCKPIT::get_instance()->add_upgrade(owner_, seq->get_id());
    seq->attach(owner_, TRUE);
    seq->restart();
}

void SHOT_MNGR::SLOT::move_to_store(const char* shot_name)
{
    if (is_sentinel() || !shot_name) return;
    for (SEQUENCE* s = sequences_.get_first(); s;) {
        // The successor is fetched first, since s may leave this list, or be deleted, before the
        // loop moves on.
        SEQUENCE* next = sequences_.get_next(s);
        if (str_equal(name_of(s), shot_name)) {
            sequences_.remove(s, FALSE);
            // Without a store of this name no list would hold it any more.
            if (!stores()->put(name_.c_str(), s, owner_)) delete s;
        }
        s = next;
    }
}

void SHOT_MNGR::SLOT::remove_sequence(ID_STRING* shot_name)
{
    if (!shot_name) return;
    // The icon goes even when the slot holds no sequence of that name.
    COCKPIT::get_instance()->remove_upgrade(owner_, shot_name);
    SEQUENCE* seq = sequences_.find(shot_name->c_str());
    if (!seq) return;
    // Hides the part while the sequence still exists to find it; the next line deletes the
    // sequence.
    seq->attach(owner_, FALSE);
    sequences_.remove(seq, TRUE);
}

void SHOT_MNGR::SLOT::set_enabled(BOOL on)
{
    // Reduced to TRUE or FALSE so that the comparison with enabled_ holds: 5 would otherwise count
    // as a change from TRUE.
    on = on ? TRUE : FALSE;
    if (!is_sentinel() || on == enabled_) return;
    enabled_ = on;
    sequences_.for_each([this, on](SEQUENCE* s) {
        if (on) {
            COCKPIT::get_instance()->add_upgrade(owner_, s->get_id());
            s->attach(owner_, TRUE);
            s->restart();
        } else {
            COCKPIT::get_instance()->remove_upgrade(owner_, s->get_id());
            // Switched off, the sequences stay in the list with their shots left; only icon and
            // part disappear.
            s->attach(owner_, FALSE);
        }
    });
}

void SHOT_MNGR::SLOT::restore_from_store()
{
    if (!enabled_ || is_sentinel()) return;
    for (SEQUENCE* s = sequences_.get_first(); s;) {
        SEQUENCE* next = sequences_.get_next(s);
        if (SEQUENCE* stored = stores()->take(name_.c_str(), name_of(s), owner_)) {
            // A stored sequence still points to the vehicle it was taken from, so it needs the
            // present owner and emitter before it can fire.
            stored->attach(owner_, TRUE);
            sequences_.remove(s, TRUE);
            // Goes in at the front, behind the loop's position, so it is not visited and exchanged
            // again.
            sequences_.add_first(stored);
        }
        s = next;
    }
    // Restarts the sequences that were not replaced too, so all due times count from the reset.
    sequences_.for_each([](SEQUENCE* s) { s->restart(); });
}

// ---- The players' stores ---------------------------------------------------------------------

PLAYER::SHOT_SLOTS::SHOT_SLOTS() = default;

PLAYER::SHOT_SLOTS::~SHOT_SLOTS() { clear(); }

LIST2D<SHOT_MNGR::SLOT*>* PLAYER::SHOT_SLOTS::get_stores(ACTOR* owner)
{
    // A null owner gets the ground list, even while there is no helicopter to compare with.
    return owner && owner == PLAYER::get_instance()->get_heli() ? &heli_stores_ : &ground_stores_;
}

// An existing store is returned with its contents, so loading the next vehicle's slot of the same
// name does not lose what was stored. Null for a null name or when memory runs out.
SHOT_MNGR::SLOT* PLAYER::SHOT_SLOTS::ensure_store(const char* name, ACTOR* owner)
{
    if (!name) return nullptr;
    LIST2D<SHOT_MNGR::SLOT*>* list = get_stores(owner);
    if (SHOT_MNGR::SLOT* store = list->find(name)) return store;
    SHOT_MNGR::SLOT* store = new (std::nothrow) SHOT_MNGR::SLOT(name);
    if (store) list->add(store);
    return store;
}

// On TRUE the store owns the sequence; on FALSE it remains the caller's to delete. Adding at the
// front makes take() find the newest first: after A and then B of the same shot, B comes back.
BOOL PLAYER::SHOT_SLOTS::put(const char* name, SHOT_MNGR::SEQUENCE* seq, ACTOR* owner)
{
    SHOT_MNGR::SLOT* store = seq && name ? get_stores(owner)->find(name) : nullptr;
    if (!store) return FALSE;
    store->get_sequences()->add_first(seq);
    return TRUE;
}

SHOT_MNGR::SEQUENCE* PLAYER::SHOT_SLOTS::take(const char* name, const char* shot_name, ACTOR* owner)
{
    SHOT_MNGR::SLOT* store = name ? get_stores(owner)->find(name) : nullptr;
    SHOT_MNGR::SEQUENCE* seq = store ? store->get_sequences()->find(shot_name) : nullptr;
    // Removed without being deleted: ownership passes to the caller, which has to put it into
    // another list.
    if (seq) store->get_sequences()->remove(seq, FALSE);
    return seq;
}

void PLAYER::SHOT_SLOTS::clear()
{
    heli_stores_.clear();
    ground_stores_.clear();
}

/*
 * Runs the results screen at the end of a level: each row counts up its kills, then its points,
 * one row after the other, before the buttons open. Loading the scene creates the rows; at every
 * opening each row picks its item from the sorted score lists, and those with something to count
 * are put in order. The menu's update then steps through the phases and starts the next row when
 * the current one is done. A pressed button only records the choice in the phase and asks for the
 * close; the stop banks the scores and acts on that choice. All rows share the two counting rates,
 * which a click or Escape raises.
 */
#include "shell/results_menu.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "actors/player.h"
#include "effects/font3d.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/number_text.h"
#include "graphics/d3d_renderer.h"
#include "graphics/marker.h"
#include "motion/pos_interpolator.h"
#include "platform/d3dx_math.h"
#include "shell/cockpit_draw.h"
#include "shell/game.h"
#include "shell/menu_files.h"
#include "world/level.h"

namespace {

// A row's id is one of these prefixes followed by its number, the zero-based place of its item in
// the score list.
constexpr const char* HELI_PREFIX = "HeliResult";
constexpr const char* JB_PREFIX = "JBResult";
constexpr float NUMBER_SIZE = 0.3f;
constexpr float TOTAL_SIZE = 0.4f;
constexpr float DEGREES = 3.1415927f / 180.0f;

const FRAMETIMER* timer() { return D3D_RENDERER::get_instance()->get_frametimer(); }

// The length of the row prefix that the name starts with: 10 for "HeliResult2", 8 for "JBResult2",
// 0 for null or a name that is no row.
int prefix_length(const char* name)
{
    for (const char* prefix : {HELI_PREFIX, JB_PREFIX}) {
        const int n = static_cast<int>(std::strlen(prefix));
        if (name && str_equal_n(name, prefix, n)) return n;
    }
    return 0;
}

// The installed object creater for the life of the scope, the one before back afterwards.
class OBJECT_CREATER_SCOPE {
public:
    // The creater before is saved in the initialiser, ahead of the body that replaces it.
    explicit OBJECT_CREATER_SCOPE(OBJ3D_BASE::CREATER_BASE* creater) : previous_(OBJ3D_BASE::get_creater())
    {
        OBJ3D_BASE::set_creater(creater);
    }
    ~OBJECT_CREATER_SCOPE() { OBJ3D_BASE::set_creater(previous_); }

private:
    OBJ3D_BASE::CREATER_BASE* previous_;
};

// While the menu's scene loads: the result rows; the rest the standard factory's.
class MYCREATER : public OBJ3D_BASE::CREATER_BASE {
public:
    explicit MYCREATER(MENU_MNGR::RESULTSMENU* menu) : menu_(menu) {}
    OBJ3D_BASE* create(const char* keyword, char* id) override { return menu_->create_row(keyword, id); }
    BOOL allow_default() override { return TRUE; }

private:
    MENU_MNGR::RESULTSMENU* menu_;
};

// The jobs of this menu differ in their layer alone, so the layers decide which of them draws
// first.
void set_up_job(RENDER_LIST::RENDER_JOB* job, int layer)
{
    job->transparent = TRUE;
    job->depth = 0.0f;
    job->layer = layer;
    job->sub_order = 0;
}

}  // namespace

// ---- Render jobs -------------------------------------------------------------------

MENU_MNGR::RESULTSMENU::RJOB_TXT::RJOB_TXT(RESULTSMENU* owner) : owner_(owner) { set_up_job(this, LAYER); }

void MENU_MNGR::RESULTSMENU::RJOB_TXT::render() { owner_->render_texts(); }

MENU_MNGR::RESULTSMENU::RJOB_ENABLE_NORMALIZE_NORMALS::RJOB_ENABLE_NORMALIZE_NORMALS() { set_up_job(this, LAYER); }

void MENU_MNGR::RESULTSMENU::RJOB_ENABLE_NORMALIZE_NORMALS::render()
{
    // The pictures are scaled to a common size, and a scaled world matrix scales the normals with
    // it. Without this state their lighting would change with the scale.
    D3D_RENDERER::get_instance()->set_render_state(platform::RS_NORMALIZENORMALS, TRUE);
}

MENU_MNGR::RESULTSMENU::RJOB_DISABLE_NORMALIZE_NORMALS::RJOB_DISABLE_NORMALIZE_NORMALS() { set_up_job(this, LAYER); }

void MENU_MNGR::RESULTSMENU::RJOB_DISABLE_NORMALIZE_NORMALS::render()
{
    // Switches the state off for whatever draws in later layers; the earlier value is not
    // remembered.
    D3D_RENDERER::get_instance()->set_render_state(platform::RS_NORMALIZENORMALS, FALSE);
}

MENU_MNGR::RESULTSMENU::RES::RJOB_GFX::RJOB_GFX(RES* owner) : owner_(owner) { set_up_job(this, LAYER); }

void MENU_MNGR::RESULTSMENU::RES::RJOB_GFX::render() { owner_->render_numbers(); }

// ---- The menu ----------------------------------------------------------------------

MENU_MNGR::RESULTSMENU::RESULTSMENU() : text_job_(this)
{
    // The lists only point at the rows, which create_row hands to the scene being loaded, so
    // clearing a list deletes no row.
    all_rows_.set_owner(FALSE);
    rows_.set_owner(FALSE);
}

MENU_MNGR::RESULTSMENU::~RESULTSMENU() = default;

void MENU_MNGR::RESULTSMENU::load(const char* name)
{
    // Emptied before the scene loads, because create_row fills all_rows_ during that load and
    // pointers from an earlier scene must not remain.
    all_rows_.clear();
    rows_.clear();
    {
        // The block ends the creater's reign with the scene load. The pictures loaded later, at
        // each opening, go through the creater that was installed before.
        MYCREATER creater(this);
        OBJECT_CREATER_SCOPE scope(&creater);
        MENU::load(name);
    }
    font_ = cockpit_draw::text_font("Font1.fon");
    // The index carries the meaning in the rest of the class: 0 goes on with the game, 1 leaves
    // it.
    buttons_[0].set_object(find_collection("Continue"));
    buttons_[1].set_object(find_collection("MainMenu"));
    heli_score_marker_ = find_marker("MARK_HELISCORE");
    jb_score_marker_ = find_marker("MARK_JBSCORE");
}

BOOL MENU_MNGR::RESULTSMENU::load_settings()
{
    // The reads follow the order of the file: start events, close events, the delay before the
    // counting, the close duration.
    return menu_files::read_settings(menu_name_.c_str(), &events, &owner_info, [this](FILE_DESC* file) {
        on_start_events.load(file, &events);
        on_die_events.load(file, &events);
        start_delay_ = menu_files::read_seconds(file);
        close_duration_ = menu_files::read_seconds(file);
    });
}

OBJ3D_BASE* MENU_MNGR::RESULTSMENU::create_row(const char* keyword, const char* id)
{
    // Null leaves the object to the standard factory. A row must be a collection and also bear one
    // of the prefixes.
    if (!str_equal(keyword, "OBJ_COLLECTION") || prefix_length(id) == 0) return nullptr;
    RES* row = NEW RES;
    if (row) all_rows_.add(row);
    return row;
}

BOOL MENU_MNGR::RESULTSMENU::is_game_ended()
{
    return GAME::get_instance()->is_game_finished() || PLAYER::get_instance()->is_game_over();
}

int MENU_MNGR::RESULTSMENU::compare_rows(RES* const* a, RES* const* b)
{
    const BOOL a_jeep = (*a)->is_jeep_row(), b_jeep = (*b)->is_jeep_row();
    // Jeep rows count before helicopter rows. Within a group the ids are compared as text,
    // ignoring case, so numbers written with the same count of digits run in rising order.
    if (a_jeep != b_jeep) return a_jeep ? -1 : 1;
    return strcasecmp((*a)->get_id()->c_str(), (*b)->get_id()->c_str());
}

void MENU_MNGR::RESULTSMENU::reset()
{
    LEVEL::get_instance()->pause_loop_sounds(TRUE);
    PLAYER* player = PLAYER::get_instance();
    // Sorted before MENU::reset, because that resets the tree and each row then takes its item by
    // its place in these lists.
    player->get_score1()->sort_items();
    player->get_score2()->sort_items();
    // A click or Escape during the last opening may have left the hurried rates behind.
    kill_rate = KILL_RATE;
    score_rate = SCORE_RATE;
    phase_ = WAITING;
    current_row_ = 0;
    // On the real clock: opened at 10 s with a delay of 1.5 s, the first row starts at 11.5 s.
    count_start_time_ = timer()->get_real_time() + start_delay_;
    MENU::reset();
    for (BUTTON& b : buttons_) b.reset();
    // Only after MENU::reset, which has let every row decide whether it is empty.
    build_rows();
    for (BUTTON& b : buttons_) b.set_enabled(FALSE);
}

void MENU_MNGR::RESULTSMENU::build_rows()
{
    // Every opening starts from all rows of the scene, so that a row empty at
    // one opening counts at a later one.
    rows_.clear();
    for (int i = 0; i < all_rows_.get_count(); ++i) {
        RES* row = all_rows_.get_unchecked(i);
        if (row->get_state() != RES::EMPTY) rows_.add(row);
    }
    rows_.sort(&compare_rows);
}

void MENU_MNGR::RESULTSMENU::start_row(int index)
{
    current_row_ = index;
    // With three rows the indices 0 to 2 count and 3 ends the counting. With no rows at all, index
    // 0 already ends it.
    if (index < rows_.get_count()) {
        rows_.get_unchecked(index)->set_state(RES::COUNTING_KILLS);
        phase_ = COUNTING;
    } else {
        enter_counted();
    }
}

void MENU_MNGR::RESULTSMENU::enter_counted()
{
    phase_ = COUNTED;
    // Leaving is possible in every case; going on only while there is a game to go on with.
    buttons_[1].set_enabled(TRUE);
    if (!is_game_ended()) buttons_[0].set_enabled(TRUE);
}

void MENU_MNGR::RESULTSMENU::update(const D3DXMATRIX* parent_world)
{
    MENU::update(parent_world);
    // The close may have ended in that update: the menu is no longer shown.
    if (MENU_MNGR::get_instance()->get_current_menu() != this) return;
    // The jobs are queued anew in every frame the menu is shown.
    RENDER_LIST* list = RENDER_LIST::get_instance();
    list->add_job(&text_job_);
    list->add_job(&normalize_on_job_);
    list->add_job(&normalize_off_job_);
    if (phase_ == WAITING && timer()->get_real_time() >= count_start_time_) start_row(0);
    // The rows were updated in MENU::update above, so a row that finished there hands over in the
    // same frame, and the next one begins to count in the following update.
    if (phase_ == COUNTING && rows_.get(current_row_) &&
        rows_.get_unchecked(current_row_)->get_state() == RES::DONE) {
        start_row(current_row_ + 1);
    }
    // Cleared once a button is chosen, so a second click during the close cannot change the
    // choice.
    if (!input_enabled_) return;
    RAY ray;
    // Without a camera there is no ray, and the buttons are given null.
    const RAY* r = get_cursor_ray(&ray) ? &ray : nullptr;
    if (buttons_[0].update(r)) {
        input_enabled_ = FALSE;
        phase_ = CONTINUE;
        // This only requests the close; the game is continued in stop, after the close animation.
        MENU_MNGR::get_instance()->set_menu(nullptr);
    } else if (buttons_[1].update(r)) {
        input_enabled_ = FALSE;
        // An ended game goes to the high scores, which is a menu and can be requested directly.
        // The main menu is reached through the game instead, so no menu is requested and stop
        // makes the move.
        if (is_game_ended()) {
            phase_ = HIGHSCORES;
            MENU_MNGR::get_instance()->set_menu("HighScoreMenu");
        } else {
            phase_ = MAIN_MENU;
            MENU_MNGR::get_instance()->set_menu(nullptr);
        }
    }
}

void MENU_MNGR::RESULTSMENU::stop()
{
    PLAYER* player = PLAYER::get_instance();
    GAME* game = GAME::get_instance();
    // Banked at every stop, whatever was chosen.
    if (player->is_game_over()) {
        player->get_score1()->commit();
        player->get_score2()->commit();
        game->delete_saves();
    } else {
        // Saved after both scores are finished, so that the save holds them, and before
        // continue_game below, which needs a save to continue from.
        player->get_score1()->finish_level();
        player->get_score2()->finish_level();
        game->save_progress();
    }
    // The choice is copied before MENU::stop, which ends in the manager's switch and may start the
    // next menu. The banking above comes before it for the same reason: the high scores must find
    // the scores already banked.
    const int phase = phase_;
    MENU::stop();
    // A program that is quitting (the window closed during the close) goes
    // nowhere else.
    if (LEVEL::get_instance()->get_state() == LEVEL::QUIT) return;
    // HIGHSCORES needs no branch, as the switch has already taken up the requested menu.
    if (phase == CONTINUE) {
        // Without a save to continue from, the finished level would go on
        // behind no menu; continue_game has said why in the log.
        if (!game->continue_game(player->get_score1()->get_inputset(), player->get_score2()->get_inputset())) {
            game->go_to_main_menu();
        }
    } else if (phase == MAIN_MENU) {
        game->go_to_main_menu();
    }
}

void MENU_MNGR::RESULTSMENU::on_lbutton_down()
{
    RAY ray;
    const RAY* r = get_cursor_ray(&ray) ? &ray : nullptr;
    // Both buttons get the press; whether one was chosen is learnt from its update in the next
    // frames.
    for (BUTTON& b : buttons_) b.press(r);
}

void MENU_MNGR::RESULTSMENU::on_lbutton_up()
{
    RAY ray;
    const RAY* r = get_cursor_ray(&ray) ? &ray : nullptr;
    for (BUTTON& b : buttons_) b.release(r);
    // Any release hurries the counting, on a button or beside it, for the current row and all that
    // follow.
    kill_rate = score_rate = HURRIED_RATE;
}

void MENU_MNGR::RESULTSMENU::on_char(WPARAM code, LPARAM)
{
    // 27 is the Escape character. The base class is not called, so Escape does not go back from
    // this menu but only hurries the counting.
    if (code == 27) kill_rate = score_rate = HURRIED_RATE;
}

// The interpolators ask this at their attach to find the control that belongs to an object. The
// pointer leads into the menu's own array and lives as long as the menu.
MENU_MNGR::BUTTON* MENU_MNGR::RESULTSMENU::get_button(OBJ_COLLECTION* object)
{
    if (!object) return nullptr;
    for (BUTTON& b : buttons_) {
        if (b.get_object() == object) return &b;
    }
    return nullptr;
}

std::string MENU_MNGR::RESULTSMENU::score_line(const PLAYER::SCORE* record)
{
    // Room for the longest "Game.cfg" text and every digit of any score.
    char line[GAME::TEXT_LENGTH + 16];
    // The level's points are still pending while the menu is open, so they are added for display;
    // the sum saturates instead of overflowing. With 1200 banked and 350 pending the number reads
    // 001550.
    const int total = PLAYER::SCORE::saturated_sum(record->get_score(), record->get_pending_score());
    std::snprintf(line, sizeof line, "%s%06d", GAME::get_instance()->get_string3(), total);
    return line;
}

void MENU_MNGR::RESULTSMENU::render_texts()
{
    if (!cockpit_draw::can_write(font_)) return;
    PLAYER* player = PLAYER::get_instance();
    // Both arrays keep the same order, helicopter then jeep, so one index pairs a marker with its
    // score.
    MARKER* markers[2] = {heli_score_marker_, jb_score_marker_};
    const PLAYER::SCORE* scores[2] = {player->get_score1(), player->get_score2()};
    for (int i = 0; i < 2; ++i) {
        if (markers[i]) cockpit_draw::write_at(font_, score_line(scores[i]).c_str(), markers[i]->get_world_matrix(), TOTAL_SIZE);
    }
}

// ---- A row -------------------------------------------------------------------------

MENU_MNGR::RESULTSMENU::RES::RES() : gfx_job_(this)
{
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    count_sound_.set_sound("CountCount.wav", paths);
    score_sound_.set_sound("CountScore.wav", paths);
}

MENU_MNGR::RESULTSMENU::RES::~RES()
{
    // The channel number is known to this row alone, so a counting sound still playing has to be
    // stopped here.
    stop_sound();
    delete_picture();
}

void MENU_MNGR::RESULTSMENU::RES::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    // The markers are searched among the row's children, so the load must come first. A marker
    // that is missing stays null and its number is not drawn.
    OBJ_COLLECTION::load(file, id, paths);
    font_ = cockpit_draw::text_font("Font1.fon");
    count_marker_ = find_marker("MARK_Count");
    score_marker_ = find_marker("MARK_Score");
    enemy_marker_ = find_marker("MARK_Enemy");
}

BOOL MENU_MNGR::RESULTSMENU::RES::is_jeep_row() const
{
    return str_equal_n(id_.c_str(), JB_PREFIX, static_cast<int>(std::strlen(JB_PREFIX)));
}

int MENU_MNGR::RESULTSMENU::RES::get_number() const
{
    // Reads the digits right after the prefix up to the first other character: "JBResult07" gives
    // 7, and "JBResult" without digits gives 0.
    const char* digits = id_.c_str() + prefix_length(id_.c_str());
    int n = 0;
    while (digits[n] >= '0' && digits[n] <= '9') ++n;
    return n > 0 ? decimal_to_int(digits, n) : 0;
}

void MENU_MNGR::RESULTSMENU::RES::delete_picture()
{
    delete pic_;
    // Cleared so that the next call, from a reset, a stop or the destructor, deletes nothing
    // twice.
    pic_ = nullptr;
}

void MENU_MNGR::RESULTSMENU::RES::stop_sound()
{
    // Channel 0 stands for no sound. The number is forgotten even when there is no sound manager
    // to stop it.
    if (channel_ != 0) {
        if (SOUND_MNGR* sound = SOUND_MNGR::get_instance()) sound->stop_channel(channel_);
    }
    channel_ = 0;
}

void MENU_MNGR::RESULTSMENU::RES::reset()
{
    delete_picture();
    item_ = nullptr;
    shown_kills_ = shown_points_ = 0.0f;
    stop_sound();
    PLAYER* player = PLAYER::get_instance();
    PLAYER::SCORE* score = is_jeep_row() ? player->get_score2() : player->get_score1();
    const int n = get_number();
    LIST2D<PLAYER::SCORE::COUNTED_ITEM*>* items = score->get_items();
    // A scene may have more rows than the score has items; the rows beyond the end become EMPTY,
    // like those whose item has no kills.
    item_ = n < items->get_count() ? items->get_at(n) : nullptr;
    if (item_ && item_->count_level > 0) {
        pic_ = NEW PIC;
        if (pic_) pic_->load_picture(&item_->name, n);
        // Set directly, since a waiting row has nothing to start. The base reset is also left out
        // here: set_state runs it when the row's turn comes.
        state_ = WAITING;
    } else {
        item_ = nullptr;
        state_ = EMPTY;
    }
}

void MENU_MNGR::RESULTSMENU::RES::stop()
{
    delete_picture();
    item_ = nullptr;
    stop_sound();
    OBJ_COLLECTION::stop();
}

void MENU_MNGR::RESULTSMENU::RES::set_state(int s)
{
    // Setting the same state again must not restart the count or its sound.
    if (s == state_) return;
    state_ = s;
    switch (s) {
    case COUNTING_KILLS:
        // The row's own objects start now, when it first appears, and not when the menu opened.
        OBJ_COLLECTION::reset();
        if (pic_) pic_->reset();
        shown_kills_ = 0.0f;
        stop_sound();
        channel_ = count_sound_.play(TRUE);
        break;
    case COUNTING_POINTS:
        shown_points_ = 0.0f;
        stop_sound();
        channel_ = score_sound_.play(TRUE);
        break;
    case DONE: stop_sound(); break;
    default: break;
    }
}

void MENU_MNGR::RESULTSMENU::RES::update(const D3DXMATRIX* parent_world)
{
    // A row that waits or is empty is neither moved nor drawn. A DONE row goes on, so its final
    // numbers stay on the screen.
    if (state_ == WAITING || state_ == EMPTY || !item_) return;
    OBJ_COLLECTION::update(parent_world);
    RENDER_LIST::get_instance()->add_job(&gfx_job_);
    // Without its marker the picture stands at the row itself.
    if (pic_) pic_->update(enemy_marker_ ? enemy_marker_->get_world_matrix() : &world_);
    const float dt = timer()->get_real_frame_time();
    const float kills = static_cast<float>(item_->count_level);
    if (state_ == COUNTING_KILLS) {
        shown_kills_ += kill_rate * dt;
        if (shown_kills_ > kills) {
            // The +0.2 makes the truncated number show exactly the count.
            shown_kills_ = kills + 0.2f;
            set_state(COUNTING_POINTS);
        }
    }
    // Not an else: the frame that completes the kills already adds the first points. With 3 kills
    // at 250 points the count runs past 750, is set to 750.2 and shows 00750.
    if (state_ == COUNTING_POINTS) {
        const float points = kills * static_cast<float>(item_->points);
        shown_points_ += score_rate * dt;
        if (shown_points_ > points) {
            shown_points_ = points + 0.2f;
            set_state(DONE);
        }
    }
}

void MENU_MNGR::RESULTSMENU::RES::format_numbers(char* kills, int kills_size, char* points, int points_size) const
{
    std::snprintf(kills, static_cast<size_t>(kills_size), "%02d", static_cast<int>(shown_kills_));
    // A sum past the int range shows the range's end.
    const double p = std::fmin(std::fmax(static_cast<double>(shown_points_), -2147483648.0), 2147483647.0);
    std::snprintf(points, static_cast<size_t>(points_size), "%05d", static_cast<int>(p));
}

void MENU_MNGR::RESULTSMENU::RES::render_numbers()
{
    if (!cockpit_draw::can_write(font_)) return;
    char kills[16], points[16];
    format_numbers(kills, sizeof kills, points, sizeof points);
    if (count_marker_) cockpit_draw::write_at(font_, kills, count_marker_->get_world_matrix(), NUMBER_SIZE);
    if (score_marker_) cockpit_draw::write_at(font_, points, score_marker_->get_world_matrix(), NUMBER_SIZE);
}

// ---- A picture ---------------------------------------------------------------------

void MENU_MNGR::RESULTSMENU::RES::PIC::load_picture(const ID_STRING* kind, int n)
{
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    const std::string path = menu_files::path_of(FOLDER_KIND, (std::string(kind->c_str()) + ".dsc").c_str());
    FILE_DESC file;
    // A kind without a usable scene leaves the picture empty; the row still counts and shows its
    // numbers.
    if (!menu_files::open_first_collection(&file, path, "MENU_MNGR::RESULTSMENU: the picture")) return;
    OBJ_COLLECTION::load(&file, kind->c_str(), paths);
    set_render_priority(LAYER, 0);
    // Turned half round and tilted by the row's number: 14 degrees for row 0, 8 for row 3, level
    // at row 7 and the other way beyond. It is written before scale_local, which works on this
    // matrix.
    D3DXMatrixRotationYawPitchRoll(&local_, 180.0f * DEGREES, static_cast<float>(14 - 2 * n) * DEGREES, 0.0f);
    // The radius that get_unit_scale reads comes from this box, so it must be computed before the
    // scaling.
    calc_bbox();
    float menu_scale = GAME::get_instance()->get_menu_scale(kind->c_str());
    // A scale that is zero, negative or not finite would collapse, mirror or lose the picture, so
    // 1 takes its place.
    if (!std::isfinite(menu_scale) || menu_scale <= 0.0f) menu_scale = 1.0f;
    scale_local(get_unit_scale() * menu_scale);
    POS_INTERPOLATOR::delete_posip(posip_);
    POS_INTERPOLATOR::ROTATION_IP* turn = NEW POS_INTERPOLATOR::ROTATION_IP;
    if (turn) turn->set_speeds(0.0f, TURN_SPEED, 0.0f);
    // If the turning interpolator cannot be allocated, the shared one without motion fills the
    // slot, so it is not left null.
    posip_ = turn ? static_cast<POS_INTERPOLATOR::POS_IP_BASE*>(turn) : POS_INTERPOLATOR::NO_IP::get_instance();
}

float MENU_MNGR::RESULTSMENU::RES::PIC::get_unit_scale()
{
    const float r = get_bbox()->get_radius();
    // Brings models of different size to radius 1: a radius of 4 gives 0.25. Radii below 0.1 or
    // not finite count as 0.1, which limits the factor to 10.
    return 1.0f / (std::isfinite(r) && r > 0.1f ? r : 0.1f);
}

void MENU_MNGR::RESULTSMENU::RES::PIC::reset()
{
    set_flags_of("Weapons", FALSE);
    set_flags_of("OnDie", FALSE);
    update_matrix(nullptr);
    OBJ_COLLECTION::reset();
    // After the base reset, so that actions it sets going are held too; the turn comes from the
    // interpolator and continues.
    set_all_actions_paused(TRUE);
}

void MENU_MNGR::RESULTSMENU::RES::PIC::update(const D3DXMATRIX* parent_world) { OBJ_COLLECTION::update(parent_world); }

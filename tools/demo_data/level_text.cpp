/*
 * Writes a level's events and settings as text through DESC_WRITER, and hands its commit a check
 * that loads the result with the game's own classes. write_level_text builds two name lists as it
 * goes: one of the events written, for the check to look up, and one of those the level fires at
 * its start. Events meant for later stay out of the start list and are fired by a delayed event
 * that is in it. Each text is also kept in a map by level name, where written_text finds it for
 * the rest of the run.
 */
#include "level_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "desc_writer.h"
#include "foundation/file_desc.h"
#include "foundation/names.h"
#include "world/event_manager.h"
#include "world/landscape_enemy.h"
#include "world/level.h"
#include "world/level_pace_events.h"
#include "world/script_events.h"

namespace demo_level_text {

namespace {

// The writer and the read-back check share these names, so a rename reaches both. Events are
// looked up by name alone, so an extra event needs a name that differs from these.
const char* const MUSIC_EVENT = "LevelMusic";
const char* const SPEED_EVENT = "LevelSpeed";
const char* const STOP_EVENT = "LevelStop";
const char* const END_EVENT = "LevelEnd";
const char* const RESULTS_EVENT = "LevelResults";
const char* const OVER_EVENT = "LevelOver";
const char* const FINISHED_EVENT = "CampaignDone";
const char* const MENU_EVENT = "LevelMenu";

// Values pass through text, so exact equality is too strict. The tolerance grows with b, the value
// meant: 0.0001 around 0, about 0.0061 around 60. A NaN compares as different.
bool same(float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(b)); }
bool same(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }

// The level's own readers: its event manager makes every event and finds the
// start list's names, and its camera reader gets the camera meant.
bool reads_as_meant(const char* path, const LEVEL_TEXT& text, const std::vector<std::string>& events,
                    std::string* why)
{
    EVENT_MNGR mngr;
    mngr.load_path(path, nullptr);
    if (mngr.get_events()->get_count() != int(events.size())) {
        *why = "the event manager makes " + std::to_string(mngr.get_events()->get_count()) + " of its " +
               std::to_string(events.size()) + " events (a keyword this build has no class for?)";
        return false;
    }
    // Equal counts do not prove that the names are right, so each one is looked up as well.
    for (const std::string& name : events) {
        if (!mngr.find_event(name.c_str())) {
            *why = "the event manager has no event " + name;
            return false;
        }
    }
    // The cast gives null both for a missing event and for one of another class, so one test
    // covers both. The speed event is checked without a condition because it is written without
    // one; the stop and the music below are checked under the same conditions as they are written.
    auto* speed = dynamic_cast<EVENT_MNGR::EV_SET_FRONT_VELOCITY*>(mngr.find_event(SPEED_EVENT));
    // A ramp below MIN_RAMP is expected back as MIN_RAMP, so a text that leaves its ramp at 0
    // still passes.
    if (!speed || !same(speed->get_target(), text.scroll_speed) ||
        !same(speed->get_ramp(), std::max(text.scroll_ramp, EVENT_MNGR::EV_SET_FRONT_VELOCITY::MIN_RAMP))) {
        *why = "the scroll speed event reads another speed or ramp";
        return false;
    }
    if (text.stop_after > 0.0f) {
        auto* stop = dynamic_cast<EVENT_MNGR::EV_SET_FRONT_VELOCITY*>(mngr.find_event(STOP_EVENT));
        auto* end = dynamic_cast<EVENT_MNGR::EV_STARTEVENTS*>(mngr.find_event(END_EVENT));
        // The delayed event must hold exactly one event, the stop.
        if (!stop || !same(stop->get_target(), 0.0f) || !end || !same(end->get_delay(), text.stop_after) ||
            end->get_holder()->get_events()->get_count() != 1) {
            *why = "the stop at the level's end reads otherwise";
            return false;
        }
    }
    if (!text.music.empty()) {
        auto* music = dynamic_cast<EVENT_MNGR::EV_PLAYMUSIC*>(mngr.find_event(MUSIC_EVENT));
        if (!music || text.music != music->get_file() || !same(music->get_volume(), text.music_volume)) {
            *why = "the music event reads another tune or volume";
            return false;
        }
    }
    FILE_DESC f;
    char section[FILE_DESC::NAME_LENGTH];
    if (!f.open_read(path)) {
        *why = "it does not open";
        return false;
    }
    while (f.read_section(section)) {
        if (str_equal(section, "DEFAULT_ENL")) {
            LANDSCAPE::ENEMY::read_default_enl(&f);
            for (const LEVEL_TEXT::ENL_RULE& rule : text.enl_rules) {
                const char* file = LANDSCAPE::ENEMY::find_default_enl((rule.pattern + "_Probe_EN").c_str());
                if (!file || rule.file != file) {
                    *why = "the landscape enemies' defaults give " + std::string(file ? file : "none") + " for " +
                           rule.pattern;
                    return false;
                }
            }
            const char* fallback = LANDSCAPE::ENEMY::find_default_enl("NoRuleBegins_EN");
            if (std::string(fallback ? fallback : "none") != text.enl_fallback) {
                *why = "the landscape enemies' fallback reads otherwise";
                return false;
            }
            continue;
        }
        if (!str_equal(section, "CAMERA")) continue;
        LEVEL::CAM_SETTINGS camera;
        camera.load(&f);
        if (!same(camera.offset, text.camera_offset) || !same(camera.pitch, text.camera_pitch) ||
            !same(camera.lateral_limit, text.lateral_limit) || !same(camera.spread_factor, text.spread_factor) ||
            !same(camera.smoothing, text.smoothing)) {
            *why = "the level's camera reader gets another camera";
            return false;
        }
        return true;
    }
    *why = "the camera reader finds no [CAMERA]";
    return false;
}

// A START_EVENTS event that fires `fired` `delay` seconds after its start.
void delayed_events(DESC_WRITER* d, const char* name, const std::vector<const char*>& fired, float delay)
{
    d->section("START_EVENTS");
    // The number given to label matches what follows it: 1 before a single word or number, 2
    // before the pair of fade times, 0 before a list.
    d->label("Name=", 1);
    d->word(name);
    d->label("Events=", 0);
    d->begin_list();
    for (const char* e : fired) d->word(e);
    d->end_list();
    d->labelled("Delay=", delay);
}

std::map<std::string, LEVEL_TEXT>& written()
{
    // Created on first use and kept until the program ends. Map entries do not move when others
    // are added, so a pointer from written_text stays valid while further levels are written;
    // writing the same level again changes the text it points to.
    static std::map<std::string, LEVEL_TEXT> texts;
    return texts;
}

}  // namespace

const LEVEL_TEXT* written_text(const char* level)
{
    // The lookup does not add an entry for an unknown level, as operator[] would. The name must
    // not be null, since it is turned into a std::string.
    const auto found = written().find(level);
    return found == written().end() ? nullptr : &found->second;
}

void write_level_text(DEMO_TREE* tree, const char* level, const LEVEL_TEXT& text)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL, "Level.txt", level));
    d.comment((std::string("// ") + level + ": what the level starts with, and the sections every level states.")
                  .c_str());
    // Each section written below must add its name here, or the count in the check no longer
    // matches. The order of the names does not matter to it.
    std::vector<std::string> events;
    if (!text.music.empty()) {
        d.section("PLAYMUSIC");
        d.label("Name=", 1);
        d.word(MUSIC_EVENT);
        d.label("File=", 1);
        d.file(PATH_INTERFACE::OTHER, text.music.c_str());
        d.label("FadeOutIn=", 2);
        d.number(0.5f);
        d.number(1.5f);
        d.labelled("Volume=", text.music_volume);
        events.push_back(MUSIC_EVENT);
    }
    // Every level sets its speed: the speed of the level before would carry over.
    d.section("SET_FRONT_VELOCITY");
    d.label("Name=", 1);
    d.word(SPEED_EVENT);
    d.labelled("Speed=", text.scroll_speed);
    d.labelled("RampSeconds=", text.scroll_ramp);
    events.push_back(SPEED_EVENT);
    if (!text.start_menu.empty()) {
        d.section("SET_MENU");
        d.label("Name=", 1);
        d.word(MENU_EVENT);
        d.label("Menu=", 1);
        d.word(text.start_menu.c_str());
        d.label("Pause=", 1);
        d.boolean(FALSE);
        events.push_back(MENU_EVENT);
    }
    // What has been written so far (music, speed, menu) runs at once when the level starts. From
    // here on the two lists differ.
    std::vector<std::string> start = events;
    // With stop_after 40 the level starts LevelEnd at once, which waits 40 s and then fires
    // LevelStop. LevelStop goes into events only; in the start list it would halt the scroll right
    // away.
    if (text.stop_after > 0.0f) {
        d.section("SET_FRONT_VELOCITY");
        d.label("Name=", 1);
        d.word(STOP_EVENT);
        d.labelled("Speed=", 0.0f);
        d.labelled("RampSeconds=", text.stop_ramp);
        delayed_events(&d, END_EVENT, {STOP_EVENT}, text.stop_after);
        events.push_back(STOP_EVENT);
        events.push_back(END_EVENT);
        start.push_back(END_EVENT);
    }
    // This delay also counts from the level's start, not from the stop. With stop_after 40 and
    // stop_ramp 3 the scroll rests at 43 s, so results_after 46 opens the menu 3 s later.
    if (text.results_after > 0.0f) {
        d.section("SET_MENU");
        d.label("Name=", 1);
        d.word(RESULTS_EVENT);
        d.label("Menu=", 1);
        d.word("ResultsMenu");
        d.label("Pause=", 1);
        d.boolean(TRUE);
        // finishes_game takes effect only inside this branch: with results_after at 0 no finishing
        // event is written.
        if (text.finishes_game) {
            d.section("GAME_FINISHED");
            d.label("Name=", 1);
            d.word(FINISHED_EVENT);
            events.push_back(FINISHED_EVENT);
        }
        std::vector<const char*> over = {RESULTS_EVENT};
        // The finishing event goes ahead of the menu, giving the list CampaignDone, LevelResults.
        if (text.finishes_game) over.insert(over.begin(), FINISHED_EVENT);
        delayed_events(&d, OVER_EVENT, over, text.results_after);
        events.push_back(RESULTS_EVENT);
        events.push_back(OVER_EVENT);
        start.push_back(OVER_EVENT);
    }

    // Each writer must write exactly one event, under the name given in e.name, because the check
    // counts one event per entry and looks it up by that name. An entry without a writer throws
    // when called.
    for (const LEVEL_TEXT::EXTRA_EVENT& e : text.extra_events) {
        e.write(&d);
        events.push_back(e.name);
        if (e.at_start) start.push_back(e.name);
    }

    // Written after the events because the start list is complete only now.
    d.section("SETTINGS");
    d.label("StartEvents=", 0);
    d.begin_list();
    for (const std::string& e : start) d.word(e.c_str());
    d.end_list();

    d.section("SHADOWS");
    d.label("HasShadows=", 1);
    d.boolean(text.shadows ? TRUE : FALSE);
    d.labelled("Height=", text.shadow_height);
    d.label("Color=", 4);
    d.color(text.shadow_colour);

    d.section("WATER");
    d.label("IsWater=", 1);
    d.boolean(text.water ? TRUE : FALSE);
    d.labelled("Height=", text.water_height);

    d.section("CAMERA");
    d.label("Offset=", 3);
    d.vector(text.camera_offset);
    d.labelled("Pitch=", text.camera_pitch);
    d.labelled("LateralLimit=", text.lateral_limit);
    d.label("SpreadFactor=", 3);
    d.vector(text.spread_factor);
    d.labelled("Smoothing=", text.smoothing);

    d.section("DEFAULT_ENL");
    d.label("Fallback=", 1);
    // "none" is a plain word and not a file, so it must not go through file() with a folder.
    if (text.enl_fallback == "none") {
        d.word("none");
    } else {
        d.file(PATH_INTERFACE::LANDSCAPE_ENEMIES, text.enl_fallback.c_str());
    }
    d.begin_list();
    // Rules are written in the order given, and that order decides: with "Tree" ahead of
    // "TreeBig", an id TreeBig_EN takes the file of "Tree". Put the longer pattern first.
    for (const LEVEL_TEXT::ENL_RULE& rule : text.enl_rules) {
        d.word("Rule=");
        d.word(rule.pattern.c_str());
        d.word(rule.file.c_str());
        // The rule's file goes out as a bare word without its folder, so the tree is told here
        // which path the rule relies on.
        tree->expect_file(d.get_path(), tree->data_path(PATH_INTERFACE::LANDSCAPE_ENEMIES, rule.file.c_str()));
    }
    d.end_list();

    // Stored before the commit, so written_text returns this text whatever the commit's outcome.
    // An earlier text for the level is replaced.
    written()[level] = text;
    const LEVEL_TEXT meant = text;
    // The check holds its own copies of the text and the names, so it depends neither on the
    // caller's object nor on the locals here.
    d.commit([meant, events](const char* path, std::string* why) { return reads_as_meant(path, meant, events, why); });
}

}  // namespace demo_level_text

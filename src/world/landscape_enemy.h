#pragma once
// A landscape enemy: a collection of a tile whose id ends in "_EN" (a gun
// emplacement, a building), an actor of collision kind 3 built into the tile
// instead of spawned by a wave. It sleeps until the view's top edge comes
// within ex + ez + 2 ey of its box centre, then lives (moves, draws, fires,
// takes hits) until the view's bottom edge has passed it by ex + ez, and is
// gone for good after that, or as soon as its tile leaves the window.
//
// Its settings are the event script "<id>.enL" of the landscape-enemy folder:
// event sections and one "SETTINGS" section, up to "*END*":
//   label OnStart events END / label OnHit ... END / label OnHitInv ... END /
//   label OnShoot ... END / label OnDie ... END /
//   label hit points / label contact damage, contact damage taken
// Without its own file the first rule of the level's [DEFAULT_ENL] whose
// pattern starts the id (any case) names the file, else the rules' fallback
// ("none": no settings at all). The rules stay in force for later levels until
// a "Level.txt" brings its own section.
//
// Loads on the level's loading thread; everything else on the main thread.
#include "foundation/list2d.h"
#include "world/actor.h"
#include "world/landscape.h"

class LANDSCAPE::ENEMY : public ACTOR {
public:
    enum STATE { WAITING = 0, ACTIVE = 1, GONE = 2 };

    // One [DEFAULT_ENL] rule: enemies whose id starts with pattern read enl.
    class DEF_ENL {
    public:
        static constexpr int PATTERN_LENGTH = 40;
        static constexpr int ENL_LENGTH = 100;
        DEF_ENL();
        LIST2D_LINK<DEF_ENL*>* get_link(int) { return &link_; }
        // Copies what fits; a longer text is cut to the field with one log line.
        void set(const char* pattern_text, const char* enl_text);
        void set_enl(const char* enl_text);

        char pattern[PATTERN_LENGTH] = "";
        char enl[ENL_LENGTH] = "none";

    private:
        LIST2D_LINK<DEF_ENL*> link_;
    };

    explicit ENEMY(AREA* area);
    ~ENEMY() override;

    // Logs an enemy nested in another one that is loading ("LSE in LSE") and
    // loads it all the same.
    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    // Gone at once, once.
    void stop() override;
    BOOL load_settings() override;
    float get_contact_damage() override { return contact_damage_; }
    float get_contact_damage_taken() override { return contact_damage_taken_; }
    // Only while active.
    void render_low_shadows(const D3DXPLANE* plane) override;
    void render_high_shadows(const D3DXPLANE* plane) override {}

    int get_state() const { return state_; }
    AREA* get_area() const { return area_; }
    LIST2D_LINK<ENEMY*>* get_link(int) { return &link_; }

    // The body of [DEFAULT_ENL]: a label and the fallback's file, then rules
    // (a label, a pattern, a file) up to "END". Replaces the rules in force.
    static void read_default_enl(FILE_DESC* f);
    // The file of the first matching rule, else the fallback's; null for "none".
    static const char* find_default_enl(const char* id);
    // Both built in the start-up table; the list owns its rules.
    static LIST2D<DEF_ENL*>* get_default_rules();
    static DEF_ENL* get_default_fallback();

private:
    // The section "SETTINGS" of the open file.
    void read_settings(FILE_DESC* f);

    AREA* area_;
    LIST2D_LINK<ENEMY*> link_;
    float contact_damage_taken_ = 10.0f;
    float contact_damage_ = 0.0f;
    int state_ = WAITING;
};

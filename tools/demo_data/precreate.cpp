/*
 * Writes a level's precreation lists as four sections, then proves the file by running it through
 * the game's own loaders. write_precreate streams the entries through a DESC_WRITER, and
 * write_entries notes the data file behind each one. The commit calls reads_as_meant, which fills
 * the pools of the manager singletons, compares them with the requested counts and empties them
 * again. Those pools are shared by the whole run, so the counts hold just if they start empty. The
 * noted files are registered as expected after a sound commit.
 */
#include "precreate.h"

#include <string>
#include <vector>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "actors/shot_manager.h"
#include "desc_writer.h"
#include "foundation/file_desc.h"
#include "scenes.h"
#include "world/level.h"

namespace demo_precreate {

namespace {

// Has to stay equal to COLLECTION_FILE in posips.h, which names the file that the entries written
// here point into.
constexpr const char* POSIP_FILE = "POSIPCollection.txt";

// A shot without a description counts as 0, so it fails an entry that asks for one or more but
// passes an entry of 0.
int pooled_shots(const char* name)
{
    SHOT_MNGR::SHOT_DESC* desc = SHOT_MNGR::get_instance()->get_desc(name);
    return desc ? desc->get_pool()->get_count() : 0;
}

// The pool mixes bonuses of different names, so it is walked and matched by id. A bonus without
// children has no parts and is not counted, which makes a half-built one show up as a short count.
int pooled_bonuses(const char* name)
{
    int n = 0;
    BONUS_MNGR::get_instance()->get_pool()->for_each([&n, name](BONUS_MNGR::BONUS* b) {
        n += b->get_children()->get_count() > 0 && str_equal(b->get_id()->c_str(), name) ? 1 : 0;
    });
    return n;
}

// Counts as pooled_bonuses does. The total is per name, not per entry: with the same name in two
// entries of 2 and 3, a pool of 5 would match neither.
int pooled_enemies(const char* name)
{
    int n = 0;
    ENEMY_MNGR::get_instance()->get_pool()->for_each([&n, name](ENEMY_MNGR::ENEMY* e) {
        n += e->get_children()->get_count() > 0 && str_equal(e->get_id()->c_str(), name) ? 1 : 0;
    });
    return n;
}

// Every section handed to its manager as the level does; each pool must hold
// what its entries ask for, each made from its files.
bool reads_as_meant(DEMO_TREE* tree, const char* level, const char* path, const PRECREATE& p, std::string* why)
{
    // Turns the level's path interface to the demo tree until this function returns, so it has to
    // stand before the loads.
    demo_scenes::LEVEL_PATHS paths(tree, level);
    LEVEL* lvl = LEVEL::get_instance();
    FILE_DESC f;
    char section[FILE_DESC::NAME_LENGTH];
    if (!f.open_read(path)) {
        *why = "it does not open";
        return false;
    }
    // Each loader reads on from the shared file position, just behind its section header, and the
    // next read_section continues where it stopped.
    while (f.read_section(section)) {
        if (str_equal(section, "SHOTS")) SHOT_MNGR::get_instance()->load_precreate(&f);
        if (str_equal(section, "ENEMIES_DYN")) ENEMY_MNGR::get_instance()->load_pool(&f);
        if (str_equal(section, "POS_IPS")) lvl->load_pooled_posips(&f);
        if (str_equal(section, "BONI")) BONUS_MNGR::get_instance()->load_pool(&f);
    }
    // The first mismatch sets the message and the later checks are passed over. There is no early
    // return from here on, because the pools below must be cleared on failure too.
    bool sound = true;
    for (const PRECREATE::ENTRY& e : p.shots) {
        if (sound && pooled_shots(e.name.c_str()) != e.count) {
            *why = "the shot pool of " + e.name + " holds " + std::to_string(pooled_shots(e.name.c_str()));
            sound = false;
        }
    }
    for (const PRECREATE::ENTRY& e : p.enemies) {
        if (sound && pooled_enemies(e.name.c_str()) != e.count) {
            *why = "the enemy pool holds " + std::to_string(pooled_enemies(e.name.c_str())) + " whole " + e.name;
            sound = false;
        }
    }
    for (const PRECREATE::ENTRY& e : p.bonuses) {
        if (sound && pooled_bonuses(e.name.c_str()) != e.count) {
            *why = "the bonus pool holds " + std::to_string(pooled_bonuses(e.name.c_str())) + " whole " + e.name;
            sound = false;
        }
    }
    // Interpolators are compared by their total alone: entries of 2 and 3 need a pool of 5,
    // whatever their names.
    int posips = 0;
    for (const PRECREATE::ENTRY& e : p.posips) posips += e.count;
    if (sound && lvl->get_posip_pool()->get_count() != posips) {
        *why = "the interpolator pool holds " + std::to_string(lvl->get_posip_pool()->get_count());
        sound = false;
    }
    // The singletons outlive this call; left filled, they would add to the counts of the next
    // level.
    SHOT_MNGR::get_instance()->clear();
    ENEMY_MNGR::get_instance()->clear();
    BONUS_MNGR::get_instance()->clear();
    lvl->get_posip_pool()->clear();
    return sound;
}

// The entries of one section; the files they name go into `named`.
void write_entries(DESC_WRITER* d, DEMO_TREE* tree, const std::vector<PRECREATE::ENTRY>& entries, int bound,
                   int kind, const char* extension, const char* level, std::vector<std::string>* named)
{
    d->begin_list();
    for (const PRECREATE::ENTRY& e : entries) {
        // With a bound of 100, the counts 0 and 100 pass and 101 is refused. The loop still writes
        // the refused entry and goes on.
        if (e.count > bound || e.count < 0) {
            d->refuse_value("the count " + std::to_string(e.count) + " of " + e.name + " is outside 0 to " +
                            std::to_string(bound) + ": the game makes another number");
        }
        // An interpolator entry has three words (file, name, count), the others two. The LEVEL
        // kind marks the interpolators.
        if (kind == PATH_INTERFACE::LEVEL) d->word(POSIP_FILE);
        d->word(e.name.c_str());
        d->word(std::to_string(e.count).c_str());
        const std::string file = kind == PATH_INTERFACE::LEVEL ? POSIP_FILE : e.name + extension;
        named->push_back(tree->data_path(kind, file.c_str(), level));
    }
    d->end_list();
}

}  // namespace

void write_precreate(DEMO_TREE* tree, const char* level, const PRECREATE& p)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL, "PreCreate.txt", level));
    std::vector<std::string> named;
    d.section("SHOTS");
    write_entries(&d, tree, p.shots, MAX_SHOTS, PATH_INTERFACE::SHOTS, ".Shot", level, &named);
    d.section("ENEMIES_DYN");
    write_entries(&d, tree, p.enemies, MAX_OTHERS, PATH_INTERFACE::DYNAMIC_ENEMIES, ".end", level, &named);
    d.section("POS_IPS");
    write_entries(&d, tree, p.posips, MAX_OTHERS, PATH_INTERFACE::LEVEL, "", level, &named);
    d.section("BONI");
    write_entries(&d, tree, p.bonuses, MAX_OTHERS, PATH_INTERFACE::BONI, ".Bon", level, &named);
    // Opened before the commit, since the loaders run inside it; its destructor releases the
    // sounds, fonts and particles they brought in.
    demo_scenes::SCENE_SCOPE scope(tree, level);
    const std::string name = level;
    const bool sound = d.commit([tree, name, p](const char* path, std::string* why) {
        return reads_as_meant(tree, name.c_str(), path, p, why);
    });
    for (const std::string& rel : named) {
        if (sound) tree->expect_file(d.get_path(), rel);
    }
}

}  // namespace demo_precreate

#include "enemies.h"

#include <string>

#include "actors/enemy_manager.h"
#include "desc_writer.h"

namespace demo_enemies {

namespace {

// The enemy manager's reader: no code and no row that spawns or commands.
bool reads_as_meant(const char* path, std::string* why)
{
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    mngr->load_path(path);
    int busy_rows = 0;
    ENEMY_MNGR::SEQ* seq = mngr->get_sequence();
    for (int row = 0; row < seq->get_row_count(); ++row) {
        char text[ENEMY_MNGR::GRID_WIDTH + 1];
        seq->get_row_text(row, text);
        busy_rows += text[0] ? 1 : 0;
    }
    const int codes = mngr->get_codes()->get_count();
    mngr->clear();
    if (codes != 0 || busy_rows != 0) {
        *why = "the enemy manager reads " + std::to_string(codes) + " codes and " + std::to_string(busy_rows) +
               " rows where none were written";
        return false;
    }
    return true;
}

}  // namespace

void write_waves(DEMO_TREE* tree, const char* level)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL, "Enemies.txt", level));
    d.comment((std::string("// ") + level + ": no waves of enemies come.").c_str());
    d.section("SETTINGS");
    d.begin_list();
    d.end_list();
    d.section("SEQUENCE");
    d.begin_list();
    d.end_list();
    d.commit(reads_as_meant);
}

}  // namespace demo_enemies

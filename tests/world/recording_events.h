#pragma once
// Event classes of keywords of the tests' own, registered after the game's, that
// count and note what is done to them, so that tests, benchmarks and fuzz
// targets can script a file before the game's own classes exist:
//   [REC]         Name= n                one-shot; start notes "start n"
//   [REC_UPDATE]  Name= n                notes "update n" on every update
//   [REC_FIRE]    Name= n  Events= ... END
//                                        start notes "fire n", fires its holder,
//                                        then notes "back n" when the current
//                                        manager is again what it was
// Notes go to the stand-in call list (foundation/stand_in_calls.h) in the order
// they happen. Main thread only.
#include <fstream>
#include <memory>
#include <string>

#include "foundation/file_desc.h"
#include "foundation/stand_in_calls.h"
#include "world/event_manager.h"

namespace kt_test {

// A fresh manager with the events of `text`, written to `path` first.
inline std::unique_ptr<EVENT_MNGR> load_event_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    auto mngr = std::make_unique<EVENT_MNGR>();
    mngr->load_path(path.c_str(), nullptr);
    return mngr;
}

class EV_REC : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override
    {
        read_name(file);
        loaded_by = EVENT_MNGR::current;
    }
    void start() override
    {
        ++starts;
        started_by = EVENT_MNGR::current;
        if (notes) STAND_IN::record(("start " + std::string(name.c_str())).c_str());
    }
    void update() override { ++updates; }
    void reset() override { ++resets; }

    int starts = 0;
    int updates = 0;
    int resets = 0;
    bool notes = true;  // benchmarks count without noting
    EVENT_MNGR* loaded_by = nullptr;
    EVENT_MNGR* started_by = nullptr;
};

class EV_REC_UPDATE : public EV_REC {
public:
    void update() override
    {
        EV_REC::update();
        STAND_IN::record(("update " + std::string(name.c_str())).c_str());
    }
};

class EV_REC_FIRE : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override
    {
        read_name(file);
        holder.load(file, EVENT_MNGR::current);
    }
    void start() override
    {
        EVENT_MNGR* before = EVENT_MNGR::current;
        STAND_IN::record(("fire " + std::string(name.c_str())).c_str());
        holder.fire();
        if (EVENT_MNGR::current == before) STAND_IN::record(("back " + std::string(name.c_str())).c_str());
    }

    EVENT_MNGR::HOLDER holder;
};

template <class EV>
EVENT_MNGR::EV_BASE* make_recording_event()
{
    return new EV;
}

// Registers the three keywords; a second call changes nothing.
inline void register_recording_events()
{
    EVENT_MNGR::register_test_keyword("REC", &make_recording_event<EV_REC>);
    EVENT_MNGR::register_test_keyword("REC_UPDATE", &make_recording_event<EV_REC_UPDATE>);
    EVENT_MNGR::register_test_keyword("REC_FIRE", &make_recording_event<EV_REC_FIRE>);
}

// The event of that name in mngr as a recording one, or null.
template <class EV = EV_REC>
EV* find_recording(EVENT_MNGR* mngr, const char* name)
{
    return dynamic_cast<EV*>(mngr->find_event(name));
}

}  // namespace kt_test

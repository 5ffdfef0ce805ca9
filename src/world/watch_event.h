#pragma once
// What the watching events that fire once per start share: their holder and
// the armed state (0 idle, 1 armed, 2 fired until the next start).
#include "world/event_manager.h"

class ONCE_WATCH_EVENT : public EVENT_MNGR::EV_BASE {
public:
    void start() override { armed_ = 1; }
    void reset() override { armed_ = 0; }
    EVENT_MNGR::HOLDER* get_holder() { return &holder_; }

protected:
    BOOL is_armed() const { return armed_ == 1 ? TRUE : FALSE; }
    // The condition held: the holder fires, and not again until a start.
    void fire_once()
    {
        armed_ = 2;
        holder_.fire();
    }

    EVENT_MNGR::HOLDER holder_;

private:
    int armed_ = 0;
};

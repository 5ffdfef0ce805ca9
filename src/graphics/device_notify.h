#pragma once
// Listeners of the device's loss and reset. A resource that lives in the
// device's default pool keeps one of these registered with the resource manager:
// it drops its device object when the device is lost and rebuilds it from its
// own copy when the device has been reset. The renderer keeps a second list for
// listeners that need to hear of a reset only (the level light grid).
// Main thread only; a listener must not register or unregister from inside
// on_device_event.
#include "foundation/list.h"
#include "platform/win_types.h"

class NOTIFY_BASE {
public:
    virtual ~NOTIFY_BASE() = default;
    // kind is always 0; restored FALSE: the device was lost, TRUE: it was reset.
    virtual void on_device_event(int kind, BOOL restored) = 0;

    NOTIFY_BASE* next = nullptr;  // written by the list the listener is in
    BOOL listed = FALSE;          // in a NOTIFY_MANAGER now
};

// The listener a resource embeds (as its NOTIFY_DEVICELOST): it hands loss and
// reset to the resource's on_device_lost and on_device_reset. owner is set by the
// resource's constructor; a null owner hears nothing.
template <class RESOURCE>
class NOTIFY_RESOURCE : public NOTIFY_BASE {
public:
    void on_device_event(int, BOOL restored) override
    {
        if (!owner) {
            return;
        }
        if (restored) {
            owner->on_device_reset();
        } else {
            owner->on_device_lost();
        }
    }

    RESOURCE* owner = nullptr;
};

// A list of listeners it does not own; the newest is told first.
class NOTIFY_MANAGER {
public:
    NOTIFY_MANAGER();
    virtual ~NOTIFY_MANAGER();
    NOTIFY_MANAGER(const NOTIFY_MANAGER&) = delete;
    NOTIFY_MANAGER& operator=(const NOTIFY_MANAGER&) = delete;

    // A listener that is listed already stays where it is.
    void add(NOTIFY_BASE* listener);
    // Nothing for a listener that is not in this list.
    void remove(NOTIFY_BASE* listener);
    void notify(BOOL restored);
    // Forgets every listener without deleting one.
    void clear();
    int get_count() const { return m_list.get_count(); }

private:
    LIST<NOTIFY_BASE*> m_list;
};

/*
 * Keeps a list of listeners it does not own, with each one's listed flag marking membership.
 */
#include "graphics/device_notify.h"

NOTIFY_MANAGER::NOTIFY_MANAGER() { m_list.set_owner(FALSE); }

NOTIFY_MANAGER::~NOTIFY_MANAGER() { clear(); }

void NOTIFY_MANAGER::add(NOTIFY_BASE* listener)
{
    if (!listener || listener->listed) {
        return;
    }
    m_list.push_front(listener);
    listener->listed = TRUE;
}

void NOTIFY_MANAGER::remove(NOTIFY_BASE* listener)
{
    if (!listener || !listener->listed || m_list.get_count() == 0) {
        return;
    }
    // The flag may stem from another manager, so it falls only if this list held the listener.
    if (m_list.remove(listener)) {
        listener->listed = FALSE;
        listener->next = nullptr;
    }
}

void NOTIFY_MANAGER::notify(BOOL restored)
{
    m_list.for_each([restored](NOTIFY_BASE* listener) { listener->on_device_event(0, restored); });
}

void NOTIFY_MANAGER::clear()
{
    // Flags are cleared before the links go; a listener left marked would be refused by add.
    m_list.for_each([](NOTIFY_BASE* listener) { listener->listed = FALSE; });
    m_list.clear();
}

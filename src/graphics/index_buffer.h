#pragma once
// Static 16-bit index buffers. The indices are kept in memory beside the device
// buffer so it can be rebuilt after the device was lost. Creation failures end
// the program (an error box first).
#include "foundation/buffers.h"
#include "graphics/device_notify.h"
#include "platform/device.h"

class FILE_BIN;

class INDEXBUFFER_STATIC {
public:
    class NOTIFY_DEVICELOST : public NOTIFY_RESOURCE<INDEXBUFFER_STATIC> {};

    INDEXBUFFER_STATIC();
    virtual ~INDEXBUFFER_STATIC();
    INDEXBUFFER_STATIC(const INDEXBUFFER_STATIC&) = delete;
    INDEXBUFFER_STATIC& operator=(const INDEXBUFFER_STATIC&) = delete;

    // count 0 gives the substitute triangle 0, 0, 0: valid and invisible over
    // any vertex buffer, even one of a single vertex, so a mesh without indices
    // draws nothing and never reads past its vertices. The same count as now
    // refills the existing buffer.
    void create(int count, const WORD* indices);
    void load(int count, FILE_BIN* file);
    void create_default();
    void upload();
    // Index values count from base_vertex.
    void set_indices(int base_vertex);
    void write(FILE_BIN* file);
    void release();
    void on_device_lost();
    void on_device_reset();

    int get_count() const { return m_count; }
    WORD* get_data() { return m_copy.get_data(); }
    const WORD* get_data() const { return m_copy.get_data(); }
    platform::INDEX_BUFFER* get_buffer() const { return m_buffer; }

private:
    // Makes the device buffer for m_count indices; fatal with `caption` on failure.
    bool make_buffer(const char* caption);
    void register_notify();

    NOTIFY_DEVICELOST m_notify;
    MEMBUFFER<WORD> m_copy;
    platform::INDEX_BUFFER* m_buffer = nullptr;
    int m_count = 0;
};

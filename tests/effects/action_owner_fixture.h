#pragma once
// A stand-in for the object collection that owns actions: a frame over its own
// world matrix and velocity, which the test moves as an interpolator would, and
// an owning action list driven in the owner's order (load, set_frame on each,
// start at reset, update once a frame, stop; clearing the list deletes them).
// Also a file round trip through FILE_DESC for the actions' entries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/action.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "platform/d3dx_math.h"
#include "support/test_support.h"

namespace kt_test {

struct ACTION_OWNER {
    ACTION_OWNER()
    {
        D3DXMatrixIdentity(&world);
        frame.world = &world;
        frame.velocity = &velocity;
    }
    ~ACTION_OWNER() { actions.clear(); }  // deleted unstopped, as an owner may

    // Reads one action-list block from `text` (written to `folder`).
    void load(const std::string& folder, const std::string& text, PATH_INTERFACE* paths)
    {
        write_file(folder + "/owner.dsc", text);
        FILE_DESC f;
        ASSERT_TRUE(f.open_read((folder + "/owner.dsc").c_str()));
        ACTION::load_actions(&f, &actions, paths);
        actions.for_each([this](ACTION::AC_LOOP_BASE* a) { a->set_frame(&frame); });
    }
    void start()
    {
        actions.for_each([](ACTION::AC_LOOP_BASE* a) { a->start(); });
    }
    void update() { actions.for_each(ACTION::update_cb); }
    void set_paused(BOOL paused) { actions.for_each_arg(ACTION::set_paused_cb, paused); }
    void stop()
    {
        actions.for_each([](ACTION::AC_LOOP_BASE* a) { a->stop(); });
    }
    // At `position`, turned by `yaw` radians about y, moving at `v` units a second.
    void place(const D3DXVECTOR3& position, float yaw = 0.0f, const D3DXVECTOR3& v = D3DXVECTOR3(0, 0, 0))
    {
        D3DXMATRIX turn, move;
        D3DXMatrixRotationY(&turn, yaw);
        D3DXMatrixTranslation(&move, position.x, position.y, position.z);
        D3DXMatrixMultiply(&world, &turn, &move);
        velocity = v;
    }
    D3DXVECTOR3 position() const { return D3DXVECTOR3(world._41, world._42, world._43); }
    ACTION::AC_LOOP_BASE* find(const char* id)
    {
        ACTION::AC_LOOP_BASE* found = nullptr;
        actions.for_each([&](ACTION::AC_LOOP_BASE* a) {
            if (!found && std::string(a->get_id()->c_str()) == id) found = a;
        });
        return found;
    }
    template <class T>
    T* get(const char* id)
    {
        T* a = dynamic_cast<T*>(find(id));
        EXPECT_NE(a, nullptr) << id;
        return a;
    }

    D3DXMATRIX world;
    D3DXVECTOR3 velocity{0, 0, 0};
    ACTION::FRAME frame;
    ACTION::ACTION_LIST actions;
};

// The block `list` saves as.
inline std::string saved_actions(const std::string& folder, ACTION::ACTION_LIST* list)
{
    FILE_DESC out;
    EXPECT_TRUE(out.open_write((folder + "/saved.dsc").c_str()));
    ACTION::save_actions(&out, list, 0);
    out.close();
    return read_file(folder + "/saved.dsc");
}

}  // namespace kt_test

#pragma once
// Fixtures of the motion tests: the renderer's frame timer on a clock the test
// moves by hand, a log of the test's own, and descriptor text written to and
// read from files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace kt_test {

// The renderer's frame timer on the hand-moved clock.
class GAME_CLOCK : public FAKE_CLOCK {
public:
    GAME_CLOCK() : FAKE_CLOCK(D3D_RENDERER::get_instance()->get_frametimer()) {}
    void pause(BOOL on) { D3D_RENDERER::get_instance()->get_frametimer()->pause(on); }
};

// A folder of the test's own whose log the test reads.
class MOTION_FOLDER {
public:
    explicit MOTION_FOLDER(const char* tag) : dir_(make_temp_folder(tag))
    {
        LOGFILE::redirect_for_tests((dir_ + "/log.txt").c_str());
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string log() const { return read_file(dir_ + "/log.txt"); }
    int log_lines() const
    {
        const std::string text = log();
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    void clear_log() const { LOGFILE::redirect_for_tests((dir_ + "/log.txt").c_str()); }

    // Opens `text` as a descriptor for reading.
    void open(FILE_DESC* f, const std::string& text, const char* name = "in.dsc") const
    {
        write_file(path(name), text);
        EXPECT_TRUE(f->open_read(path(name).c_str()));
    }
    // What `write` puts into a descriptor.
    template <class FN>
    std::string written(FN write, const char* name = "out.dsc") const
    {
        {
            FILE_DESC f;
            EXPECT_TRUE(f.open_write(path(name).c_str()));
            write(&f);
        }
        return read_file(path(name));
    }

private:
    std::string dir_;
};

}  // namespace kt_test

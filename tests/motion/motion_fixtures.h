#pragma once
// Fixtures of the motion tests: a clock the test moves by hand under the
// renderer's frame timer, a log of the test's own, and descriptor text written
// to and read from files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "platform/system_clock.h"
#include "support/test_support.h"

namespace kt_test {

// The renderer's frame timer on a hand-moved clock at the timer's own frequency.
class GAME_CLOCK {
public:
    GAME_CLOCK()
    {
        timer_ = D3D_RENDERER::get_instance()->get_frametimer();
        frequency() = timer_->get_frequency();
        ticks() = 1;
        static const platform::CLOCK_SOURCE source{
            [](int64_t* t) {
                *t = ticks();
                return true;
            },
            [](int64_t* f) {
                *f = frequency();
                return true;
            },
            [] { return static_cast<DWORD>(ticks() * 1000 / frequency()); }};
        platform::set_clock_source_for_tests(&source);
        timer_->reset();
    }
    ~GAME_CLOCK()
    {
        timer_->reset();
        platform::set_clock_source_for_tests(nullptr);
    }

    // One presented frame of `seconds`.
    void frame(double seconds)
    {
        ticks() += static_cast<int64_t>(seconds * static_cast<double>(frequency()));
        timer_->update();
    }
    // Frames of `seconds` until the frame time (a mean of ten) is exactly that,
    // whatever frames an earlier test left in the mean.
    void settle(double seconds)
    {
        for (int i = 0; i < 20; ++i) frame(seconds);
    }
    void pause(BOOL on) { timer_->pause(on); }
    FRAMETIMER* timer() const { return timer_; }

private:
    static int64_t& ticks()
    {
        static int64_t value = 1;
        return value;
    }
    static int64_t& frequency()
    {
        static int64_t value = 1000;
        return value;
    }
    FRAMETIMER* timer_;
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

#pragma once
// Fixtures of the mesh-file tests: a log of their own and byte-level patching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/log_file.h"
#include "platform/win_types.h"
#include "support/test_support.h"

namespace kt_test {

// Points the log at a fresh file of the test's own folder.
struct MESH_TEST_FOLDER {
    explicit MESH_TEST_FOLDER(const char* tag) : dir(make_temp_folder(tag)), log(dir + "/LogFile.TxT")
    {
        LOGFILE::redirect_for_tests(log.c_str());
    }
    std::string path(const char* name) const { return dir + "/" + name; }
    std::string log_text() const { return read_file(log); }
    void clear_log() const { LOGFILE::redirect_for_tests(log.c_str()); }

    std::string dir;
    std::string log;
};

// The log holds exactly one line, naming `where` and `fault`.
inline void expect_one_log_line(const MESH_TEST_FOLDER& folder, const std::string& where, const char* fault,
                                const std::string& label)
{
    std::string log = folder.log_text();
    EXPECT_NE(log.find(where + ": "), std::string::npos) << label << ": " << log;
    EXPECT_NE(log.find(fault), std::string::npos) << label << ": " << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << label << ": " << log;
}

// No cut of a good file anywhere before its end loads.
template <class RECORD>
void expect_every_cut_refused(const MESH_TEST_FOLDER& folder, const std::string& good, const char* name)
{
    std::string path = folder.path(name);
    for (size_t keep = 0; keep < good.size(); ++keep) {
        write_file(path, good.substr(0, keep));
        RECORD record;
        EXPECT_FALSE(record.load(path.c_str())) << keep;
    }
}

inline void put_u32(std::string* bytes, size_t offset, DWORD v)
{
    std::memcpy(&(*bytes)[offset], &v, 4);
}

inline DWORD get_u32(const std::string& bytes, size_t offset)
{
    DWORD v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

}  // namespace kt_test

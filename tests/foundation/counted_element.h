#pragma once
// An element for the container and list tests that knows whether it is alive,
// so a test can see which elements an owning container deleted and which a
// non-owning one left alone. It carries a double-list link and a `next`, and
// its name is its first member as the named pointer arrays expect.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "foundation/list2d.h"
#include "foundation/memory.h"

struct COUNTED {
    char name[32];
    int key;
    COUNTED* next = nullptr;
    LIST2D_LINK<COUNTED*> link;

    explicit COUNTED(const char* n, int k = 0) : key(k)
    {
        std::snprintf(name, sizeof name, "%s", n);
        live().insert(this);
    }
    ~COUNTED() { live().erase(this); }

    LIST2D_LINK<COUNTED*>* get_link(int) { return &link; }
    const char* get_id() const { return name; }

    static std::set<const COUNTED*>& live()
    {
        static std::set<const COUNTED*> alive;
        return alive;
    }
    static bool alive(const COUNTED* c) { return live().count(c) != 0; }
    static int alive_count() { return static_cast<int>(live().size()); }
};

// Names the elements by their names, "A B C", for readable expectations.
template <class GET>
std::string names_of(int count, GET get)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        const COUNTED* c = get(i);
        out += out.empty() ? "" : " ";
        out += c ? c->name : "-";
    }
    return out;
}

// Each test makes its elements here; whatever no container deleted is freed
// when the test ends, so a leak is a deletion the container missed.
class COUNTED_TEST : public ::testing::Test {
protected:
    COUNTED* make(const char* name, int key = 0)
    {
        COUNTED* c = NEW COUNTED(name, key);
        made_.push_back(c);
        return c;
    }
    // One element per letter of names: "ABC" -> A, B, C.
    std::vector<COUNTED*> make_letters(const char* names)
    {
        std::vector<COUNTED*> out;
        for (const char* p = names; *p; ++p) {
            char n[2] = {*p, 0};
            out.push_back(make(n));
        }
        return out;
    }
    void TearDown() override
    {
        for (COUNTED* c : made_) {
            if (COUNTED::alive(c)) {
                delete c;
            }
        }
        EXPECT_EQ(COUNTED::alive_count(), 0);
    }

private:
    std::vector<COUNTED*> made_;
};

/*
 * Checks a doubly linked list whose links live inside the elements, so adding and removing rewires
 * the elements themselves. Most tests build a list from lettered elements and compare the names
 * read forward and backward, which catches a link mended in one direction only. The counting
 * element type knows which objects are still alive, and with that the tests tell unlinking from
 * deleting. Deletion depends on two things: the owner flag decides for clear() and destruction,
 * the argument decides for remove().
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "counted_element.h"
#include "foundation/list2d.h"
#include "foundation/names.h"

namespace {

using CLIST = LIST2D<COUNTED*>;

// Follows the next links from the first element and joins the names. It ends at the null after the
// last element, so a ring in the links would keep it from returning.
std::string forward(const CLIST& list)
{
    std::string out;
    for (COUNTED* c = list.get_first(); c; c = list.get_next(c)) {
        out += c->name;
    }
    return out;
}

// Follows the previous links from the given element, which the caller must know to be the last for
// the result to cover the whole list.
std::string backward(const CLIST& list, COUNTED* last)
{
    std::string out;
    for (COUNTED* c = last; c; c = list.get_prev(c)) {
        out += c->name;
    }
    return out;
}

int g_compares = 0;
// The sort hands over pointers to the element pointers, hence the double dereference. Below 0, 0
// and above 0 mean before, equal and after. The keys sorted here lie between 0 and 999, so the
// subtraction cannot overflow.
int by_key(COUNTED* const* a, COUNTED* const* b)
{
    ++g_compares;
    return (*a)->key - (*b)->key;
}

class List2d : public COUNTED_TEST {};

TEST_F(List2d, AddsAtTheEndAndLinksBothWays)
{
    auto e = make_letters("ABC");
    CLIST list;
    list.set_owner(FALSE);
    for (COUNTED* c : e) {
        EXPECT_TRUE(list.add(c));
    }
    EXPECT_EQ(forward(list), "ABC");
    EXPECT_EQ(backward(list, e[2]), "CBA");
    EXPECT_EQ(list.get_count(), 3);
    // The link inside the element points back to the element that holds it.
    EXPECT_EQ(e[1]->link.self, e[1]);
}

TEST_F(List2d, NullAndTheLastElementAreRefused)
{
    auto e = make_letters("AB");
    CLIST list;
    list.set_owner(FALSE);
    EXPECT_FALSE(list.add(nullptr));
    EXPECT_FALSE(list.remove(nullptr, TRUE));
    list.add(e[0]);
    list.add(e[1]);
    // Linking the last element behind itself would make it its own neighbour and a walk would not
    // end, so the call is refused and the count stays at 2.
    EXPECT_FALSE(list.add_last(e[1]));
    EXPECT_EQ(forward(list), "AB");
    EXPECT_EQ(list.get_count(), 2);
}

TEST_F(List2d, RemoveRelinksTheNeighboursAndDeletesOnlyWhenAsked)
{
    // First, middle and last element are taken out in turn, the middle one both with and without
    // deletion, since the neighbours are mended differently in the three places.
    struct CASE {
        int which;
        BOOL delete_it;
        const char* left;
    } cases[] = {{0, FALSE, "BC"}, {1, TRUE, "AC"}, {2, FALSE, "AB"}, {1, FALSE, "AC"}};
    for (const CASE& c : cases) {
        auto e = make_letters("ABC");
        CLIST list;
        list.set_owner(FALSE);  // remove deletes on request, whatever the flag
        for (COUNTED* x : e) {
            list.add(x);
        }
        EXPECT_TRUE(list.remove(e[c.which], c.delete_it));
        // The pointer may belong to a deleted object by now, so it is only looked up and not
        // followed.
        EXPECT_EQ(COUNTED::alive(e[c.which]), !c.delete_it) << c.which;
        EXPECT_EQ(forward(list), c.left) << c.which;
        // Two elements are left, so position 1 is the last one and serves as the start of the
        // backward walk.
        COUNTED* last = list.get_at(1);
        std::string left = c.left;
        EXPECT_EQ(backward(list, last), std::string(left.rbegin(), left.rend())) << c.which;
        EXPECT_EQ(list.get_prev(list.get_first()), nullptr);
        EXPECT_EQ(list.get_next(last), nullptr);
        EXPECT_EQ(list.get_count(), 2);
    }
}

TEST_F(List2d, RemovingTheOnlyElementEmptiesTheList)
{
    COUNTED* a = make("A");
    CLIST list;
    list.add(a);
    EXPECT_TRUE(list.remove(a, FALSE));
    EXPECT_EQ(list.get_first(), nullptr);
    EXPECT_EQ(list.get_count(), 0);
    // Adding the same element again works only if the removal reset both the list's ends and left
    // the element usable.
    EXPECT_TRUE(list.add(a));  // a fresh start after the list ran empty
    EXPECT_EQ(forward(list), "A");
}

TEST_F(List2d, ForEachSurvivesTheCallbackDeletingItsElement)
{
    CLIST list;
    for (COUNTED* c : make_letters("ABCD")) {
        list.add(c);
    }
    std::string seen;
    // The callback deletes the element it was given, so the walk can go on only if the following
    // element was fetched before the call.
    list.for_each([&](COUNTED* c) {
        seen += c->name;
        list.remove(c, TRUE);
    });
    EXPECT_EQ(seen, "ABCD");
    EXPECT_EQ(list.get_count(), 0);
    EXPECT_EQ(list.get_first(), nullptr);
    EXPECT_EQ(COUNTED::alive_count(), 0);
}

TEST_F(List2d, ForEachPassesItsArgumentsThrough)
{
    CLIST list;
    list.set_owner(FALSE);
    for (COUNTED* c : make_letters("AB")) {
        list.add(c);
    }
    std::string seen;
    list.for_each_arg([](COUNTED* c, std::string* out) { *out += c->name; }, &seen);
    // The first pass gives "AB"; this one puts the separator before both names and appends "+A+B".
    list.for_each_arg2([](COUNTED* c, std::string* out, char sep) { *out += sep; *out += c->name; }, &seen, '+');
    EXPECT_EQ(seen, "AB+A+B");
}

// An element named through an ID_STRING that may be missing.
struct NAMED {
    LIST2D_LINK<NAMED*> link;
    ID_STRING* id;
    // The list reaches an element's links through this call; this type has one link and ignores
    // the argument.
    LIST2D_LINK<NAMED*>* get_link(int) { return &link; }
    ID_STRING* get_id() { return id; }
};

TEST_F(List2d, FindComparesNamesIgnoringCaseAndSkipsUnnamedElements)
{
    ID_STRING heli("HeliRotor");
    NAMED unnamed{{}, nullptr};
    NAMED named{{}, &heli};
    LIST2D<NAMED*> list;
    // The elements are local objects, so the list must not own them: an owning list would call
    // delete on stack memory when it is destroyed.
    list.set_owner(FALSE);
    // The element without a name comes first, so the search has to pass its null name to reach the
    // other one.
    list.add(&unnamed);
    list.add(&named);
    EXPECT_EQ(list.find("HELIROTOR"), &named);
    EXPECT_EQ(list.find("HeliRoto"), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);

    CLIST counted;
    counted.set_owner(FALSE);
    for (COUNTED* c : make_letters("ab")) {
        counted.add(c);
    }
    EXPECT_STREQ(counted.find("B")->name, "b");
}

TEST_F(List2d, PositionsCountFromTheFirst)
{
    auto e = make_letters("ABCX");
    CLIST list;
    CLIST other;
    list.set_owner(FALSE);
    other.set_owner(FALSE);
    for (int i = 0; i < 3; ++i) {
        list.add(e[i]);
    }
    other.add(e[3]);
    EXPECT_EQ(list.index_of(e[2]), 2);
    // The element is linked, but in another list, and must not be taken for a member of this one.
    EXPECT_EQ(list.index_of(e[3]), -1);
    struct CASE {
        int index;
        COUNTED* elem;
    } cases[] = {{0, e[0]}, {2, e[2]}, {3, nullptr}, {-1, nullptr}};
    for (const CASE& c : cases) {
        EXPECT_EQ(list.get_at(c.index), c.elem) << c.index;
    }
}

TEST_F(List2d, ClearAndDestructionDeleteOnlyWhenOwning)
{
    for (BOOL owner : {TRUE, FALSE}) {
        for (bool by_clear : {true, false}) {
            auto e = make_letters("ABC");
            {
                CLIST list;
                list.set_owner(owner);
                for (COUNTED* c : e) {
                    list.add(c);
                }
                if (by_clear) {
                    list.clear();
                    EXPECT_EQ(list.get_count(), 0);
                    EXPECT_EQ(list.get_first(), nullptr);
                }
            }
            for (COUNTED* c : e) {
                EXPECT_EQ(COUNTED::alive(c), !owner) << owner << by_clear;
            }
        }
    }
}

TEST_F(List2d, SortOfNoneOrOneCallsNoComparison)
{
    CLIST list;
    g_compares = 0;
    list.sort(by_key);
    EXPECT_EQ(list.get_count(), 0);
    list.add(make("A", 1));
    list.sort(by_key);
    EXPECT_EQ(forward(list), "A");
    EXPECT_EQ(g_compares, 0);
}

TEST_F(List2d, SortPutsTheComparisonsOrderAndKeepsTheOwnerFlag)
{
    // The owning pass has to come first: it leaves no element alive, so both passes can expect a
    // count of 3. The other pass leaves its three behind.
    for (BOOL owner : {TRUE, FALSE}) {
        // Keys 3, 1, 2 for A, B, C sort to B, C, A, which makes e[0] the last element and the
        // start of the backward walk.
        auto e = std::vector<COUNTED*>{make("A", 3), make("B", 1), make("C", 2)};
        {
            CLIST list;
            list.set_owner(owner);
            for (COUNTED* c : e) {
                list.add(c);
            }
            list.sort(by_key);
            EXPECT_EQ(forward(list), "BCA");
            EXPECT_EQ(backward(list, e[0]), "ACB");
            EXPECT_EQ(list.is_owner(), owner);
            // Sorting rearranges the links only; even an owning list must not delete an element on
            // the way.
            EXPECT_EQ(COUNTED::alive_count(), 3);
        }
        EXPECT_EQ(COUNTED::alive_count(), owner ? 0 : 3);
    }
}

TEST_F(List2d, SortOfMoreElementsThanTheScratchHoldsInline)
{
    // The fixed seed gives the same keys on each run. With 10740 elements and 1000 possible keys
    // there must be duplicates, so neighbours are compared with "less or equal".
    std::mt19937 random(7);
    CLIST list;
    const int count = 10240 + 500;
    for (int i = 0; i < count; ++i) {
        list.add(make("e", static_cast<int>(random() % 1000)));
    }
    list.sort(by_key);
    ASSERT_EQ(list.get_count(), count);
    // The loop stops at the last element without counting it, so the count starts at 1.
    int seen = 1;
    for (COUNTED* c = list.get_first(); list.get_next(c); c = list.get_next(c), ++seen) {
        ASSERT_LE(c->key, list.get_next(c)->key);
        ASSERT_EQ(list.get_prev(list.get_next(c)), c);
    }
    EXPECT_EQ(seen, count);
}

}  // namespace

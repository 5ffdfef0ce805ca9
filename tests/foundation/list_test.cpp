/*
 * Checks a list that adds at its front and is walked through one cursor kept inside the list.
 * reset_iterator() puts the cursor before the first element, get_next() moves it on, and
 * remove_current() takes out the element it stands on. for_each() and find() work with the same
 * cursor, so remove_current() also applies to the element they have just reached. The tests mostly
 * compare the names a walk gives, and use the counting element type to see what was deleted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counted_element.h"
#include "foundation/list.h"

namespace {

using CLIST = LIST<COUNTED*>;

// Takes the list by non-const reference because it moves the list's own cursor. Calling it in the
// middle of another walk, or between find() and remove_current(), would lose the place.
std::string walk(CLIST& list)
{
    std::string out;
    list.reset_iterator();
    for (COUNTED* c = list.get_next(); c; c = list.get_next()) {
        out += c->name;
    }
    return out;
}

class List : public COUNTED_TEST {
protected:
    // Pushes the letters in order, so the list holds them reversed.
    std::vector<COUNTED*> push(CLIST& list, const char* letters)
    {
        auto e = make_letters(letters);
        for (COUNTED* c : e) {
            list.push_front(c);
        }
        // The result is in pushing order, so e[0] is the tail of the list and the last entry is
        // its head.
        return e;
    }
};

TEST_F(List, NewestFirstAndReverseRestoresTheSourceOrder)
{
    struct CASE {
        const char* pushed;
        const char* walked;
    } cases[] = {{"", ""}, {"A", "A"}, {"ABC", "CBA"}};
    // An empty list and a single element are the edge cases: reversing must leave both as they
    // are. The count must not change in any of the three.
    for (const CASE& c : cases) {
        CLIST list;
        push(list, c.pushed);
        EXPECT_EQ(walk(list), c.walked);
        list.reverse();
        EXPECT_EQ(walk(list), c.pushed);
        EXPECT_EQ(list.get_count(), static_cast<int>(std::string(c.pushed).size()));
    }
}

TEST_F(List, ReverseOfMoreThanTheScratchHoldsInline)
{
    CLIST list;
    // Key 1499 ends up at the head; after the reversal a walk has to give 0, 1, 2 and so on up to
    // 1499.
    for (int i = 0; i < 1500; ++i) {
        list.push_front(make("e", i));
    }
    list.reverse();
    list.reset_iterator();
    int expected = 0;
    for (COUNTED* c = list.get_next(); c; c = list.get_next()) {
        ASSERT_EQ(c->key, expected++);
    }
    EXPECT_EQ(expected, 1500);
    EXPECT_EQ(list.get_count(), 1500);
}

TEST_F(List, RemovingEveryElementDuringAWalkAnswersEachOnce)
{
    CLIST list;
    push(list, "ABCD");
    std::string seen;
    list.reset_iterator();
    for (COUNTED* c = list.get_next(); c; c = list.get_next()) {
        seen += c->name;
        // The current element is deleted here, so the next get_next() must not read from it. The
        // head goes each time, until the list is empty.
        list.remove_current(TRUE);
    }
    EXPECT_EQ(seen, "DCBA");
    EXPECT_EQ(list.get_count(), 0);
    EXPECT_EQ(COUNTED::alive_count(), 0);
    EXPECT_EQ(walk(list), "");
}

TEST_F(List, RemovingDuringAWalkGoesOnWithTheFollowingElement)
{
    struct CASE {
        char remove;
        const char* seen;
        // D is the head, C lies in the middle and A is the tail. In the three cases the walk still
        // sees all four names, neither skipping the follower of the removed element nor giving it
        // twice.
        const char* left;
    } cases[] = {{'D', "DCBA", "CBA"}, {'C', "DCBA", "DBA"}, {'A', "DCBA", "DCB"}};
    for (const CASE& c : cases) {
        CLIST list;
        list.set_owner(FALSE);
        push(list, "ABCD");
        std::string seen;
        list.reset_iterator();
        for (COUNTED* e = list.get_next(); e; e = list.get_next()) {
            seen += e->name;
            if (e->name[0] == c.remove) {
                list.remove_current(FALSE);
                EXPECT_TRUE(COUNTED::alive(e));
            }
        }
        EXPECT_EQ(seen, c.seen) << c.remove;
        EXPECT_EQ(walk(list), c.left) << c.remove;
        EXPECT_EQ(list.get_count(), 3);
    }
}

TEST_F(List, ForEachLetsTheFunctionTakeOutItsElement)
{
    CLIST list;
    push(list, "ABCDE");
    std::string seen;
    // The callback takes no position with it; remove_current() knows the element because
    // for_each() moves the list's cursor. E is the head and C lies in the middle, so both kinds of
    // removal happen during one pass.
    list.for_each([&](COUNTED* c) {
        seen += c->name;
        if (c->name[0] == 'E' || c->name[0] == 'C') {
            list.remove_current(TRUE);
        }
    });
    EXPECT_EQ(seen, "EDCBA");
    EXPECT_EQ(walk(list), "DBA");
    list.for_each_arg([](COUNTED* c, std::string* out) { *out += c->name; }, &seen);
    EXPECT_EQ(seen, "EDCBADBA");
}

TEST_F(List, FindIgnoresCaseAndLeavesTheCursorOnTheElement)
{
    CLIST list;
    auto e = push(list, "abc");
    // Pushing "abc" gives the order c, b, a. The search leaves the cursor on b, so the removal
    // that follows takes out b without a walk.
    EXPECT_EQ(list.find("B"), e[1]);
    list.remove_current(FALSE);
    EXPECT_TRUE(COUNTED::alive(e[1]));
    EXPECT_EQ(walk(list), "ca");
    // A found head has no element before it, so this removal has to move the start of the list
    // instead of a neighbour's link.
    EXPECT_EQ(list.find("C"), e[2]);  // the head
    list.remove_current(FALSE);
    EXPECT_EQ(walk(list), "a");
    EXPECT_EQ(list.find("x"), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);
}

TEST_F(List, RemoveDeletesOnlyInAnOwningList)
{
    for (BOOL owner : {TRUE, FALSE}) {
        CLIST list;
        list.set_owner(owner);
        auto e = push(list, "ABC");
        EXPECT_TRUE(list.remove(e[1]));
        EXPECT_EQ(COUNTED::alive(e[1]), !owner);
        EXPECT_TRUE(list.remove(e[2]));
        EXPECT_EQ(walk(list), "A");
        // In the owning pass e[1] is deleted already, so the list may only compare the address
        // with its members and must not read through it. The failed call leaves the count at 1.
        EXPECT_FALSE(list.remove(e[1]));
        EXPECT_EQ(list.get_count(), 1);
    }
}

TEST_F(List, ClearAndDestructionDeleteOnlyWhenOwning)
{
    for (BOOL owner : {TRUE, FALSE}) {
        for (bool by_clear : {true, false}) {
            // Declared outside the block below, because the pointers are looked up after the list
            // is gone.
            std::vector<COUNTED*> e;
            {
                CLIST list;
                list.set_owner(owner);
                e = push(list, "ABC");
                if (by_clear) {
                    list.clear();
                    EXPECT_EQ(list.get_count(), 0);
                    EXPECT_EQ(walk(list), "");
                }
            }
            for (COUNTED* c : e) {
                EXPECT_EQ(COUNTED::alive(c), !owner) << owner << by_clear;
            }
        }
    }
}

TEST_F(List, AnEmptyListWalksNothing)
{
    CLIST list;
    list.reset_iterator();
    EXPECT_EQ(list.get_next(), nullptr);
    // The cursor stands on no element after a walk that found nothing, so the removal must do
    // nothing, even with deletion asked for.
    list.remove_current(TRUE);
    EXPECT_EQ(list.get_next(), nullptr);
    EXPECT_EQ(list.get_count(), 0);
}

}  // namespace

/*
 * Checks pointer arrays that start in inline places, move to a heap block as they grow, and delete
 * their elements only while they own them. The fixture records each element it makes; a test's
 * local arrays are destroyed before TearDown runs, which then frees whatever is still alive.
 * Contents are compared as strings such as "A B", and survival is read from a set of live
 * addresses. The last tests look elements up by name and capture the message boxes this may raise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "counted_element.h"
#include "foundation/container.h"

namespace {

using ARRAY16 = CONTAINER<COUNTED*, 16, 16>;

// Works on arrays of any inline size, and a null place shows as "-".
template <class C>
std::string names(C& c)
{
    return names_of(c.get_count(), [&](int i) { return c.get(i); });
}

template <class C>
void fill(C& c, const std::vector<COUNTED*>& elems)
{
    for (COUNTED* e : elems) {
        c.add(e);
    }
}

// Counts calls of by_key across tests, so a test that reads it must set it to 0 first.
int g_compares = 0;
// The sort passes the addresses of two places, hence the double indirection. Subtracting is fine
// for the small keys used here; keys far apart could overflow int.
int by_key(COUNTED* const* a, COUNTED* const* b)
{
    ++g_compares;
    return (*a)->key - (*b)->key;
}

class Container : public COUNTED_TEST {};

TEST_F(Container, GrowsPastTheInlinePlacesByTheStepKeepingOrder)
{
    // Sixteen places are inline and each growth adds 16: the 17th add gives 32 and the 33rd gives
    // 48.
    struct CASE {
        int adds;
        int capacity;
        BOOL on_heap;
    } cases[] = {{0, 16, FALSE}, {16, 16, FALSE}, {17, 32, TRUE}, {32, 32, TRUE}, {33, 48, TRUE}};
    for (const CASE& c : cases) {
        ARRAY16 array;
        array.set_owner(FALSE);
        std::vector<COUNTED*> elems;
        for (int i = 0; i < c.adds; ++i) {
            elems.push_back(make("e", i));
            array.add(elems.back());
        }
        EXPECT_EQ(array.get_capacity(), c.capacity) << c.adds;
        EXPECT_EQ(array.is_on_heap(), c.on_heap) << c.adds;
        ASSERT_EQ(array.get_count(), c.adds);
        for (int i = 0; i < c.adds; ++i) {
            EXPECT_EQ(array.get(i), elems[i]) << c.adds << " adds, place " << i;
        }
    }
}

TEST_F(Container, InitTakesAHeapBlockAndResetGoesBackInline)
{
    ARRAY16 array;
    array.set_owner(FALSE);
    // init takes a heap block even though 4 places would fit inline. With a step of 2, the fifth
    // add raises the capacity from 4 to 6.
    array.init(4, 2);
    EXPECT_EQ(array.get_capacity(), 4);
    EXPECT_TRUE(array.is_on_heap());
    for (int i = 0; i < 5; ++i) {
        array.add(make("e"));
    }
    EXPECT_EQ(array.get_capacity(), 6);

    array.reset();
    EXPECT_EQ(array.get_capacity(), 16);
    EXPECT_FALSE(array.is_on_heap());
    EXPECT_EQ(array.get_count(), 0);
    // The step of init outlives the reset.
    for (int i = 0; i < 17; ++i) {
        array.add(make("e"));
    }
    // 16 inline places plus the step of 2 from init; the template's own step would have given 32.
    EXPECT_EQ(array.get_capacity(), 18);
}

TEST_F(Container, OwningArrayDeletesWhatItRemovesButNotWhatItDetaches)
{
    auto e = make_letters("ABC");
    int counter = 1;
    {
        ARRAY16 array;
        fill(array, e);
        // A successful removal also lowers the caller's counter, here from 1 to 0, so that a loop
        // can stay on the place the next element moved into.
        EXPECT_TRUE(array.remove_at(1, &counter));
        // alive only compares addresses with the set of live elements, so it may be asked about a
        // deleted one.
        EXPECT_FALSE(COUNTED::alive(e[1]));
        EXPECT_EQ(counter, 0);
        EXPECT_EQ(names(array), "A C");

        // The counter is optional. Detaching hands the element back without changing the array's
        // ownership, which is why C is still deleted at the end of the scope.
        EXPECT_TRUE(array.detach_at(0, nullptr));
        EXPECT_TRUE(COUNTED::alive(e[0]));
        EXPECT_EQ(names(array), "C");
        EXPECT_TRUE(array.is_owner());
    }
    // Destroying the owning array took C with it.
    EXPECT_FALSE(COUNTED::alive(e[2]));
    EXPECT_TRUE(COUNTED::alive(e[0]));
}

TEST_F(Container, ClearResetAndDestructionDeleteOnlyWhenOwning)
{
    for (BOOL owner : {TRUE, FALSE}) {
        // 0 clears, 1 resets and 2 leaves the work to the destructor. After the first two the
        // destructor still runs and must not delete the elements again.
        for (int how = 0; how < 3; ++how) {
            auto e = make_letters("AB");
            {
                CONTAINER<COUNTED*, 1, 1> array;  // grown, so reset frees a block too
                array.set_owner(owner);
                fill(array, e);
                array.add(nullptr);  // empty places are skipped
                if (how == 0) {
                    array.clear();
                    EXPECT_EQ(array.get_count(), 0);
                    // clear keeps the heap block for reuse, while reset goes back to the inline
                    // place.
                    EXPECT_TRUE(array.is_on_heap());
                } else if (how == 1) {
                    array.reset();
                    EXPECT_FALSE(array.is_on_heap());
                }
            }
            for (COUNTED* c : e) {
                EXPECT_EQ(COUNTED::alive(c), !owner) << "owner " << owner << " way " << how;
            }
        }
    }
}

TEST_F(Container, RemovalByElementTakesTheFirstPlaceOnly)
{
    auto e = make_letters("AB");
    ARRAY16 array;
    // A stands in two places, so an owning array would delete it at the first removal and keep a
    // dangling pointer in the other place.
    array.set_owner(FALSE);
    fill(array, {e[0], e[1], e[0]});
    EXPECT_TRUE(array.remove(e[0]));
    EXPECT_EQ(names(array), "B A");
    EXPECT_TRUE(array.detach(e[0]));
    EXPECT_EQ(names(array), "B");
    EXPECT_FALSE(array.remove(e[0]));
    EXPECT_FALSE(array.detach(e[0]));
    EXPECT_EQ(array.index_of(e[0]), -1);
}

TEST_F(Container, OutOfRangeIndicesChangeNothing)
{
    auto e = make_letters("AB");
    ARRAY16 array;
    fill(array, e);
    int counter = 5;
    // 2 equals the count, so it is the first index past the end.
    for (int index : {-1, 2, 100}) {
        EXPECT_FALSE(array.remove_at(index, &counter)) << index;
        EXPECT_FALSE(array.detach_at(index, &counter)) << index;
        EXPECT_EQ(array.get(index), nullptr) << index;
        EXPECT_FALSE(array.swap_at(&array, index, e[0])) << index;
    }
    // Six refused calls got this counter, and none of them lowered it.
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(names(array), "A B");
}

TEST_F(Container, InsertAtMovesTheRestUpOrAppends)
{
    // An index at or past the count appends, so 7 leaves no gap behind B; a negative index is
    // refused.
    struct CASE {
        int index;
        BOOL result;
        const char* after;
    } cases[] = {{0, TRUE, "X A B"}, {1, TRUE, "A X B"}, {2, TRUE, "A B X"}, {7, TRUE, "A B X"}, {-1, FALSE, "A B"}};
    for (const CASE& c : cases) {
        auto e = make_letters("ABX");
        ARRAY16 array;
        fill(array, {e[0], e[1]});
        EXPECT_EQ(array.insert_at(e[2], c.index), c.result) << c.index;
        EXPECT_EQ(names(array), c.after) << c.index;
    }
}

TEST_F(Container, InsertAtIntoAFullArrayGrowsIt)
{
    CONTAINER<COUNTED*, 2, 3> array;
    auto e = make_letters("ABX");
    fill(array, {e[0], e[1]});
    EXPECT_TRUE(array.insert_at(e[2], 0));
    EXPECT_EQ(names(array), "X A B");
    // Two inline places plus one step of 3.
    EXPECT_EQ(array.get_capacity(), 5);
}

TEST_F(Container, SetAtSetsTheCountAndDeletesNothing)
{
    auto e = make_letters("ABCDX");
    ARRAY16 array;  // owning: still nothing is deleted
    fill(array, {e[0], e[1], e[2], e[3]});
    // The written place becomes the last one: index 1 makes the count 2, so X overwrites B, and C
    // and D drop out. None of the three is deleted, so from here on they belong to the caller.
    array.set_at(e[4], 1);
    EXPECT_EQ(names(array), "A X");
    for (COUNTED* c : e) {
        EXPECT_TRUE(COUNTED::alive(c)) << c->name;
    }
    // A negative index is ignored.
    array.set_at(e[1], -1);
    EXPECT_EQ(names(array), "A X");
}

TEST_F(Container, SetAtPastTheCapacityGrowsAndNullsTheGap)
{
    COUNTED* x = make("X");
    ARRAY16 array;
    array.set_owner(FALSE);
    array.add(make("A"));
    array.set_at(x, 20);
    // Index 20 needs 21 places, and the step of 16 on top makes 37. The count becomes 21, with
    // places 1 to 19 null.
    EXPECT_EQ(array.get_capacity(), 37);
    EXPECT_EQ(array.get_count(), 21);
    EXPECT_STREQ(array.get(0)->name, "A");
    for (int i = 1; i < 20; ++i) {
        EXPECT_EQ(array.get(i), nullptr) << i;
    }
    EXPECT_EQ(array.get(20), x);
}

TEST_F(Container, AddUniqueRefusesAnElementAlreadyThere)
{
    auto e = make_letters("AB");
    ARRAY16 array;
    array.set_owner(FALSE);
    EXPECT_TRUE(array.add_unique(e[0]));
    EXPECT_FALSE(array.add_unique(e[0]));
    EXPECT_TRUE(array.add_unique(e[1]));
    EXPECT_EQ(names(array), "A B");
    EXPECT_TRUE(array.contains(e[1]));
}

TEST_F(Container, SwapExchangesPlacesAcrossArraysWithoutDeleting)
{
    auto e = make_letters("ABXY");
    ARRAY16 mine;
    CONTAINER<COUNTED*, 4, 4> theirs;
    fill(mine, {e[0], e[1]});
    fill(theirs, {e[2], e[3]});
    // The two arrays have different inline sizes and so different types; swapping between them
    // goes through the common base.
    CONTAINER_BASE<COUNTED*>* other = &theirs;

    EXPECT_TRUE(mine.swap_at(other, 0, e[3]));
    EXPECT_EQ(names(mine), "Y B");
    EXPECT_EQ(names(theirs), "X A");

    // The first element is looked up in the array the call is made on, the second in the array
    // passed in. If either is missing, nothing is exchanged.
    EXPECT_TRUE(mine.swap(&mine, e[3], e[1]));  // within one array
    EXPECT_EQ(names(mine), "B Y");
    EXPECT_FALSE(mine.swap(other, e[2], e[0]));  // X is not mine
    EXPECT_FALSE(mine.swap(other, e[1], e[1]));  // B is not theirs

    EXPECT_TRUE(mine.replace(e[1], e[0]));
    // B was replaced by the line above, so there is no place left to put A into.
    EXPECT_FALSE(mine.replace(e[1], e[0]));
    EXPECT_EQ(names(mine), "A Y");
    // Both arrays own their elements, so an A left in both would be deleted twice at the end of
    // the scope.
    theirs.detach(e[0]);  // A now stands in both; only mine keeps it
    for (COUNTED* c : e) {
        EXPECT_TRUE(COUNTED::alive(c));
    }
}

TEST_F(Container, SortOrdersByTheComparisonThroughTheBase)
{
    // Twenty keys pass the 16 inline places, so the sort runs on a heap block. Some keys repeat;
    // only keys are compared below, so the order among equals is left open.
    const int keys[] = {5, 3, 9, 3, 0, 7, 5, 1, 8, 2, 6, 4, 3, 9, 1, 0, 2, 5, 7, 7};
    ARRAY16 array;
    for (int k : keys) {
        array.add(make("e", k));
    }
    CONTAINER_BASE<COUNTED*>* base = &array;
    base->sort(by_key);
    std::vector<int> sorted(std::begin(keys), std::end(keys));
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(array.get_count(), static_cast<int>(sorted.size()));
    for (int i = 0; i < array.get_count(); ++i) {
        EXPECT_EQ(array.get(i)->key, sorted[i]) << i;
    }
}

TEST_F(Container, SortOfOneElementCallsNoComparison)
{
    ARRAY16 array;
    array.add(make("A"));
    g_compares = 0;
    array.sort(by_key);
    EXPECT_EQ(g_compares, 0);
}

TEST_F(Container, ForEachVisitsThePlacesInOrder)
{
    struct NAMES : CONTAINER_BASE<COUNTED*>::VISITOR {
        std::string seen;
        // Null places are visited too, so a visitor has to check for them.
        void visit(COUNTED* c) override { seen += c ? c->name : "-"; }
    } visitor;
    ARRAY16 array;
    fill(array, make_letters("ABC"));
    array.add(nullptr);
    array.for_each(visitor);
    EXPECT_EQ(visitor.seen, "ABC-");
}

// Collects message boxes as "caption: text" lines. The sink holds this fixture's address, so
// TearDown removes it before the fixture goes away, then calls the base TearDown, which frees the
// elements.
class ContainerId : public COUNTED_TEST {
protected:
    void SetUp() override
    {
        set_message_box_sink([this](const char* text, const char* caption) {
            boxes_ += std::string(caption) + ": " + text + "\n";
        });
    }
    void TearDown() override
    {
        set_message_box_sink({});
        COUNTED_TEST::TearDown();
    }
    std::string boxes_;
};

TEST_F(ContainerId, PlainArraysSayTheyHaveNoNames)
{
    ARRAY16 array;
    fill(array, make_letters("A"));
    CONTAINER_BASE<COUNTED*>* base = &array;
    EXPECT_EQ(base->get_by_id("A"), nullptr);
    // Comparing the whole text also proves that exactly one box came up.
    EXPECT_EQ(boxes_, "Message: This Container supports no ID\n");
}

TEST_F(ContainerId, FindsTheFirstNameIgnoringCase)
{
    CONTAINER_ID<COUNTED*, 40, 80> array;
    EXPECT_EQ(array.get_by_id("Tower"), nullptr);
    COUNTED* upper = make("TOWER");
    COUNTED* exact = make("Tower");
    // A null in place 0 must be skipped by the name search; it also puts "Start" in place 1.
    array.add(nullptr);
    array.add(make("Start"));
    array.add(upper);
    array.add(exact);
    CONTAINER_BASE<COUNTED*>* base = &array;
    EXPECT_EQ(base->get_by_id("Tower"), upper);
    EXPECT_EQ(base->get_by_id("start"), array.get(1));
    // A prefix is no match; the whole name has to agree.
    EXPECT_EQ(base->get_by_id("Towe"), nullptr);
    EXPECT_EQ(base->get_by_id(nullptr), nullptr);
    EXPECT_EQ(boxes_, "");
    EXPECT_EQ(array.get_capacity(), 10);  // named arrays keep 10 inline places
}

}  // namespace

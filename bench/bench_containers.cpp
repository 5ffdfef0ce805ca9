// What the per-frame managers pay for their containers: filling a render
// list's pointer array, cycling pooled shots through a double list, sorting
// counted items, and chaining ground triangles in the bucket table.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/buffers.h"
#include "foundation/container.h"
#include "foundation/list.h"
#include "foundation/list2d.h"

namespace {

// Times the containers on the same kind of load: make_items builds a vector of items with
// repeatable random keys, and each benchmark puts pointers to them into one container and adds,
// sorts, walks or looks up. The vector owns the items and must not grow while a container points
// into it. The links that chain an item sit in the item itself, so it can be in one such chain at
// a time, and the benchmarks empty the container before they add the same items again.
struct ITEM {
    int key = 0;
    ITEM* next = nullptr;
    LIST2D_LINK<ITEM*> link;
    LIST2D_LINK<ITEM*>* get_link(int) { return &link; }
};

std::vector<ITEM> make_items(int count)
{
    std::vector<ITEM> items(static_cast<std::size_t>(count));
    // The fixed seed gives the same keys on every run, so results can be compared. Keys may
    // repeat.
    std::mt19937 random(1);
    for (ITEM& it : items) {
        it.key = static_cast<int>(random() % 100000);
    }
    return items;
}

// Ascending order. Keys lie between 0 and 99999, so the difference cannot overflow an int.
int by_key(ITEM* const* a, ITEM* const* b) { return (*a)->key - (*b)->key; }

void BM_ContainerAddAndClear(benchmark::State& state)
{
    auto items = make_items(static_cast<int>(state.range(0)));
    CONTAINER<ITEM*, 1024, 512> jobs;
    // The items belong to the vector, so the container must not delete them.
    jobs.set_owner(FALSE);
    for (auto _ : state) {
        for (ITEM& it : items) {
            jobs.add(&it);
        }
        benchmark::DoNotOptimize(jobs.get_data());
        jobs.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContainerAddAndClear)->Arg(512)->Arg(4096);

void BM_ContainerSort(benchmark::State& state)
{
    auto items = make_items(static_cast<int>(state.range(0)));
    CONTAINER<ITEM*, 1024, 512> jobs;
    jobs.set_owner(FALSE);
    for (auto _ : state) {
        // Sorting leaves the array in order, so it is refilled in the original random order for
        // each round, with the clock stopped.
        state.PauseTiming();
        jobs.clear();
        for (ITEM& it : items) {
            jobs.add(&it);
        }
        state.ResumeTiming();
        jobs.sort(by_key);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContainerSort)->Arg(1024)->Arg(8192);

void BM_List2dAddRemove(benchmark::State& state)
{
    auto items = make_items(static_cast<int>(state.range(0)));
    LIST2D<ITEM*> live;
    live.set_owner(FALSE);
    for (auto _ : state) {
        for (ITEM& it : items) {
            live.add(&it);
        }
        // Removes each item while the walk stands on it, so for_each has to have its next step
        // ready before the call. The list is empty afterwards and the links are free for the next
        // round.
        live.for_each([&](ITEM* it) { live.remove(it, FALSE); });
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_List2dAddRemove)->Arg(1024);

void BM_List2dSort(benchmark::State& state)
{
    auto items = make_items(static_cast<int>(state.range(0)));
    LIST2D<ITEM*> counted;
    counted.set_owner(FALSE);
    for (ITEM& it : items) {
        counted.add(&it);
    }
    // The list is filled once, so from the second round on the sort meets items that are already
    // in order.
    for (auto _ : state) {
        counted.sort(by_key);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_List2dSort)->Arg(1000)->Arg(20000);

void BM_ListPushAndWalk(benchmark::State& state)
{
    auto items = make_items(static_cast<int>(state.range(0)));
    LIST<ITEM*> children;
    children.set_owner(FALSE);
    for (auto _ : state) {
        for (ITEM& it : items) {
            children.push_front(&it);
        }
        long sum = 0;
        children.for_each([&](ITEM* it) { sum += it->key; });
        // Using the sum keeps the compiler from dropping the walk.
        benchmark::DoNotOptimize(sum);
        children.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListPushAndWalk)->Arg(1024);

void BM_HashTableFillAndLookUp(benchmark::State& state)
{
    auto items = make_items(static_cast<int>(state.range(0)));
    // 8192 items over 1049 buckets make chains of about 8 on average, so the lookup measures
    // walking a chain as well as finding the bucket.
    HASHTABLE<ITEM*, 1049> table;
    for (auto _ : state) {
        table.clear();
        for (ITEM& it : items) {
            table.add(&it, static_cast<unsigned>(it.key));
        }
        int found = 0;
        for (ITEM& it : items) {
            for (ITEM* e = table.get_bucket(static_cast<unsigned>(it.key)); e; e = e->next) {
                // Stops at the first equal key, which may belong to another item with the same
                // key; the lookup still counts as one find.
                if (e->key == it.key) {
                    ++found;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashTableFillAndLookUp)->Arg(8192);

}  // namespace

BENCHMARK_MAIN();

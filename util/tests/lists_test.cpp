#include <climits>
#include <deque>

#include "attached.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

struct Item {
  CO_LIST_ITEM links;
  i32 key;
};
constexpr i32 kKey = offsetof(Item, key);
constexpr i32 kNumberKey = -4;

// A list that owns its items, which are known by their order of making.
struct List : CO_LIST {
  List(std::initializer_list<i32> first_keys = {}) : CO_LIST{} {
    for (const i32 key : first_keys) list_add(this, make(key), nullptr);
  }

  CO_LIST_ITEM* make(i32 key) { return &items.emplace_back(Item{.key = key}).links; }
  CO_LIST_ITEM* operator[](int index) { return &items.at(index).links; }

  // Checks the backward links and the count on the way.
  std::vector<i32> keys() const {
    std::vector<i32> all;
    const CO_LIST_ITEM* before = nullptr;
    for (const CO_LIST_ITEM* item = first; item; before = item, item = item->next) {
      EXPECT_EQ(item->prev, before);
      all.push_back(reinterpret_cast<const Item*>(item)->key);
    }
    EXPECT_EQ(last, before);
    EXPECT_EQ(count, all.size());
    return all;
  }

  std::deque<Item> items;
};

TEST(Lists, AReadingLoopKeepsItsPlaceWhileItInsertsAndRemoves) {
  List list{1, 2, 3};
  for (auto* item = list_read(&list, list.first); item; item = list_read(&list, list.cursor)) {
    list_add(&list, list.make(10 * reinterpret_cast<Item*>(item)->key), item);
    if (item != list[1]) list_remove(&list, item);
  }
  EXPECT_THAT(list.keys(), ElementsAre(10, 20, 2, 30));
  EXPECT_EQ(list_position(&list, list[1]), 3);
  EXPECT_FALSE(list_contains(&list, list[0]));
  EXPECT_TRUE(list_contains(&list, list[1]));
  EXPECT_TRUE(list_contains(&list, nullptr));

  list.cursor = list[1];
  list_remove(&list, list[1]);
  EXPECT_EQ(list.cursor, list.last);
  list_add(&list, list[1], nullptr);
  EXPECT_EQ(list.cursor, nullptr);
}

TEST(Lists, MovingBackStopsOnTheFirstItemAndMovingOnRunsOffTheEnd) {
  List list{1, 2, 3};
  const struct {
    i32 steps;
    CO_LIST_ITEM *from, *to;
  } cases[] = {{-1, nullptr, list[2]}, {-2, nullptr, list[1]}, {-1, list[0], list[0]},
               {-5, list[1], list[0]}, {0, list[1], list[1]},  {2, list[0], list[2]},
               {5, list[0], nullptr},  {1, nullptr, nullptr},  {INT_MIN, list[2], list[0]}};
  for (const auto& each : cases) {
    EXPECT_EQ(list_move_relative(&list, each.steps, each.from)->cursor, each.to) << each.steps;
  }
}

TEST(Lists, OnlyTheCircularSearchWrapsAround) {
  List list{1, 2, 3};
  const i32 present = 1;
  const i32 absent = 9;
  EXPECT_EQ(list_circular_find(&list, list[2], kKey, 4, &present), list[0]);
  EXPECT_EQ(list.cursor, list[0]);
  EXPECT_EQ(list_circular_find(&list, list[1], kKey, 4, &absent), nullptr);
  EXPECT_EQ(list.cursor, list[1]);

  EXPECT_EQ(list_check_match(&list, list[1], kKey, 4, &present), nullptr);
  EXPECT_EQ(list.cursor, nullptr);
  EXPECT_EQ(list_check_match(&list, list[0], kKey, 4, &present), list[0]);
  EXPECT_EQ(list.cursor, list[1]);
}

TEST(Lists, OrderedInsertionKeepsArrivalOrderAmongEquals) {
  const struct {
    i32 length;
    BOOL ascending;
    std::vector<i32> added, sorted;
  } cases[] = {
      {kNumberKey, TRUE, {5, 1, 3, -2}, {-2, 1, 3, 5}},
      {-1, FALSE, {5, 1, 0x300, 3}, {0x300, 5, 3, 1}},
      {kNumberKey, TRUE, {-1, INT_MAX}, {INT_MAX, -1}},  // the difference wraps
      {1, TRUE, {0x280, 0x301, 0x180, 0x101}, {0x301, 0x101, 0x280, 0x180}},
      {1, FALSE, {0x301, 0x280, 0x101}, {0x280, 0x301, 0x101}},
  };
  for (const auto& each : cases) {
    List list;
    for (const i32 key : each.added) {
      list_ordered_add(&list, list.make(key), kKey, each.length, each.ascending);
    }
    EXPECT_EQ(list.keys(), each.sorted);
  }
}

TEST(Lists, SplicingMovesAllItems) {
  List list{1, 2};
  List middle{3, 4};
  List tail{5};
  EXPECT_EQ(list_insert(&list, &middle, nullptr), CO_LIST_OK);
  EXPECT_EQ(list_insert(&list, &tail, list.last), CO_LIST_OK);
  EXPECT_EQ(list_insert(&list, &tail, list.first), CO_LIST_OK);
  EXPECT_EQ(list_insert(&list, nullptr, nullptr), CO_LIST_NULL);
  EXPECT_THAT(list.keys(), ElementsAre(1, 3, 4, 2, 5));
  EXPECT_THAT(middle.keys(), IsEmpty());

  list.cursor = list[1];
  list_insert(&middle, &list, nullptr);
  list_transfer(&middle, &tail);
  EXPECT_THAT(tail.keys(), ElementsAre(1, 3, 4, 2, 5));
  EXPECT_EQ(tail.cursor, list[1]);
  EXPECT_THAT(middle.keys(), IsEmpty());
}

using Pools = Attached;

TEST_F(Pools, SizesAreRaisedAndCountsLowered) {
  const struct {
    i32 count, size, items_per_block, item_size;
  } cases[] = {
      {10, 3, 10, 16}, {10, 21, 10, 24}, {2000, 1000, 1048, 1000}, {65536, 65536, 15, 65536}};
  CO_POOL pool;
  for (const auto& each : cases) {
    ASSERT_EQ(pool_initialise(&pool, each.count, each.size), CO_POOL_OK);
    EXPECT_EQ(pool.free_list.count, each.items_per_block);
    EXPECT_EQ(pool.item_size, each.item_size);
    EXPECT_EQ(pool_terminate_flag(&pool), CO_POOL_OK);
  }
  EXPECT_THAT(trace(), HasSubstr("  ERROR new quantity is I2 1048"));

  EXPECT_EQ(pool_initialise(nullptr, 1, 1), CO_POOL_NULL);
  EXPECT_EQ(pool_initialise(&pool, 0, 16), CO_POOL_BAD_SIZE);
  for (const i32 size : {0, 0x100000, INT_MAX}) {
    EXPECT_EQ(pool_initialise(&pool, 1, size), CO_POOL_BAD_SIZE);
  }
}

TEST_F(Pools, HandOutTheItemFreeLongestAndGrowTwentyTimes) {
  CO_POOL pool;
  ASSERT_EQ(pool_initialise(&pool, 2, sizeof(Item)), CO_POOL_OK);
  auto* block = static_cast<Item*>(pool.main_block);
  ASSERT_EQ(pool_get_item(&pool), &block[0]);
  block[0].key = 7;
  pool_release_item(&pool, &block[0]);
  EXPECT_EQ(pool_get_item(&pool), &block[1]);
  EXPECT_EQ(pool_get_item(&pool), &block[0]);
  EXPECT_EQ(block[0].key, 0);

  for (void*& grown : pool.growth_blocks) {
    const void* item = pool_get_item(&pool);
    EXPECT_EQ(item, grown);
    EXPECT_NE(pool_get_item(&pool), nullptr);
  }
  EXPECT_EQ(pool_get_item(&pool), nullptr);

  pool_terminate_flag(&pool);
  EXPECT_NE(oss_release_mem(pool.main_block), OSS_RC_OK);
  EXPECT_NE(oss_release_mem(pool.growth_blocks[19]), OSS_RC_OK);
}

TEST_F(Pools, ACopyThatRunsDryGivesEverythingBack) {
  List source{1, 2, 3};
  List copy;
  CO_POOL pool;
  ASSERT_EQ(pool_initialise(&pool, 2, sizeof(Item)), CO_POOL_OK);
  EXPECT_EQ(co_list_copy(&copy, &source, &pool, sizeof(Item)), 0);
  EXPECT_THAT(copy.keys(), ElementsAre(1, 2, 3));

  exhaust_heap();
  EXPECT_EQ(pool_initialise(&pool, 1, 1), CO_POOL_NO_MEMORY);
  EXPECT_EQ(co_list_copy(&copy, &source, &pool, sizeof(Item)), -1);
  EXPECT_THAT(copy.keys(), IsEmpty());
  EXPECT_EQ(pool.free_list.count, 4);
  EXPECT_THAT(trace(), HasSubstr("NO MORE MEMORY!!!"));
}

}  // namespace

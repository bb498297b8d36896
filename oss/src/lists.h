// The shared block in which the library lists its objects.
#pragma once

#include "kvxoss.h"
#include "shared_address.h"

namespace oss {

constexpr char OSS_NAME_LISTS[] = R"(\SHAREMEM\KVX\OSS\LISTS)";
constexpr u32 OSS_LISTS_SIZE = 40960;

struct queue_ds {
  SharedAddress<queue_ds> next;
  SharedAddress<squeue_handle> handle;
  u32 use_count;  // the creator, and each process that has opened the queue since
  SharedAddress<char> psz_name;
  SharedAddress<queue_ds> prev;
};
static_assert(sizeof(queue_ds) == 20);

// The block keeps heads for three more lists, in which nothing is entered.
struct sem_ds {
  u32 words[4];
};
struct lock_ds {
  u32 words[4];
};
struct to_destroy_ds {
  u32 words[5];
};

// The block's first record. Each list starts out with one blank record.
struct OSS_lists_ds {
  SharedList<queue_ds> queues;  // under hmtxQueueName
  SharedAddress<sem_ds> p_sem_list_start;
  SharedAddress<sem_ds> p_sem_list_end;
  SharedAddress<lock_ds> p_lock_list_start;
  SharedAddress<lock_ds> p_lock_list_end;
  SharedAddress<to_destroy_ds> p_to_destroy_list;
  u32 reserved;
};
static_assert(sizeof(OSS_lists_ds) == 32);

// Makes the block of a new cycle.
OSS_RC oin_init_lists();

}  // namespace oss

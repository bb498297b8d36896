// What KVXOSS and its server KVXOSSP say to each other. docs/oss-server.md tells the whole story.
#pragma once

#include "cp/queues.h"

namespace oss {

// The server's whole environment. Started without it, the server ends at once.
constexpr char kStartMarkerName[] = "KVX_OSS_SERVER";
constexpr char kStartMarkerValue[] = "STARTED_BY_KVXOSS";

constexpr char kGateName[] = R"(\SEM32\ORV\KVXOSSP)";
constexpr char kHandshakeQueueName[] = R"(\QUEUES\ORV\OSSIN)";
constexpr char kRequestQueueName[] = R"(\QUEUES\ORV\OSSOUT)";

// Reply queues, like the system queues, are named this and a decimal number.
constexpr char kNumberedQueuePrefix[] = R"(\QUEUES\KVX\)";

// A pool that holds everything to which an element points.
constexpr char kServerMemoryName[] = R"(\SHAREMEM\ORV\OSS)";
constexpr u32 kServerMemorySize = 4096;

enum Request : u32 {
  OSS_HANDSHAKE = 0,         // from the server, twice: its queue's handle, then the sem_info_ds
  OSS_CREATE_LOCK = 1,       // data: the sem_info_ds
  OSS_CREATE_SEM = 2,        // data: the sem_info_ds
  OSS_REPLY = 10,            // from the server, after either of those two
  OSS_CREATED_CONFIRM = 11,  // from the process that started the server, which echoes it
  OSS_NEW_PROCESS = 12,      // data: the name of a reply queue, which the server frees
  OSS_CLOSE_LOCK = 14,       // the handle travels as the element's size
  OSS_CLOSE_SEM = 15,        // likewise
  OSS_TERMINATE = 666,
};

// A close of no handle. It does nothing but make the server look again at which of its clients
// are left; a detaching client sends it once it has closed its reply queue.
inline constexpr QueueElement kClientsChanged{OSS_CLOSE_SEM, 0};

// The one record through which every lock and event semaphore is asked for.
struct sem_info_ds {
  u32 handle;  // the answer; the client clears it, so it is 0 after a creation that failed
  u32 flag;    // whether an event semaphore starts posted
  HQUEUE reply_queue;
};
static_assert(sizeof(sem_info_ds) == 12);

}  // namespace oss

// Heap files: numbered blocks of bytes in one file, as docs/file-formats.md describes them.
//
// The functions work on a binary stream of oss_fopen and, once the file is prepared, on copies of
// its header and index in the shared heap. Copies and file are in step after every call. A change
// that fails is taken back, and a file whose index is damaged is not changed at all. The caller
// sees to it that a file has one user at a time.
#pragma once

#include <cstdio>

#include "kvxcdm.h"
#include "kvxoss.h"

// The copies, in the byte layout of the file.
struct hf_header;
struct hf_entry;

constexpr u16 HF_NO_BLOCK = 0xFFFF;     // a failure, or a file without a root
constexpr u32 HF_NO_OFFSET = 0xFFFFFF;  // a failure, or a free entry

extern "C" {

// Writes an empty heap file.
BOOL hf_make(std::FILE* file);
BOOL hf_check_magic(std::FILE* file);

// Makes the copies. CDM_BAD_FILE for a file of another kind, CDM_FAILED for one that is cut short.
CDM_RC hf_prepare(std::FILE* file, hf_header** header, hf_entry** index);
void hf_unprepare(std::FILE* file, hf_header* header, hf_entry* index);

// The root is a block number that the file keeps for its user. The _q forms need no copies.
u16 hf_query_bn_root(const hf_header* header);
u16 hf_query_bn_root_q(std::FILE* file);
OSS_RC hf_set_bn_root(std::FILE* file, hf_header* header, u16 bn);

// The file offset of a block. Any change of the file may move it.
u32 hf_index_ptr(const hf_entry* index, u16 bn);
u32 hf_index_ptr_q(std::FILE* file, u16 bn);

// These may replace *index by a larger copy. `content` may be null; hf_realloc then keeps the old
// content. It gives the block's number, which is a new one when the block had too little room.
u16 hf_alloc(std::FILE* file, hf_header* header, hf_entry** index, u32 len, const void* content);
OSS_RC hf_free(std::FILE* file, hf_header* header, hf_entry** index, u16 bn);
u16 hf_realloc(std::FILE* file, hf_header* header, hf_entry** index, u16 bn, u32 len,
               const void* content);

// Gathers `need` bytes of slack in one block near the start; FALSE when the file has less.
BOOL hf_bubble(std::FILE* file, hf_header* header, hf_entry* index, u32 need);
// Takes all slack out of the file.
BOOL hf_compact_all(std::FILE* file, hf_header* header, hf_entry* index);
// Takes slack out of the file's tail until it is at most 30% of the data area; FALSE when it
// already is. All three give TRUE for a file without blocks, and FALSE after a failure.
BOOL hf_compact_some(std::FILE* file, hf_header* header, hf_entry* index);

}  // extern "C"

/*
 * Hands out row nodes, cells and text blocks as 32-bit refs carved from large chunks, so that a
 * chunk index or slot sits in a ref's high bits and a position in its low ones. Each request tries
 * a free list first, then the unused end of the current chunk, then a new chunk. Freed pieces go
 * back to those lists; their chunks are kept until Reset, while a text too big for the size
 * classes has a malloc block of its own. Running out of memory or refs shows as kNone, which
 * callers must check.
 */
#include "model/rowstore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "model/chunk_pool.h"

namespace gm::model {

namespace {
constexpr std::uint32_t kExactClasses = 256;       // granule counts kept exactly
constexpr std::uint32_t kClassStep = 32;           // above that, rounded up to steps of 32 granules
constexpr std::uint32_t kMaxClassGranules = 16384; // 64 KiB; larger blocks get their own slot
// Classes run from 0 to 760: 16384 granules fall in 256 + 16128 / 32 = 760. Class 0 is never used,
// since a stored text takes at least one granule.
constexpr std::uint32_t kClassCount = kExactClasses + (kMaxClassGranules - kExactClasses) / kClassStep + 1;
constexpr std::size_t kNodeChunkBytes = sizeof(Node) * RowStore::kNodesPerChunk;
constexpr std::size_t kTextChunkBytes = std::size_t(RowStore::kGranulesPerChunk) * RowStore::kGranuleBytes;
// Cell chunks are text chunks' size, so the pool keeps both in one list.
constexpr std::size_t kCellChunkBytes = sizeof(Cell) * RowStore::kCellsPerChunk;
static_assert(kCellChunkBytes == kTextChunkBytes);

}  // namespace

// Slot 0 is taken up front with no chunk, so no block's ref can equal kNone and TakeTextSlot can
// return 0 for failure.
RowStore::RowStore() : text_chunks_(1, nullptr), slot_carved_(1, 0), text_free_(kClassCount, kNone) {}

RowStore::~RowStore() { Reset(); }

// Rounds up, so a block is never smaller than asked: 300 granules give 256 + (44 + 31) / 32 =
// class 258, which ClassGranules turns back into 320.
std::uint32_t RowStore::ClassOf(std::uint32_t granules) {
  if (granules <= kExactClasses) return granules;
  return kExactClasses + (granules - kExactClasses + kClassStep - 1) / kClassStep;
}

std::uint32_t RowStore::ClassGranules(std::uint32_t cls) {
  if (cls <= kExactClasses) return cls;
  return kExactClasses + (cls - kExactClasses) * kClassStep;
}

// Counts row and cell chunks but not text chunks, so it must run after the new chunk is in its
// vector. Once raised, last_lane_ stays up until Reset.
void RowStore::CountChunk() {
  if (row_chunks_.size() + cell_chunks_.size() >= kLanesFrom) last_lane_ = kLanes - 1;
}

NodeRef RowStore::AllocNodeSlow() {
  if (node_fail_.Fails()) return kNone;
  NodeRef ref;
  if (row_free_ != kNone) {
    ref = row_free_;
    // The link must be read before the node is cleared below, as a free node keeps the next free
    // one in its own Next.
    row_free_ = At(ref).Next;
  } else {
    if (row_bump_ == kNodesPerChunk) {
      if (row_chunks_.size() >= node_chunk_limit_) return kNone;
      auto* chunk = static_cast<Node*>(NewChunk(kNodeChunkBytes, row_chunks_.size() >= kChunksBeforeAhead));
      if (!chunk) return kNone;
      try {
        row_chunks_.push_back(chunk);
      } catch (const std::bad_alloc&) {
        // Nothing else has changed yet, so the chunk is given back and row_bump_ still says full;
        // a later call simply tries again.
        DropChunk(chunk, kNodeChunkBytes);
        return kNone;
      }
      reserved_bytes_ += kNodeChunkBytes;
      CountChunk();
      row_base_ = chunk;
      row_ref_ = static_cast<std::uint32_t>(row_chunks_.size() - 1) << kNodeShift;
      row_bump_ = row_chunks_.size() == 1 ? 1 : 0;  // index 0 is "none"
    }
    ref = row_ref_ | row_bump_++;
  }
  At(ref) = Node{};
  ++live_nodes_;
  return ref;
}

// Works as AllocNodeSlow does, except that each lane fills a chunk of its own. The free list is
// shared, so a reused cell may lie in another lane's chunk.
NodeRef RowStore::AllocCellSlow(Lane& lane) {
  if (node_fail_.Fails()) return kNone;
  NodeRef ref;
  if (cell_free_ != kNone) {
    ref = cell_free_;
    cell_free_ = CellAt(ref).NextCell;
  } else {
    if (lane.cell_bump == kCellsPerChunk) {
      if (cell_chunks_.size() >= node_chunk_limit_ || cell_chunks_.size() >= kMaxCellChunks) return kNone;
      auto* chunk = static_cast<Cell*>(NewChunk(kCellChunkBytes, MegaChunks() >= kChunksBeforeAhead));
      if (!chunk) return kNone;
      try {
        cell_chunks_.push_back(chunk);
      } catch (const std::bad_alloc&) {
        DropChunk(chunk, kCellChunkBytes);
        return kNone;
      }
      reserved_bytes_ += kCellChunkBytes;
      CountChunk();
      lane.cell_base = chunk;
      lane.cell_ref = static_cast<std::uint32_t>(cell_chunks_.size() - 1) << kCellShift;
      lane.cell_bump = cell_chunks_.size() == 1 ? 1 : 0;  // index 0 is "none"
    }
    ref = lane.cell_ref | lane.cell_bump++;
  }
  CellAt(ref) = Cell{};
  ++live_nodes_;
  return ref;
}

// Wipes the node, so any refs it holds must be read or freed first. Freeing a node twice would put
// it on the list twice and later hand it out to two owners.
void RowStore::FreeNode(NodeRef ref) {
  if (ref == kNone) return;
  Node& n = At(ref);
  n = Node{};
  n.Next = row_free_;
  row_free_ = ref;
  --live_nodes_;
}

void RowStore::FreeCell(NodeRef ref) {
  if (ref == kNone) return;
  Cell& c = CellAt(ref);
  c = Cell{};
  c.NextCell = cell_free_;
  cell_free_ = ref;
  --live_nodes_;
}

// The caller owns the slot returned and must push it back on free_slots_ if it gets no memory for
// it.
std::uint32_t RowStore::TakeTextSlot() {
  if (!free_slots_.empty()) {
    std::uint32_t slot = free_slots_.back();
    free_slots_.pop_back();
    return slot;
  }
  if (text_chunks_.size() >= text_slot_limit_ || text_chunks_.size() >= kMaxTextSlots) return 0;
  try {
    text_chunks_.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  try {
    slot_carved_.push_back(0);
  } catch (const std::bad_alloc&) {
    // text_chunks_ and slot_carved_ are indexed by the same slot, so they must stay the same
    // length.
    text_chunks_.pop_back();
    return 0;
  }
  return static_cast<std::uint32_t>(text_chunks_.size() - 1);
}

// The link overwrites the block's first four bytes, its text header included; the smallest block,
// one granule, just holds it.
void RowStore::PutFree(TextRef ref, std::uint32_t cls) {
  std::memcpy(BlockAt(ref), &text_free_[cls], 4);
  text_free_[cls] = ref;
}

TextRef RowStore::AllocSmall(std::uint32_t cls, Lane& lane) {
  if (TextRef ref = text_free_[cls]; ref != kNone) {
    std::memcpy(&text_free_[cls], BlockAt(ref), 4);
    return ref;
  }
  const std::uint32_t granules = ClassGranules(cls);
  if (lane.text_slot == 0 || kGranulesPerChunk - lane.text_bump < granules) {
    std::uint32_t slot = TakeTextSlot();
    if (slot == 0) return kNone;
    char* chunk = static_cast<char*>(NewChunk(kTextChunkBytes, MegaChunks() >= kChunksBeforeAhead));
    if (!chunk) {
      free_slots_.push_back(slot);
      return kNone;
    }
    text_chunks_[slot] = chunk;
    slot_carved_[slot] = 1;
    reserved_bytes_ += kTextChunkBytes;
    // The old chunk's tail goes to the free lists in the largest pieces that fit.
    if (lane.text_slot != 0) {
      std::uint32_t rest = kGranulesPerChunk - lane.text_bump;
      while (rest > 0) {
        std::uint32_t piece = rest < kMaxClassGranules ? rest : kMaxClassGranules;
        // Rounds down where ClassOf rounds up, so that no listed piece is shorter than its class
        // promises. A tail of 300 granules gives class 257 (288 granules), then class 12 for the
        // last 12.
        std::uint32_t piece_cls = piece <= kExactClasses ? piece : kExactClasses + (piece - kExactClasses) / kClassStep;
        piece = ClassGranules(piece_cls);
        PutFree((lane.text_slot << kTextShift) | lane.text_bump, piece_cls);
        lane.text_bump += piece;
        rest -= piece;
      }
    }
    lane.text_slot = slot;
    lane.text_bump = 0;
    lane.text_base = chunk;
  }
  TextRef ref = (lane.text_slot << kTextShift) | lane.text_bump;
  lane.text_bump += granules;
  return ref;
}

TextRef RowStore::AllocLarge(std::size_t bytes) {
  std::uint32_t slot = TakeTextSlot();
  if (slot == 0) return kNone;
  char* block = static_cast<char*>(std::malloc(bytes));
  if (!block) {
    free_slots_.push_back(slot);
    return kNone;
  }
  text_chunks_[slot] = block;
  // Tells Reset to release this slot with free instead of DropChunk.
  slot_carved_[slot] = 0;
  reserved_bytes_ += bytes;
  return slot << kTextShift;
}

// kNone comes back for an empty text as well as for a failure, so a caller has to look at the text
// to tell them apart.
TextRef RowStore::MakeTextSlow(std::u16string_view text, Lane& lane) {
  if (text.empty()) return kNone;
  if (text.size() > 0x7FFFFFFBu / 2) return kNone;  // the count is a 32-bit signed value
  if (text_fail_.Fails()) return kNone;
  // Decided before the size, because FreeBlock works the size out again from the stored length and
  // this flag. Neither may change while the block lives, or it would land in the wrong class.
  const bool narrow = FitsBytes(text.data(), text.size());
  const std::uint32_t granules = Granules(static_cast<std::int64_t>(text.size()), narrow);
  TextRef ref = granules <= kMaxClassGranules ? AllocSmall(ClassOf(granules), lane)
                                              : AllocLarge(std::size_t(granules) * kGranuleBytes);
  if (ref == kNone) return kNone;
  char* block = BlockAt(ref);
  const std::size_t header = HeaderBytes(static_cast<std::int64_t>(text.size()));
  const std::uint16_t flag = narrow ? kNarrowBit : 0;
  if (header == 2) {
    const auto count = static_cast<std::uint16_t>(text.size() | flag);
    std::memcpy(block, &count, 2);
  } else {
    const auto count = static_cast<std::uint16_t>(kLongCount | flag);
    const auto length = static_cast<std::uint32_t>(text.size());
    std::memcpy(block, &count, 2);
    // The length starts two bytes into the block, off its natural alignment, hence memcpy and not
    // a plain store.
    std::memcpy(block + 2, &length, 4);
  }
  if (narrow) {
    char* to = block + header;
    for (std::size_t i = 0; i < text.size(); ++i) to[i] = static_cast<char>(text[i]);
  } else {
    std::memcpy(block + header, text.data(), text.size() * 2);
  }
  ++live_texts_;
  return ref;
}

void RowStore::FreeBlock(TextRef ref) {
  // Read before PutFree, which overwrites the header.
  const TextSpan text = Text(ref);
  const std::uint32_t granules = Granules(static_cast<std::int64_t>(text.size()), text.narrow());
  if (granules <= kMaxClassGranules) {
    PutFree(ref, ClassOf(granules));
  } else {
    const std::uint32_t slot = ref >> kTextShift;
    std::free(text_chunks_[slot]);
    text_chunks_[slot] = nullptr;
    reserved_bytes_ -= std::size_t(granules) * kGranuleBytes;
    try {
      free_slots_.push_back(slot);
    } catch (const std::bad_alloc&) {
      // The slot stays unused; only its number is lost.
    }
  }
  --live_texts_;
}

// Makes every ref given out so far invalid. Scratch arrays are not touched; they belong to whoever
// asked for them.
void RowStore::Reset() {
  for (Node* chunk : row_chunks_) DropChunk(chunk, kNodeChunkBytes);
  row_chunks_.clear();
  row_base_ = nullptr;
  row_ref_ = 0;
  // A full count with no chunk makes the next node allocation fetch one.
  row_bump_ = kNodesPerChunk;
  row_free_ = kNone;
  for (Cell* chunk : cell_chunks_) DropChunk(chunk, kCellChunkBytes);
  cell_chunks_.clear();
  cell_free_ = kNone;
  for (Lane& lane : lanes_) lane = Lane{};
  last_lane_ = 0;
  for (std::size_t slot = 0; slot < text_chunks_.size(); ++slot) {
    if (slot_carved_[slot]) {
      DropChunk(text_chunks_[slot], kTextChunkBytes);
    } else {
      std::free(text_chunks_[slot]);
    }
  }
  // Slot 0 is put back as the constructor made it. The vectors already have the room, so these
  // assigns allocate nothing, which matters because the destructor runs this too.
  text_chunks_.assign(1, nullptr);
  slot_carved_.assign(1, 0);
  free_slots_.clear();
  text_free_.assign(kClassCount, kNone);
  live_nodes_ = 0;
  live_texts_ = 0;
  reserved_bytes_ = 0;
}

std::uint64_t* RowStore::AllocScratch(std::size_t count) {
  // Counts down forced failures: at 2, the next two calls give nullptr and the third goes on to
  // malloc.
  if (scratch_fail_ > 0) {
    --scratch_fail_;
    return nullptr;
  }
  // Asking for none still gets one element, so that nullptr can only mean failure. The contents
  // are not initialised.
  if (count == 0) count = 1;
  if (count > SIZE_MAX / sizeof(std::uint64_t)) return nullptr;
  return static_cast<std::uint64_t*>(std::malloc(count * sizeof(std::uint64_t)));
}

void RowStore::FreeScratch(std::uint64_t* p) { std::free(p); }

}  // namespace gm::model

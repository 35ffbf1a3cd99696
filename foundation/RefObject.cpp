#include "foundation/RefObject.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <algorithm>
#include <cstdint>
#include <new>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/BlockPool.h"
#include "foundation/ClassName.h"
#include "foundation/TextConv.h"

std::atomic<bool> DisableLeakReport{false};

namespace {

// Blocks the class allocator handed out on this thread whose constructor has not run yet,
// so that the constructor learns the most-derived class's instance size, that the object
// lives on the heap, and where it is recorded. A stack, because constructor arguments may
// allocate objects themselves.
struct TPendingAllocs {
  struct TBlock {
    char* Start;
    std::size_t Size;
    uint8_t Home;
  };
  static constexpr int Capacity = 32;
  TBlock Blocks[Capacity];
  int Count = 0;

  void Push(void* P, std::size_t Size, uint8_t Home) {
    if (Count == Capacity) {
      for (int I = 1; I < Capacity; ++I) Blocks[I - 1] = Blocks[I];
      --Count;
    }
    Blocks[Count++] = {static_cast<char*>(P), Size, Home};
  }
  // Removes and returns the block holding P, or one with a nil Start when there is none.
  TBlock Take(const void* P) {
    const char* C = static_cast<const char*>(P);
    for (int I = Count - 1; I >= 0; --I) {
      if (C >= Blocks[I].Start && C < Blocks[I].Start + Blocks[I].Size) {
        const TBlock Found = Blocks[I];
        for (int K = I + 1; K < Count; ++K) Blocks[K - 1] = Blocks[K];
        --Count;
        return Found;
      }
    }
    return {nullptr, 0, 0};
  }
};
thread_local TPendingAllocs PendingAllocs;

// The creation counter behind the objects' numbers.
std::atomic<uint64_t> NextObjectSeq{0};

// The two links kept in front of each object made by TRefObject's operator new.
struct TLiveLinks {
  TRefObject* Prev;
  TRefObject* Next;
};
static_assert(sizeof(TLiveLinks) % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0);

inline TLiveLinks& LinksOf(TRefObject* Obj) {
  return *reinterpret_cast<TLiveLinks*>(reinterpret_cast<char*>(Obj) - sizeof(TLiveLinks));
}

}  // namespace

// The record of live objects outside the pool: heap objects linked in creation order, the
// others in a set, guarded by one process-wide lock. Objects in the pool are found by
// walking its pages (PoolForEachListed).
struct TLiveList {
  static std::mutex& Lock() {
    // Never destroyed: objects may still be released while the process exits.
    static std::mutex* M = new std::mutex;
    return *M;
  }
  static std::unordered_set<TRefObject*>& Others() {
    static auto* S = new std::unordered_set<TRefObject*>;
    return *S;
  }
  static inline TRefObject* Head = nullptr;
  static inline TRefObject* Tail = nullptr;
  static inline int Count = 0;

  static void Link(TRefObject* Obj) {
    std::lock_guard<std::mutex> G(Lock());
    TLiveLinks& L = LinksOf(Obj);
    if (Tail) {
      L.Prev = Tail;
      LinksOf(Tail).Next = Obj;
    } else {
      VYK_ASSERT(Head == nullptr, "Unknown ClassLeaks Engine Error");
      Head = Obj;
      L.Prev = nullptr;
    }
    Tail = Obj;
    L.Next = nullptr;
    ++Count;
  }

  static void AddOther(TRefObject* Obj) {
    std::lock_guard<std::mutex> G(Lock());
    if (Others().insert(Obj).second) ++Count;
  }

  // Takes a heap or other object off the record; nothing when it is not on it.
  static void Unlink(TRefObject* Obj) noexcept {
    std::lock_guard<std::mutex> G(Lock());
    if (Obj->FHome == TRefObject::hmSet) {
      if (Others().erase(Obj)) --Count;
      return;
    }
    TLiveLinks& L = LinksOf(Obj);
    if (Head == Obj) Head = L.Next;
    else if (L.Prev) LinksOf(L.Prev).Next = L.Next;
    if (Tail == Obj) Tail = L.Prev;
    else if (L.Next) LinksOf(L.Next).Prev = L.Prev;
    L.Prev = L.Next = nullptr;
    --Count;
  }

  static uint64_t SeqOf(const TRefObject* Obj) {
    return Obj->FSeqLow | static_cast<uint64_t>(Obj->FSeqHigh) << 32;
  }

  // A live object: its number, class and instance size.
  struct TFound {
    uint64_t Seq;
    const std::type_info* Type;
    uint32_t InstanceSize;
  };
  // An object that another thread builds or tears down while the record is read counts under
  // the class its constructor or destructor has reached: the class is read from the object's
  // vtable pointer, which each constructor and destructor on the way sets (always to a whole
  // vtable) after the object joined the record or before it leaves it. The thread sanitizer
  // is not shown that read, since nothing orders it after those stores.
  __attribute__((no_sanitize("thread"))) static TFound FoundOf(const TRefObject* Obj) {
    return {SeqOf(Obj), &typeid(*Obj), Obj->FInstanceSize};
  }
  struct TPoolWalk {
    std::vector<TFound>* Found;  // nil: count only
    int Count;
  };
  // Reads a pool block that may have been freed (and so be poisoned for the address
  // sanitizer) or never used (all zero, without a class to check): a block whose flags are
  // set holds a live object.
  __attribute__((no_sanitize("address", "undefined"))) static void VisitPoolBlock(const void* Block, void* Context) {
    const auto* Obj = static_cast<const TRefObject*>(Block);
    if (__atomic_load_n(&Obj->FFlags, __ATOMIC_RELAXED) == 0) return;
    auto* Walk = static_cast<TPoolWalk*>(Context);
    ++Walk->Count;
    if (Walk->Found) Walk->Found->push_back(FoundOf(Obj));
  }
};

void* TRefObject::operator new(std::size_t Size) {
  // The links go in front of the object, keeping it aligned as operator new aligns.
  char* P = static_cast<char*>(::operator new(Size + sizeof(TLiveLinks))) + sizeof(TLiveLinks);
  PendingAllocs.Push(P, Size, hmLinked);
  return P;
}

void TRefObject::operator delete(void* P) noexcept {
  PendingAllocs.Take(P);  // a constructor that never ran leaves its block pending
  ::operator delete(static_cast<char*>(P) - sizeof(TLiveLinks));
}

void* TRefObject::NewPooled(std::size_t Size, std::size_t Align) {
  if (Size > MaxPooledBlock) return operator new(Size);
  void* P = PoolAllocateListed(Size, Align);
  PendingAllocs.Push(P, Size, hmPool);
  return P;
}

void TRefObject::DeletePooled(void* P, std::size_t Size) noexcept {
  if (Size > MaxPooledBlock) return operator delete(P);
  PendingAllocs.Take(P);
  PoolFree(P, Size);
}

TRefObject::TRefObject() {
  const TPendingAllocs::TBlock Block = PendingAllocs.Take(this);
  uint8_t Flags = rfCreated | rfConstructed;
  if (Block.Start) {
    Flags |= rfHeap;
    FInstanceSize = static_cast<uint32_t>(Block.Size);
  } else {
    FInstanceSize = sizeof(TRefObject);
  }
  const uint64_t Seq = NextObjectSeq.fetch_add(1, std::memory_order_relaxed);
  FSeqLow = static_cast<uint32_t>(Seq);
  FSeqHigh = static_cast<uint16_t>(Seq >> 32);
  // The links in front of a heap block belong to the object that starts there; an object
  // that is a later base of its class's object goes into the set.
  const bool AtStart = Block.Start == reinterpret_cast<char*>(this);
  VYK_ASSERT(AtStart || Block.Home != hmPool, "A pooled class must start with its TRefObject");
  if (AtStart && Block.Home == hmPool) {
    FHome = hmPool;
  } else if (AtStart && Block.Home == hmLinked) {
    FHome = hmLinked;
    TLiveList::Link(this);
  } else {
    FHome = hmSet;
    TLiveList::AddOther(this);
  }
  FRefCount.store(1, std::memory_order_release);
  // In C++ the base constructor always runs and construction completes with count 1.
  __atomic_store_n(&FFlags, Flags, __ATOMIC_RELEASE);
}

TRefObject::~TRefObject() {
  // An atomic store: the compiler keeps it although the object's lifetime ends here.
  if (FHome == hmPool) __atomic_store_n(&FFlags, uint8_t{0}, __ATOMIC_RELEASE);
  else TLiveList::Unlink(this);
}

void TRefObject::Dispose() { FFlags |= rfDisposed; }

void TRefObject::DeferTeardown() {
  // One reference for the user of the object, one that Free holds until it is done.
  FRefCount.fetch_add(2, std::memory_order_acq_rel);
  FFlags |= rfDeferred;
}

std::u16string TRefObject::ClassName() const { return DemangledClassName(typeid(*this)); }

void TRefObject::Free() {
  const int32_t N = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (N > 0) return;
  if (N < 0) {
    if (FFlags & rfConstructed) AssertFail(u"Dupliacte free or _release at " + ClassName(), __FILE__, __LINE__);
    return;
  }
  if (!(FFlags & rfDeferred)) {
    std::u16string Failure;
    try {
      Dispose();
    } catch (...) {
      Failure = u"Unhandled Exception at \"" + ClassName() + u"\" Disposing";
    }
    if (Failure.empty() && !(FFlags & rfCreated))
      Failure = u"Error: inherited " + ClassName() + u".Create not called!";
    if (Failure.empty() && !(FFlags & rfDisposed))
      Failure = u"Error: inherited " + ClassName() + u".Dispose not called!";
    // Dispose kept the object for someone still using it: the last of the two references it
    // took deletes it, here when that user already let go.
    const bool Kept =
        (FFlags & rfDeferred) && FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0;
    if (!Kept) {
      // The memory goes back in every case, so a failed teardown is reported, not leaked.
      if (FFlags & rfHeap) delete this;
      else TLiveList::Unlink(this);
    }
    if (!Failure.empty()) AssertFail(Failure, __FILE__, __LINE__);
    return;
  }
  // The last reference of an object whose teardown was deferred: Dispose has run.
  if (FFlags & rfHeap) delete this;
  else TLiveList::Unlink(this);
}

int32_t RefAddRef(TRefObject* Obj) {
  if (!Obj) return 0;
  return Obj->FRefCount.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int32_t RefAddRefIfAlive(TRefObject* Obj) {
  if (!Obj) return 0;
  int32_t N = Obj->FRefCount.load(std::memory_order_acquire);
  while (N > 0)
    if (Obj->FRefCount.compare_exchange_weak(N, N + 1, std::memory_order_acq_rel)) return N + 1;
  return 0;
}

int32_t RefRelease(TRefObject* Obj) {
  VYK_ASSERT(Obj != nullptr, "RefRelease of nil");
  const int32_t N = Obj->FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (N == 0) {
    Obj->FRefCount.fetch_add(1, std::memory_order_acq_rel);
    Obj->Free();
  }
  return N;
}

int LiveObjectCount() {
  std::lock_guard<std::mutex> G(TLiveList::Lock());
  TLiveList::TPoolWalk Walk{nullptr, 0};
  PoolForEachListed(&TLiveList::VisitPoolBlock, &Walk);
  return TLiveList::Count + Walk.Count;
}

namespace {

// One class of live objects: its name, how many are alive and an instance's size.
struct TClassInfo {
  std::string Name;
  int32_t Count;
  int32_t InstanceSize;
};

// Every class with live objects, in the order their oldest live object was made; at most
// MaxRows rows (Overflow set when more classes are alive).
std::vector<TClassInfo> LiveClasses(size_t MaxRows, bool& Overflow) {
  std::vector<TClassInfo> Rows;
  Overflow = false;
  // Every live object with its number; in creation order once sorted. The lock keeps the heap
  // objects alive, the walk the pool's pages.
  std::lock_guard<std::mutex> G(TLiveList::Lock());
  std::vector<TLiveList::TFound> Live;
  Live.reserve(static_cast<size_t>(TLiveList::Count));
  for (TRefObject* Obj = TLiveList::Head; Obj; Obj = LinksOf(Obj).Next) Live.push_back(TLiveList::FoundOf(Obj));
  for (TRefObject* Obj : TLiveList::Others()) Live.push_back(TLiveList::FoundOf(Obj));
  TLiveList::TPoolWalk Walk{&Live, 0};
  PoolForEachListed(&TLiveList::VisitPoolBlock, &Walk);
  std::sort(Live.begin(), Live.end(),
            [](const TLiveList::TFound& A, const TLiveList::TFound& B) { return A.Seq < B.Seq; });
  // One name per class seen (objects of one class share a type).
  std::vector<std::pair<const std::type_info*, std::string>> Names;
  for (const TLiveList::TFound& F : Live) {
    const std::string* Name = nullptr;
    for (const auto& N : Names)
      if (*N.first == *F.Type) {
        Name = &N.second;
        break;
      }
    if (!Name) Name = &Names.emplace_back(F.Type, ToUtf8(DemangledClassName(*F.Type))).second;
    bool Found = false;
    for (auto& R : Rows) {
      if (R.Name == *Name) {
        ++R.Count;
        Found = true;
        break;
      }
    }
    if (Found) continue;
    if (Rows.size() < MaxRows) Rows.push_back({*Name, 1, static_cast<int32_t>(F.InstanceSize)});
    else Overflow = true;
  }
  return Rows;
}

}  // namespace

std::string BuildLeakReport() {
  bool Overflow = false;
  const std::vector<TClassInfo> Rows = LiveClasses(128, Overflow);
  std::string Report;
  for (auto R = Rows.rbegin(); R != Rows.rend(); ++R)
    Report += R->Name + ": " + std::to_string(R->Count) + " (" +
              std::to_string(static_cast<int64_t>(R->Count) * R->InstanceSize) + " bytes)\r\n";
  if (Overflow) Report += "...";
  return Report;
}

std::map<std::string, int> LiveObjectsByClass() {
  bool Overflow = false;
  std::map<std::string, int> Counts;
  for (const TClassInfo& R : LiveClasses(SIZE_MAX, Overflow)) Counts[R.Name] = R.Count;
  return Counts;
}

void WriteLeakReport(const std::string& Folder) {
  if (DisableLeakReport) return;
  const std::string Report = BuildLeakReport();
  if (Report.empty()) return;
  FILE* F = std::fopen((Folder + "/memleaks.txt").c_str(), "wb");
  if (!F) return;
  const std::string Text = "Memory Leaks\r\n\r\n" + Report;
  std::fwrite(Text.data(), 1, Text.size(), F);
  std::fclose(F);
}

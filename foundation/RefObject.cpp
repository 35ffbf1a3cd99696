#include "foundation/RefObject.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/BlockPool.h"
#include "foundation/ClassName.h"
#include "foundation/TextConv.h"

std::atomic<bool> DisableLeakReport{false};

namespace {

// Blocks the class allocator handed out on this thread whose constructor has not run yet,
// so that the constructor learns the most-derived class's instance size and that the object
// lives on the heap. A stack, because constructor arguments may allocate objects themselves.
struct TPendingAllocs {
  struct TBlock {
    char* Start;
    std::size_t Size;
  };
  static constexpr int Capacity = 32;
  TBlock Blocks[Capacity];
  int Count = 0;

  void Push(void* P, std::size_t Size) {
    if (Count == Capacity) {
      for (int I = 1; I < Capacity; ++I) Blocks[I - 1] = Blocks[I];
      --Count;
    }
    Blocks[Count++] = {static_cast<char*>(P), Size};
  }
  // Removes and returns the size of the block holding P, or 0 when there is none.
  std::size_t Take(const void* P) {
    const char* C = static_cast<const char*>(P);
    for (int I = Count - 1; I >= 0; --I) {
      if (C >= Blocks[I].Start && C < Blocks[I].Start + Blocks[I].Size) {
        const std::size_t Size = Blocks[I].Size;
        for (int K = I + 1; K < Count; ++K) Blocks[K - 1] = Blocks[K];
        --Count;
        return Size;
      }
    }
    return 0;
  }
};
thread_local TPendingAllocs PendingAllocs;

}  // namespace

// The live-object list: creation order, guarded by one process-wide lock.
struct TLiveList {
  static std::mutex& Lock() {
    // Never destroyed: objects may still be released while the process exits.
    static std::mutex* M = new std::mutex;
    return *M;
  }
  static inline TRefObject* Head = nullptr;
  static inline TRefObject* Tail = nullptr;
  static inline int Count = 0;

  static void Link(TRefObject* Obj) {
    std::lock_guard<std::mutex> G(Lock());
    if (Tail) {
      Obj->FPrevLive = Tail;
      Tail->FNextLive = Obj;
    } else {
      VYK_ASSERT(Head == nullptr, "Unknown ClassLeaks Engine Error");
      Head = Obj;
      Obj->FPrevLive = nullptr;
    }
    Tail = Obj;
    Obj->FNextLive = nullptr;
    Obj->FLinked = true;
    ++Count;
  }

  static void Unlink(TRefObject* Obj) noexcept {
    std::lock_guard<std::mutex> G(Lock());
    if (!Obj->FLinked) return;
    if (Head == Obj) Head = Obj->FNextLive;
    else if (Obj->FPrevLive) Obj->FPrevLive->FNextLive = Obj->FNextLive;
    if (Tail == Obj) Tail = Obj->FPrevLive;
    else if (Obj->FNextLive) Obj->FNextLive->FPrevLive = Obj->FPrevLive;
    Obj->FPrevLive = Obj->FNextLive = nullptr;
    Obj->FLinked = false;
    --Count;
  }
};

void* TRefObject::operator new(std::size_t Size) {
  void* P = ::operator new(Size);
  PendingAllocs.Push(P, Size);
  return P;
}

void TRefObject::operator delete(void* P) noexcept {
  PendingAllocs.Take(P);  // a constructor that never ran leaves its block pending
  ::operator delete(P);
}

void* TRefObject::NewPooled(std::size_t Size, std::size_t Align) {
  // The heap aligns as operator new aligns, at least as much as the pool.
  void* P = Size <= MaxPooledBlock ? PoolAllocate(Size, Align) : ::operator new(Size);
  PendingAllocs.Push(P, Size);
  return P;
}

void TRefObject::DeletePooled(void* P, std::size_t Size) noexcept {
  PendingAllocs.Take(P);
  if (Size <= MaxPooledBlock) PoolFree(P, Size);
  else ::operator delete(P);
}

TRefObject::TRefObject() {
  if (const std::size_t Size = PendingAllocs.Take(this)) {
    FHeap = true;
    FInstanceSize = static_cast<uint32_t>(Size);
  } else {
    FInstanceSize = sizeof(TRefObject);
  }
  TLiveList::Link(this);
  FRefCount.store(1, std::memory_order_release);
  // In C++ the base constructor always runs and construction completes with count 1.
  FFlags = rfCreated | rfConstructed;
}

TRefObject::~TRefObject() { TLiveList::Unlink(this); }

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
      if (FHeap) delete this;
      else TLiveList::Unlink(this);
    }
    if (!Failure.empty()) AssertFail(Failure, __FILE__, __LINE__);
    return;
  }
  // The last reference of an object whose teardown was deferred: Dispose has run.
  if (FHeap) delete this;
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
  return TLiveList::Count;
}

std::string BuildLeakReport() {
  struct TClassInfo {
    std::string Name;
    int32_t Count;
    int32_t InstanceSize;
  };
  std::vector<TClassInfo> Rows;
  bool Overflow = false;
  {
    std::lock_guard<std::mutex> G(TLiveList::Lock());
    for (TRefObject* Obj = TLiveList::Head; Obj; Obj = Obj->FNextLive) {
      std::string Name = ToUtf8(Obj->ClassName());
      bool Found = false;
      for (auto& R : Rows) {
        if (R.Name == Name) {
          ++R.Count;
          Found = true;
          break;
        }
      }
      if (Found) continue;
      if (Rows.size() < 128) Rows.push_back({Name, 1, static_cast<int32_t>(Obj->FInstanceSize)});
      else Overflow = true;
    }
  }
  std::string Report;
  for (auto R = Rows.rbegin(); R != Rows.rend(); ++R)
    Report += R->Name + ": " + std::to_string(R->Count) + " (" +
              std::to_string(static_cast<int64_t>(R->Count) * R->InstanceSize) + " bytes)\r\n";
  if (Overflow) Report += "...";
  return Report;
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

#pragma once
// TRefObject: root of the program's own classes. An atomic reference count that starts at 1,
// the virtual Dispose where a class releases what it owns (run exactly once, when the last
// reference goes), teardown checks, and the record of live objects behind the leak report:
// objects from the block pool are found by walking the pool's pages, objects on the heap are
// linked through two pointers kept in front of them, and others (on the stack, inside other
// objects) sit in a set. Objects live on the heap; hold them through TRef<T> (foundation/Ref.h).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

std::string BuildLeakReport();

class TRefObject {
 public:
  TRefObject();
  TRefObject(const TRefObject&) = delete;
  TRefObject& operator=(const TRefObject&) = delete;

  // Drops one reference; the last one tears the object down (Dispose, checks, memory).
  void Free();
  // Releases what the object owns. Every override ends by calling the inherited Dispose.
  virtual void Dispose();

  int32_t RefCount() const { return FRefCount.load(std::memory_order_acquire); }
  std::u16string ClassName() const;

  static void* operator new(std::size_t Size);
  static void operator delete(void* P) noexcept;

 protected:
  // For the operator new and delete of classes made by the thousand together: objects up to
  // MaxPooledBlock bytes (BlockPool.h) go into the block pool, larger ones on the heap. Such
  // a class derives from TRefObject alone (or through classes that do), so that the object
  // starts where its block does.
  // Pooled blocks are aligned to Align (8 or 16) bytes; a class that holds nothing aligned
  // beyond 8 bytes passes 8 and packs tighter.
  static void* NewPooled(std::size_t Size, std::size_t Align = __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static void DeletePooled(void* P, std::size_t Size) noexcept;
  virtual ~TRefObject();
  // Called from Dispose: takes one reference that keeps the object's memory after Dispose
  // returns (Dispose still runs only once); releasing that reference deletes the object.
  // For objects that something still running uses after their owners let go of them.
  void DeferTeardown();

 private:
  friend int32_t RefAddRef(TRefObject* Obj);
  friend int32_t RefRelease(TRefObject* Obj);
  friend int32_t RefAddRefIfAlive(TRefObject* Obj);
  friend struct TLiveList;
  friend int LiveObjectCount();

  enum : uint8_t { rfCreated = 1, rfConstructed = 2, rfDisposed = 4, rfDeferred = 8, rfHeap = 16 };
  // Where the object is recorded as alive.
  enum : uint8_t { hmSet = 0, hmLinked = 1, hmPool = 2 };

  std::atomic<int32_t> FRefCount{0};
  uint32_t FInstanceSize = 0;
  // The object's number in creation order (48 bits): the order of the leak report.
  uint32_t FSeqLow = 0;
  uint16_t FSeqHigh = 0;
  // Zero until the constructor is done and again once the destructor ran: a walk of the
  // pool's pages counts the objects whose flags are set.
  uint8_t FFlags = 0;
  uint8_t FHome = hmSet;
};

// Takes one more reference; nil gives 0. Returns the new count.
int32_t RefAddRef(TRefObject* Obj);
// Takes one more reference only while Obj still has one (nil and an object whose last
// reference is gone give 0): for caches that hold no reference of their own and find an
// object while another thread tears it down. Returns the new count.
int32_t RefAddRefIfAlive(TRefObject* Obj);
// Drops one reference (Obj must not be nil); returns the new count, 0 when torn down.
int32_t RefRelease(TRefObject* Obj);

// Releases the reference held in P, if any, and clears P.
template <class T>
void FreeAndNil(T*& P) {
  T* Old = P;
  P = nullptr;
  if (Old) Old->Free();
}

// Leak report over the live objects: a line "<Class>: <count> (<bytes> bytes)" CR LF per
// class, the most recently seen class first, "..." when more than 128 classes are alive.
std::string BuildLeakReport();
// Writes "memleaks.txt" ("Memory Leaks", an empty line, the report) in Folder when the
// report is not empty and DisableLeakReport is false. Input/output errors are ignored.
void WriteLeakReport(const std::string& Folder = ".");
// The player switches the report off at start-up.
extern std::atomic<bool> DisableLeakReport;
// Number of objects alive now.
int LiveObjectCount();
// The objects alive now by class name (every class, however many).
std::map<std::string, int> LiveObjectsByClass();

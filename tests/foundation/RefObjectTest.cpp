/*
 * Exercises reference-counted objects: how a count reaches zero, what teardown does then, and how
 * live objects are counted and reported. A new object starts with one reference; Free and
 * RefRelease each drop one, and dropping the last runs Dispose and then gives the memory back,
 * unless Dispose defers that. The helper classes pass what they saw in Dispose out through a
 * pointer or a global, because the object itself is gone when the test checks. Live counts and
 * reports cover the whole process, so the tests compare with a count taken beforehand or pick out
 * the lines of their own classes.
 */
#include "foundation/RefObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Ref.h"
#include "support/AssertText.h"
#include "support/TempDir.h"

namespace {

// Counts its Dispose calls in a counter owned by the test.
class TCounted : public TRefObject {
 public:
  explicit TCounted(int* Disposed) : FDisposed(Disposed) {}
  void Dispose() override {
    ++*FDisposed;
    TRefObject::Dispose();
  }

 private:
  // Dispose writes through this pointer, so the counter has to outlive the object.
  int* FDisposed;
};

// The inherited Dispose runs before the throw, so the exception is the one breach there is to
// report.
class TThrowingDispose : public TRefObject {
 public:
  void Dispose() override {
    TRefObject::Dispose();
    throw std::runtime_error("boom");
  }
};

class TForgetfulDispose : public TRefObject {
 public:
  void Dispose() override {}  // never calls the inherited Dispose
};

class TFreesItselfTwice : public TRefObject {
 public:
  void Dispose() override {
    TRefObject::Dispose();
    Free();  // count is already 0
  }
};

class TLeak48 : public TRefObject {
 public:
  // Fills the object up to exactly 48 bytes, which the byte totals in the leak report depend on:
  // three of them make 144.
  char Pad[48 - sizeof(TRefObject)];
};
static_assert(sizeof(TLeak48) == 48);

class TThrowsInConstructor : public TRefObject {
 public:
  // The base part is already built when this throws, so unwinding has to take the object out of
  // the live count again.
  TThrowsInConstructor() { throw std::runtime_error("no"); }
};

class THolder : public TRefObject {
 public:
  explicit THolder(TRefObject* Child) : FChild(Child) {}
  void Dispose() override {
    // Lets the child go during teardown; if this was its last reference, the child is disposed
    // before the holder's own teardown goes on.
    FChild = nullptr;
    TRefObject::Dispose();
  }

 private:
  TRef<TRefObject> FChild;
};

}  // namespace

TEST(RefObject, FreeOfSharedObjectOnlyDropsAReference) {
  int Disposed = 0;
  auto* Obj = new TCounted(&Disposed);
  EXPECT_EQ(Obj->RefCount(), 1);
  EXPECT_EQ(RefAddRef(Obj), 2);
  Obj->Free();
  EXPECT_EQ(Disposed, 0);
  EXPECT_EQ(Obj->RefCount(), 1);
  Obj->Free();
  EXPECT_EQ(Disposed, 1);
}

TEST(RefObject, RefReleaseReturnsTheNewCount) {
  int Disposed = 0;
  auto* Obj = new TCounted(&Disposed);
  RefAddRef(Obj);
  RefAddRef(Obj);
  EXPECT_EQ(RefRelease(Obj), 2);
  EXPECT_EQ(RefRelease(Obj), 1);
  EXPECT_EQ(Disposed, 0);
  // Reaching 0 has already disposed the object, so Obj must not be used after this call.
  EXPECT_EQ(RefRelease(Obj), 0);
  EXPECT_EQ(Disposed, 1);
}

TEST(RefObject, RefAddRefOfNilIsZero) { EXPECT_EQ(RefAddRef(nullptr), 0); }

namespace {
// Tries to take a reference to itself while it is torn down.
class TLateAddRef : public TRefObject {
 public:
  explicit TLateAddRef(int32_t* Seen) : FSeen(Seen) {}
  void Dispose() override {
    *FSeen = RefAddRefIfAlive(this);
    TRefObject::Dispose();
  }

 private:
  int32_t* FSeen;
};
}  // namespace

TEST(RefObject, AddRefIfAliveRefusesAnObjectBeingTornDown) {
  EXPECT_EQ(RefAddRefIfAlive(nullptr), 0);
  // Starts at -1 so that the 0 expected later can only come from the refused call inside Dispose.
  int32_t Seen = -1;
  auto* Obj = new TLateAddRef(&Seen);
  // On a living object the call returns the new count, 1 + 1 = 2. The release after it leaves one
  // reference again, so that FreeAndNil drops the last one.
  EXPECT_EQ(RefAddRefIfAlive(Obj), 2);
  RefRelease(Obj);
  EXPECT_EQ(Seen, -1);
  // Taken while Obj is alive, which is why the count expected after the teardown is one lower.
  const int Before = LiveObjectCount();
  TLateAddRef* Var = Obj;
  FreeAndNil(Var);
  EXPECT_EQ(Var, nullptr);
  EXPECT_EQ(Seen, 0);  // the last reference was gone: no new one
  EXPECT_EQ(LiveObjectCount(), Before - 1);
  FreeAndNil(Var);  // nil stays nil
  EXPECT_EQ(Var, nullptr);
}

TEST(RefObject, ContractBreachesAreReportedAsAssertions) {
  const int Before = LiveObjectCount();
  EXPECT_EQ(AssertTextOf([] { (new TThrowingDispose)->Free(); }),
            u"Unhandled Exception at \"TThrowingDispose\" Disposing");
  EXPECT_EQ(AssertTextOf([] { (new TForgetfulDispose)->Free(); }),
            u"Error: inherited TForgetfulDispose.Dispose not called!");
  // The inner Free raises inside Dispose, which teardown then reports as unhandled.
  EXPECT_EQ(AssertTextOf([] { (new TFreesItselfTwice)->Free(); }),
            u"Unhandled Exception at \"TFreesItselfTwice\" Disposing");
  // A failed teardown still gives the memory back.
  EXPECT_EQ(LiveObjectCount(), Before);
}

namespace {
// A global, because the probe no longer exists when the test reads the text.
std::u16string ProbeSeen;
class TProbe : public TRefObject {
 public:
  void Dispose() override {
    // The count is already 0 here, so this Free raises the assertion. It is caught inside Dispose;
    // if it escaped, teardown would report an unhandled exception and the text under test would be
    // lost.
    ProbeSeen = AssertTextOf([this] { Free(); });
    TRefObject::Dispose();
  }
};
}  // namespace

TEST(RefObject, DuplicateFreeDuringTeardownNamesTheClass) {
  (new TProbe)->Free();
  EXPECT_EQ(ProbeSeen, u"Dupliacte free or _release at TProbe");
}

TEST(RefObject, ReleaseThroughTRefOnEveryPath) {
  int Disposed = 0;
  {
    TRef<TCounted> A(new TCounted(&Disposed));
    // A took over the reference the object was created with, so this copy makes the count 2 and
    // not 3.
    TRef<TCounted> B = A;
    EXPECT_EQ(A->RefCount(), 2);
    // The move hands B's reference on to a pointer of the base type: the count stays at 2 and B is
    // left empty.
    TRef<TRefObject> C = std::move(B);
    EXPECT_EQ(A->RefCount(), 2);
    EXPECT_FALSE(B);
  }
  // A and C both let go at the closing brace, and only the second release disposes the object.
  EXPECT_EQ(Disposed, 1);
  try {
    TRef<TCounted> D = MakeRef<TCounted>(&Disposed);
    // Leaving by an exception destroys D, which holds the only reference, so the counter goes from
    // 1 to 2.
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Disposed, 2);
}

// Each holder lets its child go in Dispose, so a single Free of the outer one ends all three
// objects.
TEST(RefObject, ObjectsAllocatedWhileBuildingAnotherAreAllOwned) {
  const int Before = LiveObjectCount();
  (new THolder(new THolder(new TLeak48)))->Free();
  EXPECT_EQ(LiveObjectCount(), Before);
  EXPECT_THROW(new TThrowsInConstructor, std::runtime_error);
  EXPECT_EQ(LiveObjectCount(), Before);
}

TEST(RefObject, SharedAcrossThreadsDisposesOnce) {
  int Disposed = 0;
  auto* Obj = new TCounted(&Disposed);
  std::vector<std::thread> Threads;
  for (int T = 0; T < 8; ++T) {
    // Taken here and not inside the thread, so the object is sure to be alive when the thread
    // starts. The thread gives this reference back as its last step.
    RefAddRef(Obj);
    Threads.emplace_back([Obj] {
      for (int I = 0; I < 10000; ++I) {
        RefAddRef(Obj);
        RefRelease(Obj);
      }
      RefRelease(Obj);
    });
  }
  for (auto& T : Threads) T.join();
  // The threads have returned all they took, so the reference from creation is the one left.
  EXPECT_EQ(Disposed, 0);
  RefRelease(Obj);
  EXPECT_EQ(Disposed, 1);
}

// The report lines of one class (other tests in the same process may keep services alive).
std::string LinesOf(const std::string& Report, const std::string& Class) {
  std::string Out;
  for (size_t P = 0; (P = Report.find(Class + ": ", P)) != std::string::npos; P += Class.size()) {
    // A match counts only at the start of a line, which leaves out classes whose longer name
    // merely ends in the one asked for. The + 1 keeps the line's own '\n' in the result.
    if (P == 0 || Report[P - 1] == '\n') Out += Report.substr(P, Report.find('\n', P) + 1 - P);
  }
  return Out;
}

TEST(RefObject, LeakReportCountsInstancesPerClass) {
  TTempDir Dir;
  std::vector<TLeak48*> Leaks{new TLeak48, new TLeak48, new TLeak48};
  EXPECT_EQ(LinesOf(BuildLeakReport(), "TLeak48"), "TLeak48: 3 (144 bytes)\r\n");
  WriteLeakReport(Dir.Path());
  const std::string File = TTempDir::Read(Dir.File("memleaks.txt"));
  // With a start position of 0, rfind can match only at the very beginning, so this checks that
  // the heading opens the file.
  EXPECT_EQ(File.rfind("Memory Leaks\r\n\r\n", 0), 0u);
  EXPECT_EQ(LinesOf(File, "TLeak48"), "TLeak48: 3 (144 bytes)\r\n");

  // Switched off, the report writes nothing; a folder that cannot take it fails nothing.
  std::filesystem::remove(Dir.File("memleaks.txt"));
  DisableLeakReport = true;
  WriteLeakReport(Dir.Path());
  // Switched on again before the next write; otherwise the missing folder would be skipped and not
  // tried.
  DisableLeakReport = false;
  EXPECT_FALSE(std::filesystem::exists(Dir.File("memleaks.txt")));
  WriteLeakReport(Dir.File("missing"));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("missing")));
  for (auto* L : Leaks) L->Free();
  EXPECT_EQ(LinesOf(BuildLeakReport(), "TLeak48"), "");
}

TEST(RefObject, LeakReportListsTheLatestClassFirst) {
  class TFirst : public TRefObject {};
  class TSecond : public TRefObject {};
  TRef<TFirst> A(new TFirst);
  TRef<TSecond> B(new TSecond);
  TRef<TFirst> C(new TFirst);
  const std::string R = BuildLeakReport();
  // The newest object of all is a TFirst, yet TSecond leads: a class is placed by its oldest live
  // object.
  EXPECT_LT(R.find("TSecond: 1"), R.find("TFirst: 2"));
}

namespace {
// Its Dispose keeps the object for a user still running; ReleaseAtOnce lets that user go
// before teardown returns.
class TDeferred : public TRefObject {
 public:
  TDeferred(int* Disposed, bool ReleaseAtOnce) : FDisposed(Disposed), FReleaseAtOnce(ReleaseAtOnce) {}
  void Dispose() override {
    ++*FDisposed;
    DeferTeardown();
    // This release comes while Dispose is still running, so the memory must last until teardown is
    // over: the next line still uses the object.
    if (FReleaseAtOnce) RefRelease(this);
    TRefObject::Dispose();
  }

 private:
  int* FDisposed;
  bool FReleaseAtOnce;
};
}  // namespace

TEST(RefObject, DeferredTeardownKeepsTheMemoryUntilTheLastUserLetsGo) {
  for (bool ReleaseAtOnce : {false, true}) {
    const int Before = LiveObjectCount();
    int Disposed = 0;
    auto* Obj = new TDeferred(&Disposed, ReleaseAtOnce);
    Obj->Free();
    EXPECT_EQ(Disposed, 1);
    // With ReleaseAtOnce the object is already gone after Free, so Obj may be touched only in the
    // other case.
    if (!ReleaseAtOnce) {
      EXPECT_EQ(LiveObjectCount(), Before + 1) << "kept for its user";
      EXPECT_EQ(RefRelease(Obj), 0);
      EXPECT_EQ(Disposed, 1) << "Dispose runs once";
    }
    EXPECT_EQ(LiveObjectCount(), Before) << "ReleaseAtOnce " << ReleaseAtOnce;
  }
}

namespace refobject_record_test {

// Classes whose objects come from the block pool, from the heap, and from neither.
class TRecPooledA : public TRefObject {
 public:
  static void* operator new(std::size_t Size) { return NewPooled(Size, 8); }
  // The sized form is needed because DeletePooled has to be told the size of the block it takes
  // back.
  static void operator delete(void* P, std::size_t Size) noexcept { DeletePooled(P, Size); }
  char Pad[40 - sizeof(TRefObject)] = {};
};
static_assert(sizeof(TRecPooledA) == 40);
// Inherits the pooled operators and adds no fields, so it is also a 40-byte pooled object, but is
// reported under its own name.
class TRecPooledD : public TRecPooledA {};
class TRecHeapB : public TRefObject {
 public:
  char Pad[64 - sizeof(TRefObject)] = {};
};
static_assert(sizeof(TRecHeapB) == 64);
class TRecOtherC : public TRefObject {};

std::string ReportLine(const std::string& Report, const std::string& Class) { return LinesOf(Report, Class); }

TEST(RefObject, PooledHeapAndOtherObjectsShareOneReportInCreationOrder) {
  const int Before = LiveObjectCount();
  auto* A1 = new TRecPooledA;
  auto* B = new TRecHeapB;
  TRecOtherC C;  // neither pooled nor from the class allocator
  auto* A2 = new TRecPooledA;
  auto* D = new TRecPooledD;
  EXPECT_EQ(LiveObjectCount(), Before + 5);
  std::string R = BuildLeakReport();
  EXPECT_EQ(ReportLine(R, "TRecPooledA"), "TRecPooledA: 2 (80 bytes)\r\n");
  EXPECT_EQ(ReportLine(R, "TRecHeapB"), "TRecHeapB: 1 (64 bytes)\r\n");
  EXPECT_EQ(ReportLine(R, "TRecOtherC"), "TRecOtherC: 1 (" + std::to_string(sizeof(TRefObject)) + " bytes)\r\n");
  EXPECT_EQ(ReportLine(R, "TRecPooledD"), "TRecPooledD: 1 (40 bytes)\r\n");
  // The same counts by class name.
  const std::map<std::string, int> Counts = LiveObjectsByClass();
  for (const auto& [Name, Count] : {std::pair<std::string, int>{"TRecPooledA", 2}, {"TRecHeapB", 1}, {"TRecOtherC", 1},
                                    {"TRecPooledD", 1}})
    EXPECT_EQ(Counts.count(Name) ? Counts.at(Name) : 0, Count) << Name;
  // The class whose oldest live object is the latest comes first.
  EXPECT_LT(R.find("TRecPooledD:"), R.find("TRecOtherC:"));
  // The creation order is A1, B, C, A2, D, so the oldest objects of the classes stand at 1 (A), 2
  // (B), 3 (C) and 5 (D). The report runs backwards: D, C, B, A.
  EXPECT_LT(R.find("TRecOtherC:"), R.find("TRecHeapB:"));
  EXPECT_LT(R.find("TRecHeapB:"), R.find("TRecPooledA:"));
  // Without its oldest object, a class moves to where its next one stands.
  A1->Free();
  R = BuildLeakReport();
  EXPECT_EQ(ReportLine(R, "TRecPooledA"), "TRecPooledA: 1 (40 bytes)\r\n");
  // With A1 gone, the class stands where A2 does, fourth, between C at 3 and D at 5.
  EXPECT_LT(R.find("TRecPooledD:"), R.find("TRecPooledA:"));
  EXPECT_LT(R.find("TRecPooledA:"), R.find("TRecOtherC:"));
  EXPECT_EQ(LiveObjectCount(), Before + 4);
  for (TRefObject* O : std::initializer_list<TRefObject*>{B, A2, D}) O->Free();
  EXPECT_EQ(LiveObjectCount(), Before + 1);  // C until it leaves its scope
  R = BuildLeakReport();
  EXPECT_EQ(ReportLine(R, "TRecPooledA") + ReportLine(R, "TRecHeapB") + ReportLine(R, "TRecPooledD"), "");
}

// One class per number, to have more classes alive than the report has rows.
template <int N>
class TRecNumbered : public TRefObject {};

// Expands to one new object per number, each of a different class, all held through references to
// the base so that clearing the vector frees them.
template <int... N>
std::vector<TRef<TRefObject>> MakeNumbered(std::integer_sequence<int, N...>) {
  return {TRef<TRefObject>(new TRecNumbered<N>)...};
}

TEST(RefObject, LiveObjectsByClassCountsEveryClassWhereTheReportStops) {
  std::vector<TRef<TRefObject>> Made = MakeNumbered(std::make_integer_sequence<int, 130>());
  // A second object of class 7: 130 classes now have 131 objects, and that class counts 2.
  Made.push_back(TRef<TRefObject>(new TRecNumbered<7>));
  const std::string R = BuildLeakReport();
  EXPECT_EQ(R.substr(R.size() - 3), "...") << "more classes than rows";
  const std::map<std::string, int> Counts = LiveObjectsByClass();
  int Numbered = 0;
  for (const auto& [Name, Count] : Counts)
    if (Name.find("TRecNumbered<") != std::string::npos) Numbered += Count;
  EXPECT_EQ(Numbered, 131);
  // Searched by part of the name, so text in front of it does not matter; the closing '>' keeps 7
  // from matching 70.
  const auto Seven = std::find_if(Counts.begin(), Counts.end(),
                                  [](const auto& C) { return C.first.find("TRecNumbered<7>") != std::string::npos; });
  ASSERT_NE(Seven, Counts.end());
  EXPECT_EQ(Seven->second, 2);
  Made.clear();
  for (const auto& [Name, Count] : LiveObjectsByClass()) EXPECT_EQ(Name.find("TRecNumbered<"), std::string::npos);
}

TEST(RefObject, ObjectsMadeAndFreedOnOtherThreadsAreCountedOnce) {
  const int Before = LiveObjectCount();
  constexpr int Threads = 4, PerThread = 3000;
  // Has its full size before the threads start, and each maker appends to its own inner list, so
  // no lock is needed.
  std::vector<std::vector<TRefObject*>> Made(Threads);
  {
    std::vector<std::thread> Makers;
    for (int T = 0; T < Threads; ++T)
      Makers.emplace_back([&Made, T] {
        for (int I = 0; I < PerThread; ++I) {
          // Pooled objects land at even positions and heap objects at odd ones; the freeing loop
          // below relies on this order.
          Made[T].push_back(new TRecPooledA);
          Made[T].push_back(new TRecHeapB);
        }
      });
    for (auto& Th : Makers) Th.join();
  }
  // The threads that made them have ended; every object is still counted.
  EXPECT_EQ(LiveObjectCount(), Before + 2 * Threads * PerThread);
  std::string R = BuildLeakReport();
  EXPECT_EQ(ReportLine(R, "TRecPooledA"),
            "TRecPooledA: " + std::to_string(Threads * PerThread) + " (" + std::to_string(Threads * PerThread * 40) + " bytes)\r\n");
  EXPECT_EQ(ReportLine(R, "TRecHeapB"),
            "TRecHeapB: " + std::to_string(Threads * PerThread) + " (" + std::to_string(Threads * PerThread * 64) + " bytes)\r\n");
  // Half freed by other threads while this one makes and frees more and reads the count.
  {
    std::vector<std::thread> Freers;
    for (int T = 0; T < Threads; ++T)
      Freers.emplace_back([&Made, T] {
        // Each thread frees a list filled by a maker with another number, with the last one
        // wrapping round to list 0. No list has two freers.
        auto& List = Made[(T + 1) % Threads];
        // Leaves null behind, so that the clean-up at the end passes over what is already freed.
        for (size_t I = 1; I < List.size(); I += 2) std::exchange(List[I], nullptr)->Free();  // the heap ones
      });
    for (int I = 0; I < 200; ++I) {
      (new TRecPooledD)->Free();
      // The freers are still at work, so no exact count can be expected here, only that it does
      // not fall below the start.
      EXPECT_GE(LiveObjectCount(), Before);
    }
    for (auto& Th : Freers) Th.join();
  }
  // Of 24000 objects, the 12000 heap ones are gone and the 12000 pooled ones remain.
  EXPECT_EQ(LiveObjectCount(), Before + Threads * PerThread);
  R = BuildLeakReport();
  EXPECT_EQ(ReportLine(R, "TRecPooledA"),
            "TRecPooledA: " + std::to_string(Threads * PerThread) + " (" + std::to_string(Threads * PerThread * 40) + " bytes)\r\n");
  EXPECT_EQ(ReportLine(R, "TRecHeapB"), "");
  EXPECT_EQ(ReportLine(R, "TRecPooledD"), "");
  for (auto& List : Made)
    for (TRefObject* O : List)
      if (O) O->Free();
  EXPECT_EQ(LiveObjectCount(), Before);
  EXPECT_EQ(ReportLine(BuildLeakReport(), "TRecPooledA"), "");
}

}  // namespace refobject_record_test

#include "foundation/Method.h"

#include <gtest/gtest.h>

namespace {
struct TBase {
  int Seen = 0;
  int Add(int V) { return Seen += V; }
  int Sub(int V) { return Seen -= V; }
};
struct TPad {
  char Pad[24];
};
// TBase is not the first base: binding a member of it must find the right object.
struct TDerived : TPad, TBase {};
}  // namespace

TEST(Method, BindsMembersAndComparesCodeAndObject) {
  TDerived D;
  TBase B;
  auto Add = MakeMethod<&TBase::Add>(&D);
  EXPECT_EQ(Add(5), 5);
  EXPECT_EQ(D.Seen, 5);
  EXPECT_EQ(Add.Object(), static_cast<TBase*>(&D));
  EXPECT_TRUE(Add == MakeMethod<&TBase::Add>(static_cast<TBase*>(&D)));
  EXPECT_FALSE(Add == MakeMethod<&TBase::Add>(&B));       // other object
  EXPECT_TRUE(Add.SameCode(MakeMethod<&TBase::Add>(&B)));
  EXPECT_FALSE(Add == MakeMethod<&TBase::Sub>(&D));       // other code
  EXPECT_FALSE(Add.SameCode(MakeMethod<&TBase::Sub>(&D)));
  TMethod<int(int)> None;
  EXPECT_FALSE(None);
  EXPECT_TRUE(Add);
  EXPECT_TRUE(None == TMethod<int(int)>(nullptr));
}

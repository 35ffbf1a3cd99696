// Every show test runs with the file layer, imaging and the show model initialised, as the
// program runs them.
#include <gtest/gtest.h>

#include "foundation/FileStream.h"
#include "imaging/Imaging.h"
#include "show/Show.h"

namespace {

class TShowEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
  }
};

const testing::Environment* const ShowEnvironment = testing::AddGlobalTestEnvironment(new TShowEnvironment);

}  // namespace

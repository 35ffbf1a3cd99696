// Every slide-object test runs with the file layer, imaging, the show model and the slide
// objects initialised, as the program runs them.
#include <gtest/gtest.h>

#include "foundation/FileStream.h"
#include "imaging/Imaging.h"
#include "objects/Objects.h"
#include "show/Show.h"

namespace {

class TObjectsEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
  }
  void TearDown() override { FinalizeObjects(); }
};

const testing::Environment* const ObjectsEnvironment = testing::AddGlobalTestEnvironment(new TObjectsEnvironment);

}  // namespace

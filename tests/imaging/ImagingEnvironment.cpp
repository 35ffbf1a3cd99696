// Every imaging test runs with the subsystem initialised, as the program runs it.
#include <gtest/gtest.h>

#include "imaging/Imaging.h"

namespace {

class TImagingEnvironment : public testing::Environment {
 public:
  void SetUp() override { InitializeImaging(); }
};

const testing::Environment* const ImagingEnvironment = testing::AddGlobalTestEnvironment(new TImagingEnvironment);

}  // namespace

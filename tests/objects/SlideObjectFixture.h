#pragma once
// Trees of the library's own object kinds for the slide-object tests: the object fixture with
// the factory the program installs, and a lookup of the objects by their node's name.
#include <gtest/gtest.h>

#include <string>

#include "objects/ObjectFactory.h"
#include "objects/ObjectFixtures.h"

namespace objects_fixtures {

template <class Base = testing::Test>
class TSlideObjectTest : public TObjectTest<Base> {
 protected:
  void SetUp() override {
    TObjectTest<Base>::SetUp();
    ObjectFactoryHook = &CreateSlideObject;
  }
  // The object whose node is named Name, searched through the tree; nil when there is none or
  // it is no T.
  template <class T = TVykObject>
  T* Named(const std::string& Name, TVykObject* From = nullptr) {
    TVykObject* O = From ? From : this->Tree.Slide.Get();
    for (int32_t I = 0; I < O->ChildCount(); ++I) {
      TVykObject* C = O->GetChild(I);
      if (std::string(C->Props->Name.View()) == Name) return dynamic_cast<T*>(C);
      if (T* Deeper = Named<T>(Name, C)) return Deeper;
    }
    return nullptr;
  }
};

}  // namespace objects_fixtures

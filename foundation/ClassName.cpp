#include "foundation/ClassName.h"

#include <cxxabi.h>

#include <cstdlib>

#include "foundation/TextConv.h"

std::u16string DemangledClassName(const std::type_info& Type) {
  int Status = 0;
  char* Name = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
  std::string Full = Status == 0 && Name ? Name : Type.name();
  std::free(Name);
  // Like a class name in a message: without namespaces or enclosing functions, but with
  // template arguments.
  int Depth = 0;
  size_t Start = 0;
  for (size_t I = 0; I < Full.size(); ++I) {
    const char C = Full[I];
    if (C == '<' || C == '(') ++Depth;
    else if ((C == '>' || C == ')') && Depth > 0) --Depth;
    else if (C == ':' && Depth == 0 && I + 1 < Full.size() && Full[I + 1] == ':') Start = I + 2;
  }
  return FromUtf8(Full.substr(Start));
}

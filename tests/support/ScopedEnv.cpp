/*
 * Saves the old value as an optional, so that an unset variable is not restored as an empty one.
 */
#include "support/ScopedEnv.h"

#include <cstdlib>

TScopedEnv::TScopedEnv(const char* Name, const char* Value) : FName(Name) {
  if (const char* Old = std::getenv(Name)) FSaved = Old;
  if (Value)
    ::setenv(Name, Value, 1);
  else
    ::unsetenv(Name);
}

TScopedEnv::~TScopedEnv() {
  if (FSaved)
    ::setenv(FName.c_str(), FSaved->c_str(), 1);
  else
    ::unsetenv(FName.c_str());
}

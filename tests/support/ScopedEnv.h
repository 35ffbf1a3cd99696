#pragma once
// Sets (or, with a null value, removes) an environment variable for the lifetime of the
// object and puts the earlier state back after.
#include <optional>
#include <string>

class TScopedEnv {
 public:
  TScopedEnv(const char* Name, const char* Value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  std::string FName;
  std::optional<std::string> FSaved;
};

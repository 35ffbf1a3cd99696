/*
 * Clears the capability bits that bypass file permissions from the effective set and later
 * restores the saved set. The permitted set is left alone, which is what allows the bits to be
 * raised again.
 */
#include "support/Permissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace {
constexpr unsigned Bypass = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Version 3 splits each set into two 32-bit halves, hence the array of two; pid 0 means the
// calling thread.
bool GetCaps(__user_cap_data_struct (&Data)[2]) {
  __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &Header, Data) == 0;
}
bool SetCaps(__user_cap_data_struct (&Data)[2]) {
  __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &Header, Data) == 0;
}
}  // namespace

TPermissionsEnforced::TPermissionsEnforced() {
  __user_cap_data_struct Data[2];
  if (!GetCaps(Data)) throw std::runtime_error("cannot read the process capabilities");
  FSavedEffective[0] = Data[0].effective;
  FSavedEffective[1] = Data[1].effective;
  // Without these bits nothing is changed, and the destructor has nothing to undo.
  if (!(Data[0].effective & Bypass)) return;
  Data[0].effective &= ~Bypass;
  if (!SetCaps(Data)) throw std::runtime_error("cannot lower the process capabilities");
  FChanged = true;
}

TPermissionsEnforced::~TPermissionsEnforced() {
  if (!FChanged) return;
  __user_cap_data_struct Data[2];
  if (!GetCaps(Data)) return;
  Data[0].effective = FSavedEffective[0];
  Data[1].effective = FSavedEffective[1];
  SetCaps(Data);
}

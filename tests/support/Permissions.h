#pragma once
// Lets a test see permission checks even when it runs as root: while the object lives, the
// process's effective capabilities that bypass file permissions are switched off.
class TPermissionsEnforced {
 public:
  TPermissionsEnforced();
  ~TPermissionsEnforced();
  TPermissionsEnforced(const TPermissionsEnforced&) = delete;
  TPermissionsEnforced& operator=(const TPermissionsEnforced&) = delete;

 private:
  unsigned FSavedEffective[2] = {0, 0};
  bool FChanged = false;
};

// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/faults.h"

#include <array>

namespace storage::faults {
namespace {

constexpr int KindCount = static_cast<int>(Kind::KindCount);

std::array<int, KindCount> CallCounts{};
// No Kind has the value -1, so while this stands Inject matches nothing and returns 0.
int ArmedKind = -1;
int ArmedCall = 0;
int ArmedError = 0;
bool Delivered = false;
long Changing = 0;

}  // namespace

void Arm(Kind kind, int nth, int error) {
  // Zeroes the counts, so nth is counted from here: with nth 2, the next call of the kind passes
  // and the one after it fails.
  Disarm();
  ArmedKind = static_cast<int>(kind);
  ArmedCall = nth;
  ArmedError = error;
}

void Disarm() {
  CallCounts.fill(0);
  ArmedKind = -1;
  ArmedCall = 0;
  ArmedError = 0;
  Delivered = false;
}

int Calls(Kind kind) { return CallCounts[static_cast<int>(kind)]; }

bool Fired() { return Delivered; }

long ChangingCalls() { return Changing; }

int Inject(Kind kind) {
  const int k = static_cast<int>(kind);
  ++CallCounts[k];
  if (kind == Kind::Copy || kind == Kind::Write || kind == Kind::Rename || kind == Kind::Metadata) ++Changing;
  // Equality, not at least: once the count has passed ArmedCall, later calls of the kind succeed
  // again.
  if (k != ArmedKind || CallCounts[k] != ArmedCall) return 0;
  Delivered = true;
  return ArmedError;
}

}  // namespace storage::faults

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fault points: every system call of the storage module that can fail while
// a file is read or saved goes through Inject first, so that a test can make
// the Nth call of one kind fail with an errno of its choice and check what
// that failure leaves behind. Unarmed, Inject only counts.
namespace storage::faults {

enum class Kind { Open, Read, Copy, Write, Sync, Rename, Metadata, KindCount };

// Makes the `nth` call (from 1) of `kind` after this call fail with `error`.
// Counting starts afresh for every kind.
void Arm(Kind kind, int nth, int error);
// No fault anywhere; the counts start afresh.
void Disarm();
// How many calls of `kind` were made since the last Arm or Disarm.
int Calls(Kind kind);
// Whether the armed fault was delivered.
bool Fired();

// Called before each system call of `kind`: 0, or the errno to fail with.
int Inject(Kind kind);

// How many calls that change a file's bytes, names or metadata (Copy,
// Write, Rename, Metadata) the storage module has made since the program
// started, faults included; Arm and Disarm leave it alone. While it stays
// the same, this program has changed no file.
long ChangingCalls();

}  // namespace storage::faults

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Run-time failures and program ends. Every failure the program does not
// expect ends it through the fatal-error screen with a numeric code; every
// ordinary end carries the process exit status.
#include <stdexcept>
#include <string>

namespace core {

// The failure codes of the whole program, in one place.
enum FailureCode : int {
  BadArgument = 5,          // a string length or count below 0, a code outside 0..255
  Overflow = 6,             // a number too large for its field
  OutOfMemory = 7,          // memory could not be had
  IndexOutOfRange = 9,      // a table index outside its bounds, a buffer too small
  TypeMismatch = 13,        // a number field that is not a decimal integer
  InternalError = 51,       // a failure of the program itself that has no code of its own
  FileNotFound = 53,        // a file that should exist is not there
  DiskFull = 61,            // fewer bytes written than asked
  ReadPastEnd = 62,         // reading past the end of a text file
  BadPosition = 63,         // a save-file position of 0 or below
  DefinitionTooLarge = 66,  // a definition file larger than 4 MiB, refused before it is read
  SaveGrowsTooMuch = 67,    // a save that would make its file longer by more than 1 MiB
  PermissionDenied = 70,    // the system refused the access asked for
  PathAccessError = 75,     // any other error of the file system
};

class RuntimeFailure : public std::runtime_error {
 public:
  RuntimeFailure(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

[[noreturn]] inline void Fail(int code, const std::string& what) { throw RuntimeFailure(code, what); }

// Thrown to end the program in one of its ordinary ways; `status` is the
// process exit status (0 for a user's choice, 1 for a missing definition,
// 2 after the fatal-error screen).
struct ProgramEnd {
  int status;
};

}  // namespace core

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs part of a test in a child process, for what a test must not do to
// its own process: give up root, lower a resource limit, arm a fault, end
// in a failure.
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/runtime.h"

namespace test_support {

// The exit status of a child that could not give up root.
inline constexpr int CouldNotBecomeNobody = 254;

// Gives up root for the user nobody, so that file permissions apply (root
// may write any file); does nothing for another user. Ends the process
// with CouldNotBecomeNobody when it cannot.
inline void BecomeNobody() {
  if (::geteuid() != 0) return;
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  if (::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(CouldNotBecomeNobody);
}

// Runs `body` in a child process, as the user nobody when `asNobody`, and
// returns how the child ended: 0 when `body` returns, the code of a
// core::RuntimeFailure it ends in, 255 for another exception, whatever it
// passes to _exit, and 1000 plus the signal that ends it. What the child
// writes on standard error goes to `err` when given, a failure's message
// included.
inline int InChild(const std::function<void()>& body, bool asNobody = false, std::string* err = nullptr) {
  char errName[] = "/tmp/zarn-child-err-XXXXXX";
  const int errFd = err != nullptr ? ::mkstemp(errName) : -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (errFd >= 0) ::dup2(errFd, 2);
    if (asNobody) BecomeNobody();
    try {
      body();
    } catch (const core::RuntimeFailure& failure) {
      std::fprintf(stderr, "%s\n", failure.what());
      ::_exit(failure.code());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      ::_exit(255);
    } catch (...) {
      ::_exit(255);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (errFd >= 0) {
    std::ifstream in(errName, std::ios::binary);
    *err = std::string(std::istreambuf_iterator<char>(in), {});
    ::close(errFd);
    ::unlink(errName);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

}  // namespace test_support

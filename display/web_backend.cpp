// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/runtime.h"
#include "display/display.h"

// The page side of the backend: `Module.page`, which the page's script sets
// up before the program starts (web/page.js).

// Puts the parts (`count` rectangles x1, y1, x2, y2, corners included) of
// the 640 x 480 RGBA picture at `rgba` on the canvas; the page keeps one
// view of the picture in the program's memory (a new one only when that
// memory has grown).
EM_JS(void, zarn_page_draw, (const void* rgba, const int* parts, int count), {
  const rects = [];
  for (let i = 0, p = parts >> 2; i < count; i++, p += 4) {
    rects.push([ HEAP32[p], HEAP32[p + 1], HEAP32[p + 2] - HEAP32[p] + 1, HEAP32[p + 3] - HEAP32[p + 1] + 1 ]);
  }
  Module.page.draw(HEAPU8.buffer, rgba, rects);
});

// Takes the oldest keyboard event from the page's queue. Returns 0 when
// there is none, else flags (see EventFlag) with the event's key name
// (KeyboardEvent.code) in `name`.
EM_JS(int, zarn_page_next_event, (char* name, int size), {
  const e = Module.page.nextEvent();
  if (!e) return 0;
  stringToUTF8(e.name, name, size);
  return e.flags;
});

// Returns when the page has a keyboard event or a restart request waiting,
// or after `ms` milliseconds (never, for a negative `ms`). The page looks at
// the user's game folder only here, while the program waits; returns how
// many files it read in again. The program yields to the browser unless an
// event waits already, and resumes within the handler of the event that
// wakes it, with no promise in between (the link names this import
// among those that may yield).
EM_JS(int, zarn_page_wait, (int ms),
      { return Asyncify.handleSleep(function(wakeUp) { Module.page.waitForEvent(ms, wakeUp); }); });

EM_JS(int, zarn_page_restart_requested, (), { return Module.page.restartRequested() ? 1 : 0; });
EM_JS(void, zarn_page_take_restart, (), { Module.page.takeRestart(); });
EM_JS(void, zarn_page_waiting, (int waiting), { Module.page.setWaiting(waiting != 0); });
EM_JS(void, zarn_page_show_screen, (int shown), { Module.page.showScreen(shown != 0); });
EM_JS(void, zarn_page_beep, (), { Module.page.beep(); });
EM_JS(void, zarn_page_title, (const char* utf8, int n),
      { document.title = new TextDecoder().decode(HEAPU8.slice(utf8, utf8 + n)); });
EM_JS(void, zarn_page_text, (const char* bytes, int n), { Module.page.writeText(HEAPU8.slice(bytes, bytes + n)); });

namespace display {
namespace {

// The bits of an event as the page reports it.
enum EventFlag : int {
  EventValid = 1 << 0,
  EventDown = 1 << 1,
  EventRepeat = 1 << 2,
  EventShift = 1 << 3,  // the browser's shiftKey, ctrlKey and altKey
  EventCtrl = 1 << 4,
  EventAlt = 1 << 5,
  EventCapsLock = 1 << 6,  // getModifierState("CapsLock"), ("NumLock")
  EventNumLock = 1 << 7,
  EventReset = 1 << 8,  // the canvas lost the keyboard
};

// What one poll that finds no key stands for, as in the window backend: a
// timed wait of n polls (BeginTimedWait) lasts n times as long.
constexpr double PollMs = 3;
// Polls outside a timed wait yield to the browser every tenth time, for
// 30 ms or until a key comes: 3 ms a poll on average, with a tenth of the
// wake-ups (each one unwinds and rewinds the program's stack).
constexpr int PollsPerYield = 10;
constexpr int YieldMs = 30;

// The modifier keys still held: those the browser no longer reports held
// are dropped, since their key-up may have gone to another window.
unsigned Reconciled(unsigned held, int flags) {
  if ((flags & EventShift) == 0) held &= ~(ModLeftShift | ModRightShift);
  if ((flags & EventCtrl) == 0) held &= ~(ModLeftCtrl | ModRightCtrl);
  if ((flags & EventAlt) == 0) held &= ~(ModLeftAlt | ModRightAlt);
  return held;
}

}  // namespace

WebBackend::WebBackend(std::function<void()> onSettled, std::function<void()> onReadIn)
    : onSettled_(std::move(onSettled)), onReadIn_(std::move(onReadIn)) {}

void WebBackend::OpenScreen() {
  open_ = true;
  mustPresent_ = true;
  zarn_page_show_screen(1);
}

void WebBackend::CloseScreen() {
  open_ = false;
  zarn_page_show_screen(0);
}

// Sends the pixels changed since the last present to the canvas, and only
// those; after the screen was opened, every pixel that differs from what
// the canvas kept.
void WebBackend::PresentIfChanged() {
  if (!open_ || (!mustPresent_ && shownVersion_ == FrameVersion())) return;
  Rect r = TakeChangedRect();
  if (mustPresent_) r = {0, 0, ScreenWidth - 1, ScreenHeight - 1};
  shownVersion_ = FrameVersion();
  mustPresent_ = false;
  if (r.Empty()) return;
  const std::span<const Rect> parts = picture_.Update(Pixels(), r);
  static_assert(sizeof(Rect) == 4 * sizeof(int));
  if (!parts.empty()) zarn_page_draw(picture_.Rgba(), &parts.front().x1, static_cast<int>(parts.size()));
}

std::optional<KeyPress> WebBackend::TakeKey() {
  char name[32];
  while (const int flags = zarn_page_next_event(name, sizeof name)) {
    if (flags & EventReset) {
      mapper_.Reset();
      held_ = 0;
      continue;
    }
    const int usage = UsageFromKeyName(name);
    const bool down = (flags & EventDown) != 0;
    if (down) {
      held_ |= ModifierOfUsage(usage);
    } else {
      held_ &= ~ModifierOfUsage(usage);
    }
    held_ = Reconciled(held_, flags);
    const unsigned modifiers =
        held_ | (flags & EventCapsLock ? ModCapsLock : 0u) | (flags & EventNumLock ? ModNumLock : 0u);
    if (usage == 0) continue;
    auto key = down ? mapper_.Press(usage, modifiers, (flags & EventRepeat) != 0) : mapper_.Release(usage, modifiers);
    if (key) {
      settled_ = false;
      zarn_page_waiting(0);
      return key;
    }
  }
  return std::nullopt;
}

// Shows what the keys so far have done before the program waits.
void WebBackend::Settle() {
  PresentIfChanged();
  if (!settled_) {
    settled_ = true;
    if (onSettled_) onSettled_();
  }
  zarn_page_waiting(1);
}

void WebBackend::Wait(int ms) {
  if (zarn_page_wait(ms) > 0 && onReadIn_) onReadIn_();
}

void WebBackend::EndIfRestartRequested() {
  if (zarn_page_restart_requested()) throw core::ProgramEnd{0};
}

bool WebBackend::TakeRestartRequest() {
  if (!zarn_page_restart_requested()) return false;
  zarn_page_take_restart();
  mapper_.Reset();
  held_ = 0;
  settled_ = false;
  return true;
}

void WebBackend::BeginTimedWait(long polls) {
  waitPolls_ = std::max(polls, 0L);
  waitEnd_ = emscripten_get_now() + PollMs * static_cast<double>(waitPolls_);
}

KeyPress WebBackend::PollKey() {
  EndIfRestartRequested();
  std::optional<KeyPress> key = TakeKey();
  if (!key && waitPolls_ > 0) {
    // One wait for the whole phase: until it is over or a key comes, then
    // the phase's remaining polls at once.
    --waitPolls_;
    Settle();
    const double left = waitEnd_ - emscripten_get_now();
    if (left > 0) {
      Wait(static_cast<int>(std::ceil(left)));
      EndIfRestartRequested();
      key = TakeKey();
    }
  } else if (!key) {
    Settle();
    if (++idlePolls_ % PollsPerYield != 0) return {};
    Wait(YieldMs);
    EndIfRestartRequested();
    key = TakeKey();
  }
  if (key) {
    waitPolls_ = 0;
    idlePolls_ = 0;
  }
  return key.value_or(KeyPress{});
}

KeyPress WebBackend::WaitKey() {
  for (;;) {
    EndIfRestartRequested();
    if (auto key = TakeKey()) return *key;
    Settle();
    Wait(-1);
  }
}

void WebBackend::Beep() { zarn_page_beep(); }

void WebBackend::SetTitle(std::string_view utf8) { zarn_page_title(utf8.data(), static_cast<int>(utf8.size())); }

void WebBackend::WriteText(std::string_view bytes) { zarn_page_text(bytes.data(), static_cast<int>(bytes.size())); }

}  // namespace display

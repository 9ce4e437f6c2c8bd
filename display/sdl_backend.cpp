// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
// The X11 headers name an event type KeyPress; here it is the key press type.
#undef KeyPress

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/runtime.h"
#include "display/display.h"
#include "display/keys.h"

namespace display {
namespace {

// The key map works on USB HID usage codes; SDL scancodes are those codes.
constexpr bool Same(SDL_Scancode scancode, int usage) { return static_cast<int>(scancode) == usage; }
static_assert(Same(SDL_SCANCODE_A, UsageA) && Same(SDL_SCANCODE_1, Usage1) && Same(SDL_SCANCODE_F1, UsageF1) &&
              Same(SDL_SCANCODE_KP_1, UsageKeypad1) && Same(SDL_SCANCODE_LANG1, UsageLang1) &&
              Same(SDL_SCANCODE_LANG2, UsageLang2) && Same(SDL_SCANCODE_RALT, UsageRightAlt) &&
              Same(SDL_SCANCODE_NONUSBACKSLASH, 100));

constexpr int DefaultScale = 2;
// How long a poll that finds no key waits for input. Every wait wakes the
// process once, and a wake-up is what waiting costs: at 3 ms it stays below
// 2 % of a core, and the line editor's 200-poll cursor phase lasts about
// 0.6 s, as a text cursor commonly blinks.
constexpr long IdleWaitMicroseconds = 3000;
// A timed wait (BeginTimedWait) of n polls lasts n times as long, in one
// sleep: the line editor's 200-poll phase is 0.6 s again.
// Events the X library has read off the connection no longer show on its
// socket; pumping at least this often picks them up.
constexpr Uint64 PumpEveryMs = 50;
constexpr int ToneRate = 48000;
constexpr int ToneHz = 800;
constexpr int ToneMs = 100;
constexpr int BeepDrainMs = 500;

[[noreturn]] void NoWindow() {
  std::fprintf(stderr, "zarnedit: cannot open a window: %s\n", SDL_GetError());
  std::fflush(stderr);
  throw core::ProgramEnd{1};
}

// SDL falls back to drivers that show nothing when no display answers; a
// window nobody can see would wait for keys forever, so they count as no
// display unless asked for by name.
bool InvisibleVideoDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool invisible =
      driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  return invisible && (asked == nullptr || std::strcmp(asked, driver) != 0);
}

// Settings that must be in place before the video subsystem starts.
void PrepareVideo() {
  // The program composes Hangul itself from raw keys, so no X input method
  // may filter or swallow them.
  setenv("XMODIFIERS", "@im=none", 1);
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "0");
  // The window surface is the window system's own shared image, not a
  // texture of a GL renderer that composes the whole window on every
  // update: only the rectangle that changed is sent to the display.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Ctrl+C and other signals end the process as usual instead of becoming
  // a window close request.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// Makes the window's surface. A video driver with no image of its own to
// lend the window (X11 has one) gets SDL's texture in its place instead.
bool OpenWindowSurface(SDL_Window* window) {
  if (SDL_GetWindowSurface(window) != nullptr) return true;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  return SDL_GetWindowSurface(window) != nullptr;
}

// The window's size: the scale asked for (twice the screen when none was)
// as far as the desktop has room for it, and never below 1.
// A scale asked for that does not fit is said once on standard error.
int WindowScale(int asked) {
  const int wanted = asked > 0 ? asked : DefaultScale;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return wanted;
  const int room = std::min(usable.w / ScreenWidth, usable.h / ScreenHeight);
  const int scale = std::max(1, std::min(wanted, room));
  static bool said = false;
  if (asked > 0 && scale < asked && !std::exchange(said, true)) {
    std::fprintf(stderr, "zarnedit: scale %d does not fit the desktop (%d x %d); the window is at scale %d\n", asked,
                 usable.w, usable.h, scale);
  }
  return scale;
}

// One beep: a square wave with short ramps so that it does not click.
std::vector<std::int16_t> Tone() {
  const int samples = ToneRate * ToneMs / 1000;
  const int ramp = ToneRate / 500;
  std::vector<std::int16_t> wave(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const double level = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(samples - 1 - i) / ramp});
    const bool high = (i * 2 * ToneHz / ToneRate) % 2 == 0;
    wave[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((high ? 4000 : -4000) * level);
  }
  return wave;
}

// Audio drivers that find no device say so on standard error; the bell has
// its own fallback, so their words are kept off the terminal meanwhile.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// The socket of the window's X connection, or -1 on other video drivers.
int DisplaySocket(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

}  // namespace

unsigned ModifiersFromSdl(unsigned sdl) {
  unsigned m = 0;
  if (sdl & KMOD_LSHIFT) m |= ModLeftShift;
  if (sdl & KMOD_RSHIFT) m |= ModRightShift;
  if (sdl & KMOD_LCTRL) m |= ModLeftCtrl;
  if (sdl & KMOD_RCTRL) m |= ModRightCtrl;
  if (sdl & KMOD_LALT) m |= ModLeftAlt;
  if (sdl & (KMOD_RALT | KMOD_MODE)) m |= ModRightAlt;
  if (sdl & KMOD_CAPS) m |= ModCapsLock;
  if (sdl & KMOD_NUM) m |= ModNumLock;
  return m;
}

SdlBackend::~SdlBackend() {
  DestroyWindow();
  if (audio_ != 0) {
    // Let the last beep finish before the process goes.
    const Uint64 until = SDL_GetTicks64() + BeepDrainMs;
    while (SDL_GetQueuedAudioSize(audio_) > 0 && SDL_GetTicks64() < until) SDL_Delay(5);
    if (beeped_) SDL_Delay(50);
    SDL_CloseAudioDevice(audio_);
  }
  SDL_Quit();
}

void SdlBackend::OpenScreen() {
  if (window_ != nullptr) return;
  PrepareVideo();
  if (!DisplayNamed()) {
    SDL_SetError("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    NoWindow();
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) NoWindow();
  if (InvisibleVideoDriver()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("no display found (DISPLAY and WAYLAND_DISPLAY name none that answers)");
    NoWindow();
  }
  const int scale = WindowScale(options_.scale);
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                             ScreenHeight * scale, flags);
  if (window_ == nullptr || !OpenWindowSurface(window_)) {
    const std::string error = SDL_GetError();
    DestroyWindow();
    SDL_SetError("%s", error.c_str());
    NoWindow();
  }
  // Smaller than the screen at scale 1, rows would drop out of the window.
  SDL_SetWindowMinimumSize(window_, ScreenWidth, ScreenHeight);
  opened_ = true;
  ApplyIcon();
  // SDL turns text input on with the video subsystem; the keys are wanted raw.
  SDL_StopTextInput();
  displaySocket_ = DisplaySocket(window_);
  mustPresent_ = true;
  mustRedrawAll_ = true;
}

void SdlBackend::CloseScreen() { DestroyWindow(); }

bool SdlBackend::DisplayNamed() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("SDL_VIDEODRIVER") != nullptr;
}

void SdlBackend::SetTitle(std::string_view utf8) {
  title_ = utf8;
  if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlBackend::SetIcon(const std::uint32_t* argb, int width, int height) {
  icon_.assign(argb, argb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  iconWidth_ = width;
  iconHeight_ = height;
  ApplyIcon();
}

void SdlBackend::ApplyIcon() {
  if (window_ == nullptr || icon_.empty()) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon_.data(), iconWidth_, iconHeight_, 32, iconWidth_ * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

void SdlBackend::SetWindowOptions(const WindowOptions& options) {
  options_ = options;
  if (window_ == nullptr) return;
  SDL_SetWindowFullscreen(window_, options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!options_.fullscreen && options_.scale > 0) {
    const int scale = WindowScale(options_.scale);
    SDL_SetWindowSize(window_, ScreenWidth * scale, ScreenHeight * scale);
  }
  mustPresent_ = true;
}

std::optional<WindowOptions> SdlBackend::OptionsInUse() const {
  if (!opened_) return std::nullopt;
  return options_;
}

void SdlBackend::DestroyWindow() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  const bool wasOpen = window_ != nullptr;
  window_ = nullptr;
  displaySocket_ = -1;
  keys_.clear();
  mapper_.Reset();
  if (wasOpen) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  options_.fullscreen = !full;
  mustPresent_ = true;
  mustRedrawAll_ = true;
}

namespace {

// Puts one window pixel of `bytes` bytes (the low bytes of `value`).
inline void PutWindowPixel(std::uint8_t* at, std::uint32_t value, int bytes) {
  if (bytes == 4) {
    std::memcpy(at, &value, 4);
  } else {
    for (int k = 0; k < bytes; ++k) at[k] = static_cast<std::uint8_t>(value >> (8 * k));
  }
}

}  // namespace

// Draws the screen pixels of `r` into the window surface at the layout's
// scale: each screen row is built once and copied to the window rows that
// show it.
void SdlBackend::DrawIntoWindow(SDL_Surface* surface, const Rect& r) {
  const int bytes = surface->format->BytesPerPixel;
  const Rect w = layout_.WindowRect(r);
  if (w.Empty()) return;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  const std::uint8_t* pixels = Pixels();
  for (int y = r.y1; y <= r.y2; ++y) {
    const int firstRow = layout_.Top() + layout_.RowStart(y), endRow = layout_.Top() + layout_.RowStart(y + 1);
    if (firstRow == endRow) continue;
    std::uint8_t* first = base + static_cast<std::size_t>(firstRow) * surface->pitch;
    std::uint8_t* at = first + static_cast<std::size_t>(w.x1) * bytes;
    const std::uint8_t* source = pixels + y * ScreenWidth;
    for (int x = r.x1; x <= r.x2; ++x) {
      const std::uint32_t value = windowColours_[source[x] & 15];
      for (int n = layout_.ColumnStart(x + 1) - layout_.ColumnStart(x); n > 0; --n, at += bytes) {
        PutWindowPixel(at, value, bytes);
      }
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w.x2 - w.x1 + 1) * bytes;
    for (int row = firstRow + 1; row < endRow; ++row) {
      std::memcpy(base + static_cast<std::size_t>(row) * surface->pitch + static_cast<std::size_t>(w.x1) * bytes,
                  first + static_cast<std::size_t>(w.x1) * bytes, rowBytes);
    }
  }
}

// Sends the pixels changed since the last present to the window, and only
// those: they are drawn into the window surface and just their rectangle is
// updated on the display. After a resize, an exposure or a lost surface the
// whole window is drawn again, borders included.
bool SdlBackend::PresentIfChanged() {
  if (!mustPresent_ && shownVersion_ == FrameVersion()) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  Rect r = TakeChangedRect();
  shownVersion_ = FrameVersion();
  mustPresent_ = false;
  if (surface == nullptr) return false;
  if (layout_.WindowWidth() != surface->w || layout_.WindowHeight() != surface->h) mustRedrawAll_ = true;
  const bool all = mustRedrawAll_;
  mustRedrawAll_ = false;
  if (all) {
    layout_ = WindowLayout(surface->w, surface->h);
    for (int c = 0; c < 16; ++c) {
      windowColours_[c] = SDL_MapRGB(surface->format, static_cast<Uint8>(Palette[c] >> 16),
                                     static_cast<Uint8>(Palette[c] >> 8), static_cast<Uint8>(Palette[c]));
    }
    r = {0, 0, ScreenWidth - 1, ScreenHeight - 1};
  }
  if (r.Empty()) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  DrawIntoWindow(surface, r);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const Rect w = layout_.WindowRect(r);
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else if (!w.Empty()) {
    const SDL_Rect rect{w.x1, w.y1, w.x2 - w.x1 + 1, w.y2 - w.y1 + 1};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }
  return true;
}

void SdlBackend::HandleKey(const SDL_Event& event) {
  const int usage = event.key.keysym.scancode;
  const unsigned modifiers = ModifiersFromSdl(event.key.keysym.mod);
  std::optional<KeyPress> key;
  if (event.type == SDL_KEYDOWN) {
    if (IsFullscreenToggle(usage, modifiers) && event.key.repeat == 0) ToggleFullscreen();
    key = mapper_.Press(usage, modifiers, event.key.repeat != 0);
  } else {
    key = mapper_.Release(usage, modifiers);
    // Losing the keyboard releases every key held; that is no tap.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) == 0) key.reset();
  }
  if (key) keys_.push_back(*key);
}

void SdlBackend::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(event);
      break;
    case SDL_QUIT:
      // Closing the window asks to leave, as Esc does on every screen; the
      // program itself decides whether and how it ends, and may ask first.
      keys_.push_back({keys::Esc, 0, true});
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) mapper_.Reset();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_RESTORED) {
        mustPresent_ = true;
        mustRedrawAll_ = true;
      }
      break;
    default:
      break;
  }
}

void SdlBackend::Pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
  lastPump_ = SDL_GetTicks64();
}

// Waits up to `timeout` for input and takes in what came. On X11 the wait
// is a poll of the connection's socket, and SDL's event pump runs only when
// something arrived, so an idle wait costs one wake-up and no more.
void SdlBackend::WaitForInput(std::chrono::microseconds timeout) {
  if (displaySocket_ < 0) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>((timeout.count() + 999) / 1000)) != 0) {
      Handle(event);
      Pump();
    }
    return;
  }
  // Presenting and other calls into SDL may have read events off the
  // socket into the X library's queue, where the socket no longer shows
  // them; a long wait takes them in first.
  if (timeout.count() > IdleWaitMicroseconds || SDL_GetTicks64() - lastPump_ >= PumpEveryMs) {
    Pump();
    if (!keys_.empty()) return;
  }
  pollfd socket{displaySocket_, POLLIN, 0};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  const timespec wait{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count())};
  const bool forever = timeout == std::chrono::microseconds::max();
  if (::ppoll(&socket, 1, forever ? nullptr : &wait, nullptr) > 0) Pump();
}

std::optional<KeyPress> SdlBackend::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void SdlBackend::BeginTimedWait(long polls) {
  waitPolls_ = std::max(polls, 0L);
  waitEnd_ = Clock::now() + std::chrono::microseconds(IdleWaitMicroseconds) * waitPolls_;
}

// How long a poll that finds no key may wait: the rest of a timed wait, or
// one poll's moment outside of one.
std::chrono::microseconds SdlBackend::IdleTimeout() const {
  if (waitPolls_ == 0) return std::chrono::microseconds(IdleWaitMicroseconds);
  return std::max(std::chrono::duration_cast<std::chrono::microseconds>(waitEnd_ - Clock::now()),
                  std::chrono::microseconds(0));
}

KeyPress SdlBackend::PollKey() {
  const bool timed = waitPolls_ > 0;
  if (window_ == nullptr) {
    // Nothing to wait for but the time the polls stand for.
    std::this_thread::sleep_for(IdleTimeout());
    waitPolls_ = timed ? waitPolls_ - 1 : 0;
    if (timed) waitEnd_ = Clock::now();
    return {};
  }
  if (keys_.empty() && !(timed && waitOver_)) {
    // Presenting talks to the display, which may bring events along.
    if (PresentIfChanged()) Pump();
    if (keys_.empty()) WaitForInput(IdleTimeout());
    waitOver_ = timed && Clock::now() >= waitEnd_;
  }
  std::optional<KeyPress> key = TakeKey();
  if (key || waitPolls_ <= 1) {
    waitPolls_ = 0;
    waitOver_ = false;
  } else {
    --waitPolls_;
  }
  return key.value_or(KeyPress{});
}

KeyPress SdlBackend::WaitKey() {
  if (window_ == nullptr) core::Fail(core::PathAccessError, "waiting for a key with no window open");
  for (;;) {
    Pump();
    if (auto key = TakeKey()) return *key;
    PresentIfChanged();
    if (displaySocket_ >= 0) {
      // The same wait on the X connection as a poll's, without an end.
      WaitForInput(std::chrono::microseconds::max());
      continue;
    }
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0)
      core::Fail(core::PathAccessError, std::string("reading the keyboard: ") + SDL_GetError());
    Handle(event);
  }
}

bool SdlBackend::OpenAudio() {
  if (audioTried_) return audio_ != 0;
  audioTried_ = true;
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = ToneRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (audio_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void SdlBackend::Beep() {
  if (!OpenAudio()) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
    return;
  }
  static const std::vector<std::int16_t> tone = Tone();
  const Uint32 bytes = static_cast<Uint32>(tone.size() * sizeof tone[0]);
  // Beeps that come faster than they sound do not pile up.
  if (SDL_GetQueuedAudioSize(audio_) < bytes) SDL_QueueAudio(audio_, tone.data(), bytes);
  beeped_ = true;
}

void SdlBackend::WriteText(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace display

// SPDX-License-Identifier: GPL-2.0-or-later
// The window backend in a real window: what it presents, and how window
// events become keys. Needs an X display (ctest runs these under Xvfb) and
// skips itself without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/sdl_backend.h"
#include "display/window_layout.h"

// The X11 headers come last: their macros (None, KeyPress, ...) would
// rename what the headers above declare.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace display {
namespace {

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    backend_ = std::make_unique<SdlBackend>();
    UseBackend(backend_.get());
    SetGraphicsMode();
    window_ = TheWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (backend_) SetTextMode();
    backend_.reset();
  }

  // The backend's one window.
  static SDL_Window* TheWindow() {
    for (Uint32 id = 1; id < 100; ++id) {
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    }
    return nullptr;
  }

  static void Push(Uint32 type, SDL_Scancode key = SDL_SCANCODE_UNKNOWN, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = mod;
    event.key.state = type == SDL_KEYUP ? SDL_RELEASED : SDL_PRESSED;
    SDL_PushEvent(&event);
  }

  // The window's pixels as the X server has them, 0xRRGGBB.
  std::vector<std::uint32_t> WindowPixels(int& w, int& h) const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::vector<std::uint32_t> pixels;
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return pixels;
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return pixels;
    XWindowAttributes attributes;
    XGetWindowAttributes(x, info.info.x11.window, &attributes);
    w = attributes.width;
    h = attributes.height;
    if (XImage* image = XGetImage(x, info.info.x11.window, 0, 0, w, h, AllPlanes, ZPixmap)) {
      for (int y = 0; y < h; ++y) {
        for (int px = 0; px < w; ++px) pixels.push_back(XGetPixel(image, px, y) & 0xFFFFFF);
      }
      XDestroyImage(image);
    }
    XCloseDisplay(x);
    return pixels;
  }

  // A property of the window as the X server has it: 8-bit items as bytes,
  // 32-bit items (which Xlib hands over as longs) as numbers.
  std::vector<unsigned long> WindowProperty(const char* name, std::string* text = nullptr) const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::vector<unsigned long> values;
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return values;
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, info.info.x11.window, XInternAtom(x, name, False), 0, 1 << 20, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      if (format == 8 && text != nullptr) text->assign(reinterpret_cast<char*>(data), count);
      if (format == 32) {
        const auto* longs = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) values.push_back(longs[i] & 0xFFFFFFFFu);
      }
      XFree(data);
    }
    XCloseDisplay(x);
    return values;
  }
  std::string WindowName() const {
    std::string name;
    WindowProperty("_NET_WM_NAME", &name);
    return name;
  }

  using Point = std::pair<int, int>;

  // Polls (which presents a changed frame) until the window shows each
  // screen pixel in its palette colour at twice the size, or a second has
  // passed; returns the pixels it does not show.
  std::vector<Point> Unshown(const std::vector<Point>& points) {
    std::vector<Point> missing = points;
    for (int tries = 0; tries < 50 && !missing.empty(); ++tries) {
      PollKey();
      int w = 0, h = 0;
      const std::vector<std::uint32_t> pixels = WindowPixels(w, h);
      if (w != 2 * ScreenWidth || h != 2 * ScreenHeight) continue;
      missing.clear();
      for (const auto& [x, y] : points) {
        const std::uint32_t want = Palette[GetPixel(x, y)];
        for (int d = 0; d < 4; ++d) {
          if (pixels[static_cast<std::size_t>((2 * y + d / 2) * w + 2 * x + d % 2)] != want) {
            missing.emplace_back(x, y);
            break;
          }
        }
      }
      SDL_Delay(20);
    }
    return missing;
  }

  std::unique_ptr<SdlBackend> backend_;
  SDL_Window* window_ = nullptr;
};

TEST_F(SdlWindow, OpensAtTwiceTheScreenSize) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 2 * ScreenWidth);
  EXPECT_EQ(h, 2 * ScreenHeight);
}

TEST_F(SdlWindow, PresentsEveryColourThroughThePaletteAndEveryChange) {
  // Sixteen stripes, one per colour, with one-pixel details at the edges.
  for (int c = 0; c < 16; ++c) FillBox(c * 40, 0, c * 40 + 39, 479, c);
  FillBox(0, 0, 0, 0, 15);
  FillBox(639, 479, 639, 479, 1);
  std::vector<Point> points = {{0, 0}, {639, 479}};
  for (int c = 0; c < 16; ++c) points.emplace_back(c * 40 + 20, 240);
  EXPECT_EQ(Unshown(points), std::vector<Point>{});
  FillBox(100, 100, 100, 100, 14);
  EXPECT_EQ(Unshown({{100, 100}}), std::vector<Point>{}) << "a changed frame is presented again";
}

TEST_F(SdlWindow, KeysArriveAsPcKeyCodesWithTheirShiftState) {
  Push(SDL_KEYDOWN, SDL_SCANCODE_B, KMOD_LALT);
  Push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen, not a key
  Push(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_CAPS);
  EXPECT_EQ(PollKey(), std::string("\0\x30", 2));
  EXPECT_EQ(ReadShiftState(), 0x08);
  EXPECT_EQ(PollKey(), "A");
  EXPECT_EQ(ReadShiftState(), 0x00);
  EXPECT_EQ(PollKey(), "");
  EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// A timed wait sleeps through its whole length at once, yet a key typed
// meanwhile wakes it: here a wait of a minute ends with the key.
TEST_F(SdlWindow, AKeyTypedDuringATimedWaitEndsIt) {
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_EQ(SDL_GetWindowWMInfo(window_, &info), SDL_TRUE);
  const std::string type =
      "sleep 0.3; xdotool windowfocus --sync " + std::to_string(info.info.x11.window) + " key x >/dev/null 2>&1";
  int typed = -1;
  std::thread typist([&] { typed = std::system(type.c_str()); });
  const auto start = std::chrono::steady_clock::now();
  BeginTimedWait(20000);  // 60 s
  std::string key;
  for (int poll = 0; poll < 20000 && key.empty(); ++poll) key = PollKey();
  const auto waited = std::chrono::steady_clock::now() - start;
  typist.join();
  ASSERT_EQ(typed, 0) << "xdotool could not type into the window";
  EXPECT_EQ(key, "x");
  EXPECT_LT(waited, std::chrono::seconds(30)) << "the key, not the end of the wait, ended it";
}

// The Esc of a close request says so, and an Esc typed does not.
TEST_F(SdlWindow, ClosingTheWindowAsksToLeaveAsEscDoes) {
  Push(SDL_QUIT);
  EXPECT_EQ(PollKey(), "\x1b");
  EXPECT_TRUE(display::CloseRequested());
  Push(SDL_QUIT);
  EXPECT_EQ(WaitKey(), "\x1b");
  EXPECT_TRUE(display::CloseRequested());
  Push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(WaitKey(), "\x1b");
  EXPECT_FALSE(display::CloseRequested());
}

// After a resize the whole window is drawn again at the new scale with
// black borders, and later changes land at their new place. The window is
// never made smaller than the screen at scale 1, where rows would drop out.
TEST_F(SdlWindow, AResizedWindowShowsTheScreenAtItsNewPlace) {
  for (int c = 0; c < 16; ++c) FillBox(c * 40, 0, c * 40 + 39, 479, c);
  const int sizes[][4] = {{1000, 700, 1000, 700}, {700, 500, 700, 500}, {500, 300, 640, 480}};
  for (const auto& asked : sizes) {
    SCOPED_TRACE(testing::Message() << asked[0] << " x " << asked[1]);
    SDL_SetWindowSize(window_, asked[0], asked[1]);
    const int size[2] = {asked[2], asked[3]};
    FillBox(300, 200, 309, 209, 14);  // a change after the resize
    const WindowLayout layout(size[0], size[1]);
    // Window pixels that must show screen pixels, and two border pixels.
    struct Probe {
      int wx, wy;
      std::uint32_t want;
    };
    std::vector<Probe> probes;
    for (const auto& [x, y] : std::vector<Point>{{20, 240}, {620, 10}, {305, 205}, {0, 0}, {639, 479}}) {
      // A smaller window leaves some screen pixels out; the nearest one
      // shown stands for each.
      int sx = x, sy = y;
      while (layout.ColumnStart(sx + 1) == layout.ColumnStart(sx)) --sx;
      while (layout.RowStart(sy + 1) == layout.RowStart(sy)) --sy;
      const Rect r = layout.WindowRect({sx, sy, sx, sy});
      probes.push_back({r.x1, r.y1, Palette[GetPixel(sx, sy)]});
    }
    if (layout.Left() > 0) probes.push_back({layout.Left() - 1, size[1] / 2, 0});
    if (layout.Top() > 0) probes.push_back({size[0] / 2, layout.Top() - 1, 0});
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    int wrong = -1;
    for (int tries = 0; tries < 50 && wrong != 0; ++tries) {
      PollKey();
      pixels = WindowPixels(w, h);
      wrong = 0;
      if (w != size[0] || h != size[1]) {
        wrong = 1;
      } else {
        for (const Probe& p : probes) wrong += pixels[static_cast<std::size_t>(p.wy) * w + p.wx] != p.want;
      }
      if (wrong != 0) SDL_Delay(20);
    }
    EXPECT_EQ(wrong, 0) << "window " << w << " x " << h;
  }
}

TEST_F(SdlWindow, TextModeClosesTheWindowAndGraphicsOpensANewOne) {
  SetTextMode();
  EXPECT_EQ(TheWindow(), nullptr);
  EXPECT_EQ(PollKey(), "") << "no window, no keys";
  testing::internal::CaptureStdout();
  PrintTextLine("Error code -  62 ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error code -  62 \n");
  SetGraphicsMode();
  window_ = TheWindow();
  ASSERT_NE(window_, nullptr);
  FillBox(0, 0, 639, 479, 4);
  EXPECT_EQ(Unshown({{320, 240}}), std::vector<Point>{});
}

// Title, icon and start options given before the window opens and while it
// is open reach the X server.
TEST_F(SdlWindow, TitleIconAndOptionsReachTheWindow) {
  const std::vector<std::uint32_t> icon = {0xFF0000AA, 0xFFFFFFFF, 0x80FFFF55, 0x00000000, 0xFF000000, 0xFFAAAAAA};
  struct Case {
    bool beforeOpening;
    const char* title;
    WindowOptions options;
    int width;  // of the window; 0 for full screen
  };
  const Case cases[] = {
      {true, "\xEB\x8B\xAC\xEB\xAC\xB4\xEB\xA6\xAC - DALMURI1.SAV - zarnedit", {false, 1}, ScreenWidth},
      {false, "* SAVE\\A B.SAV - zarnedit", {false, 1}, ScreenWidth},
      // Xvfb's 1920 x 1080 desktop has room for twice the screen, not three times.
      {true, "zarnedit", {false, 3}, 2 * ScreenWidth},
      {false, "full", {true, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.beforeOpening) SetTextMode();
    SetWindowTitle(c.title);
    SetWindowIcon(icon, 3, 2);
    SetWindowOptions(c.options);
    if (c.beforeOpening) {
      SetGraphicsMode();
      window_ = TheWindow();
      ASSERT_NE(window_, nullptr);
    }
    for (int tries = 0; tries < 50 && WindowName() != c.title; ++tries) {
      PollKey();
      SDL_Delay(20);
    }
    EXPECT_EQ(WindowName(), c.title);
    std::vector<unsigned long> want = {3, 2};
    want.insert(want.end(), icon.begin(), icon.end());
    EXPECT_EQ(WindowProperty("_NET_WM_ICON"), want);
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    EXPECT_EQ(full, c.options.fullscreen);
    if (c.width > 0) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.width * 3 / 4);
    }
  }
}

}  // namespace
}  // namespace display

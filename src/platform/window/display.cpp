#include "platform/window/display.h"

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <algorithm>
#include <array>
#include <atomic>
#include <span>
#include <thread>

#include "platform/audio/audio_output.h"
#include "platform/base/log.h"
#include "platform/fonts/font_catalog.h"
#include "platform/input/cursor.h"
#include "platform/text/normalize.h"
#include "platform/window/clipboard_image.h"
#include "platform/window/gl_driver.h"

namespace ruvi {
namespace {

constexpr GfxRect kHeadlessScreen = {0, 0, 1024, 768};
constexpr std::string_view kDefaultTitle = "Ruvi";
constexpr int kConsentButton = 1;

bool headless = true;
std::optional<std::string> headlessClipboard;

// The image that this process copied, and what the desktop's clipboard held then: once that changes, someone copied
// something else.
struct CopiedImage {
  ClipboardImage image;
  std::optional<std::string> desktopText;
};
std::optional<CopiedImage> copiedImage;

std::optional<std::string> desktopText() {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* text = SDL_GetClipboardText();
  std::string copy = text;
  SDL_free(text);
  return copy;
}

bool startVideo() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Under X11 an OpenGL ES 1 context comes only through EGL. Without this SDL first loads and then drops the GLX
  // driver, which costs the first frame tens of milliseconds.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

std::string replaced(std::string_view text, char from, char to) {
  std::string result(text);
  std::ranges::replace(result, from, to);
  return result;
}

// The processes that a thread had started, as /proc lists them. Read by a thread that runs while the process may be
// copied for the box, so it takes no lock and allocates nothing.
struct ChildList {
  std::array<pid_t, 32> pids{};
  size_t count = 0;

  static ChildList of(pid_t thread) {
    ChildList list;
    char path[64] = "/proc/self/task/";
    size_t end = 16;
    char digits[16];
    size_t length = 0;
    for (auto rest = static_cast<unsigned long>(thread); rest != 0 || length == 0; rest /= 10) {
      digits[length++] = static_cast<char>('0' + rest % 10);
    }
    while (length > 0) path[end++] = digits[--length];
    for (const char c : std::string_view("/children")) path[end++] = c;
    path[end] = 0;
    const int file = open(path, O_RDONLY);
    if (file < 0) return list;
    char text[512];
    const ssize_t got = read(file, text, sizeof text);
    close(file);
    pid_t pid = 0;
    for (ssize_t at = 0; at < got; ++at) {
      if (text[at] >= '0' && text[at] <= '9') {
        pid = pid * 10 + (text[at] - '0');
      } else if (pid != 0) {
        if (list.count < list.pids.size()) list.pids[list.count++] = pid;
        pid = 0;
      }
    }
    return list;
  }
  bool holds(pid_t pid) const { return std::find(pids.begin(), pids.begin() + count, pid) != pids.begin() + count; }
};

// While the desktop's box waits for a button, the thread that waits for it and the processes it had before; and
// whether the run was asked to end meanwhile.
// Atomics without a lock, which a signal handler may touch.
std::atomic<bool> alertShowing = false;
std::atomic<bool> alertEnding = false;
static_assert(std::atomic<bool>::is_always_lock_free);
pid_t alertThread = 0;
ChildList childrenBeforeAlert;

// Ends the processes that the waiting thread started for the box: the box then answers as dismissed. The library may
// try a second way of showing it once the first has ended, so this runs until the box gives up.
void endAlertProcesses() {
  const ChildList now = ChildList::of(alertThread);
  for (size_t at = 0; at < now.count; ++at) {
    if (!childrenBeforeAlert.holds(now.pids[at])) kill(now.pids[at], SIGKILL);
  }
}

// Answers the button that was chosen.
int showMessage(std::string_view message, std::string_view title, std::span<const SDL_MessageBoxButtonData> buttons) {
  const std::string text = replaced(message, '\r', '\n');
  const std::string heading(title.empty() ? kDefaultTitle : title);
  logLine("{}", text);
  const SDL_MessageBoxData box = {.flags = SDL_MESSAGEBOX_WARNING,
                                  .window = nullptr,
                                  .title = heading.c_str(),
                                  .message = text.c_str(),
                                  .numbuttons = static_cast<int>(buttons.size()),
                                  .buttons = buttons.data()};
  if (headless) return 0;
  // The desktop's box is shown by a copy of this process made for it, in which only this thread goes on: a lock that
  // another thread held as the copy was made stays held there for ever, and this process waits for the copy. The
  // threads that the display starts with, which read the fonts and load the GL driver, are busiest in the first
  // moments, when a movie that cannot be opened is told, so the box waits until they are done.
  gl_WaitForDriver();
  fnt_WaitForFonts();
  int chosen = 0;
  alertThread = gettid();
  childrenBeforeAlert = ChildList::of(alertThread);
  alertShowing = true;
  // The box's copy of this process may be made while this thread runs: it keeps to calls that take no lock.
  std::atomic<bool> answered = false;
  std::thread ender([&answered] {
    constexpr timespec kPause = {0, 20'000'000};
    while (!answered.load()) {
      if (alertEnding) endAlertProcesses();
      nanosleep(&kPause, nullptr);
    }
  });
  const bool shown = SDL_ShowMessageBox(&box, &chosen) == 0;
  answered = true;
  ender.join();
  alertShowing = false;
  return shown && !alertEnding ? chosen : 0;
}

}  // namespace

bool ui_IsHeadless() { return headless; }

void ui_EndAlert() {
  if (alertShowing) alertEnding = true;
}

std::optional<std::string> ui_OpenDisplay() {
  if (!startVideo()) return SDL_GetError();
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver == "offscreen" || driver == "dummy") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return "no display is available";
  }
  headless = false;
  return std::nullopt;
}

bool ui_StartVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  return startVideo();
}

void ui_CloseDisplay() {
  gl_ReleaseDriver();
  audio_CloseDevice();
  ui_ReleaseNativeCursors();
  SDL_Quit();
  headless = true;
}

int ui_GetScreenCount() { return headless ? 1 : SDL_GetNumVideoDisplays(); }

std::optional<ScreenInfo> ui_GetScreenInfo(int index) {
  if (index < 0 || index >= ui_GetScreenCount()) return std::nullopt;
  SDL_Rect bounds;
  if (headless || SDL_GetDisplayBounds(index, &bounds) != 0) return ScreenInfo{kHeadlessScreen};
  return ScreenInfo{{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h}};
}

bool ui_SetScreenDepth(int index, int depth) { return index >= 0 && index < ui_GetScreenCount() && depth > 0; }

void ui_ShowAlert(std::string_view message, std::string_view title) {
  constexpr SDL_MessageBoxButtonData kButtons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"}};
  showMessage(message, title, kButtons);
}

void ui_Beep() {
  if (isatty(STDERR_FILENO)) std::fputc('\a', stderr);
}

bool ui_AskConsent(std::string_view question, std::string_view title) {
  constexpr SDL_MessageBoxButtonData kButtons[] = {{0, kConsentButton, "OK"},
                                                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"}};
  return showMessage(question, title, kButtons) == kConsentButton;
}

// The engine ends lines with CR, and the desktop with LF, or with CR LF for text from another system's program.
std::optional<std::string> ui_ClipboardGetText() {
  if (headless) return headlessClipboard;
  const std::optional<std::string> text = desktopText();
  return text ? std::optional(txt_ConvertLineEnds(*text, LineEnd::CrLf, LineEnd::Cr)) : std::nullopt;
}

void ui_ClipboardSetText(std::string_view text) {
  copiedImage.reset();
  if (headless) {
    headlessClipboard = text;
  } else {
    SDL_SetClipboardText(replaced(text, '\r', '\n').c_str());
  }
}

std::optional<ClipboardImage> ui_ClipboardGetImage() {
  if (copiedImage && !headless && desktopText() != copiedImage->desktopText) copiedImage.reset();
  return copiedImage ? std::optional(copiedImage->image) : std::nullopt;
}

void ui_ClipboardSetImage(ClipboardImage image) {
  if (image.width < 0 || image.height < 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    return;
  }
  // The text that was copied before goes, as it would on a clipboard that carried images.
  if (headless) {
    headlessClipboard.reset();
  } else {
    SDL_SetClipboardText("");
  }
  copiedImage = CopiedImage{std::move(image), headless ? std::nullopt : desktopText()};
}

}  // namespace ruvi

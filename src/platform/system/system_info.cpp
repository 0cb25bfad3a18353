/*
 * Answers questions about the host through uname, sysconf, mallinfo2, GLib's language list and
 * strftime. Nothing is cached, so each call asks the system again. The memory figures build on one
 * another: physical memory is clamped to give the total, and the heap's use is taken from that
 * total to give what is free.
 */
#include "platform/system/system_info.h"

#include <fmt/core.h>
#include <glib.h>
#include <malloc.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ruvi {
namespace {

struct LanguageRow {
  std::string_view code;
  const char* name;
};

// In the order of `Language`.
constexpr LanguageRow kLanguages[] = {{"en", "English"},    {"ja", "Japanese"}, {"fr", "French"},  {"de", "German"},
                                      {"pt", "Portuguese"}, {"it", "Italian"},  {"es", "Spanish"}, {"sv", "Swedish"},
                                      {"zh", "Chinese"},    {"ko", "Korean"},   {"ar", "Arabic"},  {"he", "Hebrew"},
                                      {"", "Other"}};

utsname systemNames() {
  utsname names{};
  uname(&names);
  return names;
}

// Builds the string from the buffer and the count that strftime returns, so a result too long for
// the buffer, for which it returns 0, comes out empty.
std::string formatNow(const char* format) {
  const time_t now = time(nullptr);
  tm local{};
  char text[128];
  return {text, strftime(text, sizeof text, format, localtime_r(&now, &local))};
}

}  // namespace

std::string shell_GetSystemName() { return systemNames().sysname; }

std::string sys_PlatformString() {
  const utsname names = systemNames();
  int major = 0, minor = 0, patch = 0;
  // Parts that do not parse stay 0: "6.1.0-18-amd64" gives 6, 1, 0 and "6.1-rc3" also gives 6.1.0.
  std::sscanf(names.release, "%d.%d.%d", &major, &minor, &patch);
  return fmt::format("{} {}.{}.{}", names.sysname, major, minor, patch);
}

std::string sys_DeviceModel() { return systemNames().machine; }

uint64_t mem_GetPhysicalMemory() { return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE); }

// Clamped before the cast, since a machine with 8 GB would overflow 32 bits; it reports
// 2147483647.
int32_t mem_GetTotalMemory() { return static_cast<int32_t>(std::min<uint64_t>(mem_GetPhysicalMemory(), INT32_MAX)); }

// Subtracts in 64 bits, so a heap that has outgrown the clamped total goes negative and then rises
// to the floor, instead of wrapping.
int32_t mem_GetFreeMemory() {
  constexpr int64_t kLeastFree = 1024;
  const auto heap = mallinfo2();
  return static_cast<int32_t>(
      std::max(kLeastFree, mem_GetTotalMemory() - static_cast<int64_t>(heap.uordblks + heap.hblkhd)));
}

Language txt_GetSystemLanguage() {
  const std::string_view locale = g_get_language_names()[0];
  if (locale == "C" || locale.starts_with("C.") || locale == "POSIX") return Language::English;
  // A prefix match lets territory and encoding follow the code: "de_AT.UTF-8" stops at row 3,
  // which the cast turns into German.
  const auto row = std::ranges::find_if(kLanguages, [&](const LanguageRow& r) { return locale.starts_with(r.code); });
  return static_cast<Language>(row - kLanguages);
}

std::string txt_GetLanguageName(Language language) { return kLanguages[static_cast<size_t>(language)].name; }

std::string clk_DateText(DateForm form) {
  return formatNow(form == DateForm::Short ? "%-m/%-d/%y" : form == DateForm::Long ? "%A, %B %d, %Y" : "%a, %b %d, %Y");
}

std::string clk_TimeText(DateForm form) { return formatNow(form == DateForm::Long ? "%-I:%M:%S %p" : "%-I:%M %p"); }

}  // namespace ruvi

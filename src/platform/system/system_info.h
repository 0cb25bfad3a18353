// Facts about the machine, its language and its calendar.
#pragma once

#include <cstdint>
#include <string>

namespace ruvi {

std::string shell_GetSystemName();
// The system's name and version, as "Linux 6.1.0".
std::string sys_PlatformString();
std::string sys_DeviceModel();

uint64_t mem_GetPhysicalMemory();
// What the runtime assumes that it may use, and how much of that is left (at least 1024 bytes).
int32_t mem_GetTotalMemory();
int32_t mem_GetFreeMemory();

enum class Language {
  English,
  Japanese,
  French,
  German,
  Portuguese,
  Italian,
  Spanish,
  Swedish,
  Chinese,
  Korean,
  Arabic,
  Hebrew,
  Other
};

Language txt_GetSystemLanguage();
std::string txt_GetLanguageName(Language language);

enum class DateForm { Short = 0, Abbreviated = 1, Long = 2 };

// The local date and time now; only the long form of the time has seconds.
std::string clk_DateText(DateForm form);
std::string clk_TimeText(DateForm form);

}  // namespace ruvi

#include "3d/script/host/language_tools.h"

#include <array>

#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

// Bytes 0x80 to 0xFF of Mac Roman in Windows-1252: the same character where both sets have it, else a byte of
// Windows-1252 that Mac Roman does not use.
constexpr std::array<uint8_t, 128> kMacRomanHigh = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8, 0xEA, 0xEB, 0xED,
    0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC, 0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95,
    0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x80, 0xC6, 0xD8, 0x81, 0xB1, 0x8D, 0x8E, 0xA5, 0xB5, 0x8F, 0x90, 0xDE,
    0xFE, 0x9D, 0xAA, 0xBA, 0xA6, 0xE6, 0xF8, 0xBF, 0xA1, 0xAC, 0xB2, 0x83, 0xB3, 0xFD, 0xAB, 0xBB, 0x85, 0xA0, 0xC0,
    0xC3, 0xD5, 0x8C, 0x9C, 0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xBE, 0xFF, 0x9F, 0xBD, 0xA4, 0x8B, 0x9B, 0x8A,
    0x9A, 0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4, 0xAD, 0xD2,
    0xDA, 0xDB, 0xD9, 0xD0, 0x88, 0x98, 0xAF, 0xBC, 0xDD, 0xD7, 0xB8, 0x9E, 0xF0, 0xB9,
};

struct KnownLanguage {
  int32_t script;
  CodePage codePage;
  uint16_t language;
};

// Languages whose names a file may declare, by the script that writes them and the code page of that script.
constexpr KnownLanguage kKnownLanguages[] = {
    {1, 932, 1041},  {25, 936, 2052}, {2, 950, 1028},  {3, 949, 1042},
    {5, 1255, 1037}, {4, 1256, 1025}, {6, 1253, 1032}, {7, 1251, 1049},
};

// A script for the encoding's language, or 0 for text that Western encodings write.
int32_t scriptOf(const QLXTextEncoding& encoding) {
  if (encoding.encoding == textencoding::kMacRoman) return encoding.language;
  if (encoding.encoding != textencoding::kWindows) return 0;
  for (const KnownLanguage& known : kKnownLanguages) {
    if (known.language == encoding.language) return known.script;
  }
  return 0;
}

// The code page in which a file's names are written: that of the language a Windows file declares, else the
// system's, in which Western names stand once Mac Roman has been turned into it.
CodePage codePageOf(const QLXTextEncoding& encoding) {
  if (encoding.encoding == textencoding::kWindows) {
    for (const KnownLanguage& known : kKnownLanguages) {
      if (known.language == encoding.language) return known.codePage;
    }
  }
  return txt_GetSystemCodePage();
}

}  // namespace

uint8_t qlxMacRomanToWindows(uint8_t byte) { return byte < 0x80 ? byte : kMacRomanHigh[byte - 0x80]; }

QLXRESULT CQLXZunLanguageTools::ConvertName(const std::string& source, std::string& destination) {
  if (file_.encoding == textencoding::kUnicode) {
    // Names that the player once saved as another writer's file had them, in the system's code page, stand under
    // the same declaration: text that is no UTF-8 is read in that code page.
    if (!txt_IsValidUtf8(destination)) destination = txt_SystemToUtf8(destination);
    return qlx::kOk;
  }
  if (scriptOf(engine_) != 0 || scriptOf(file_) != 0) {
    destination = source;
  } else if (engine_.encoding != file_.encoding) {
    destination = source;
    if (file_.encoding == textencoding::kMacRoman) {
      for (char& c : destination) c = static_cast<char>(qlxMacRomanToWindows(static_cast<uint8_t>(c)));
    }
  }
  // The engine's names are UTF-8, as scripts give them and the writer declares them.
  destination = txt_ToUtf8(destination, codePageOf(file_)).value_or(txt_SystemToUtf8(destination));
  return qlx::kOk;
}

}  // namespace ruvi

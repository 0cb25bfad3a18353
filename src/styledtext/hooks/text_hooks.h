// The default text hooks of style records and paragraph formats: measuring, character classes, drawing, tab
// positions and decorations. The view lays out and draws the text itself, so measured widths are zero and the
// drawing primitives draw nothing; classes and tab positions are exact.
#pragma once

#include <cstdint>

namespace ruvi {

struct SteDocument;
struct SteStyleRecord;
struct SteStyleWalker;

// Bits of a character-class answer.
enum SteCharClassBit : uint64_t {
  kClassBlank = 0x1,
  kClassHyphenRequest = 0x2,
  kClassWordSeparator = 0x4,
  kClassWordChars = 0x30,
  kClassWordRequest = 0x36,
  kClassControl = 0x40,
  kClassDelete = 0x80,
  kClassParagraphBreak = 0x100,
  kClassUnitStart = 0x800,
  kClassContinuation = 0x3000,
  kClassDecimal = 0x80000,
  kClassNoSpecial = 0x200000,
  kClassUnit = 0x2000000,
  kClassQuote = 0x4000000,
  kClassSingleQuote = 0x8000000,
  kClassQuoteRequest = 0x3C000000,
};

// Measured character types.
enum SteCharType : uint16_t {
  kTypeSpace = 1,
  kTypeControl = 0x40,
  kTypeUnitSeparator = 0x48,
  kTypeParagraph = 0x140,
  kTypeLineBreak = 0x240,
  kTypeTab = 0x440,
  kTypeCellTab = 0x4040,
  kTypeFormFeed = 0x8040,
  kTypeSubRefAnchor = 0x00C0,
};

uint64_t ste_DefaultCharClass(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t blockStart,
                              int64_t blockLength, int64_t position, uint64_t mask);
void ste_DefaultMeasure(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t length,
                        int64_t addedSpacing, int64_t* positions, uint16_t* types);
void ste_DefaultDraw(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t length, int64_t baseline,
                     int64_t left);
// Where the text after a tab starts; `tabIndex` gets the stop's index | 0x8000, or 0.
int64_t ste_DefaultTabPosition(SteDocument& document, SteStyleWalker& walker, int64_t current, int64_t lineLeft,
                               int64_t lineRight, const char* following, int64_t count, const int64_t* positions,
                               int64_t& tabIndex);
uint64_t ste_DecorationFlags(const SteDocument& document, const SteStyleRecord& style);

// The byte at an offset; 0 past the end.
char ste_ByteAt(SteDocument& document, int64_t offset);

}  // namespace ruvi

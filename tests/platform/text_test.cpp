#include "platform/text/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <vector>

#include "platform/text/encoding.h"

namespace ruvi {

TEST(Text, ValidatesAndRepairsUtf8) {
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xEF\xBF\xBE", "\xE2\x82", "\x80"}) {
    EXPECT_FALSE(txt_IsValidUtf8(bad)) << bad;
  }
  EXPECT_TRUE(txt_IsValidUtf8("aé€😀"));
  EXPECT_EQ(txt_RepairUtf8("a\xE2\x82!"), "a\uFFFD\uFFFD!");
  EXPECT_EQ(txt_CountChars("aé€😀"), 4u);
  EXPECT_EQ(txt_Truncate("a€", 3), "a");
  EXPECT_TRUE(txt_EqualNoCase("ÉCOLE", "école"));
}

TEST(Text, ConvertsCodePages) {
  EXPECT_EQ(txt_SystemToUtf8("\x80\xE9"), "€é");
  EXPECT_EQ(txt_FromUtf8("é語", *txt_LookupCharset("Latin1")), "\xE9?");
  EXPECT_EQ(txt_FromUtf8("語", kCodePageMacRoman, Unconvertible::Fail), std::nullopt);
  for (const Charset& charset : txt_CharsetTable()) {
    EXPECT_EQ(txt_ToUtf8(txt_FromUtf8("Ab", charset.codePage).value_or(""), charset.codePage), "Ab") << charset.name;
  }
}

// The system's converter from one set to another, going on past what it cannot convert as the engine does: a byte of
// a single-byte set becomes U+FFFD, a character of UTF-8 becomes "?".
class SystemConverter {
 public:
  SystemConverter(const char* to, const char* from)
      : state_(iconv_open(to, from)), toUtf8_(std::string_view(to) == "UTF-8") {}
  ~SystemConverter() { iconv_close(state_); }

  std::optional<std::string> operator()(std::string_view text, Unconvertible unconvertible) {
    iconv(state_, nullptr, nullptr, nullptr, nullptr);
    std::string output, block(4 * text.size() + 4, '\0');
    while (true) {
      char* in = const_cast<char*>(text.data());
      size_t left = text.size(), room = block.size();
      char* out = block.data();
      iconv(state_, &in, &left, &out, &room);
      output.append(block.data(), out);
      text.remove_prefix(text.size() - left);
      if (text.empty() || unconvertible == Unconvertible::Fail) break;
      output += toUtf8_ ? "\uFFFD" : "?";
      text.remove_prefix(toUtf8_ ? 1 : txt_NextChar(text, 0));
    }
    return text.empty() ? std::optional(output) : std::nullopt;
  }

 private:
  iconv_t state_;
  bool toUtf8_;
};

// Windows Latin and Mac Roman convert as the system's converter does: every byte of them, every scalar, with the tag
// characters that it leaves out, and broken UTF-8 of every lead and second byte. The converter goes through the whole
// rest of its input at each character that it stops at, so the UTF-8 goes to it in runs.
TEST(Text, ConvertsTheCommonSetsAsTheSystemConverterDoes) {
  const struct {
    CodePage codePage;
    const char* name;
  } kSets[] = {{kCodePageWindowsLatin, "CP1252"}, {kCodePageMacRoman, "MACINTOSH"}};
  constexpr char32_t kFirstTag = 0xE0000, kLastTag = 0xE007F;
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  std::vector<std::string> scalars(1), broken;
  for (char32_t scalar = 0; scalar < 0x110000; ++scalar) {
    if (scalar >= 0xD800 && scalar <= 0xDFFF) continue;
    if (scalar % 32 == 0) scalars.emplace_back();
    txt_AppendScalar(scalars.back(), scalar);
  }
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int second = 0; second < 0x100; ++second) {
      std::string& run = broken.emplace_back();
      for (const std::string_view rest : {"", "\x80", "\xBF", "\x80\x80", "\xBF\xBF", "\x80x", "x\x80"}) {
        run += static_cast<char>(lead);
        run += static_cast<char>(second);
        run += rest;
        run += 'x';
      }
    }
  }
  for (const auto& [codePage, name] : kSets) {
    SystemConverter toUtf8("UTF-8", name), fromUtf8(name, "UTF-8");
    EXPECT_EQ(txt_ToUtf8(bytes, codePage), toUtf8(bytes, Unconvertible::Replace)) << name;
    for (const char byte : bytes) {
      const std::string_view one(&byte, 1);
      EXPECT_EQ(txt_ToUtf8(one, codePage, Unconvertible::Fail), toUtf8(one, Unconvertible::Fail))
          << name << " " << int{static_cast<uint8_t>(byte)};
    }
    for (const auto* runs : {&scalars, &broken}) {
      for (const std::string& run : *runs) {
        ASSERT_EQ(txt_FromUtf8(run, codePage), fromUtf8(run, Unconvertible::Replace)) << name << " " << run;
      }
    }
    // Alone, each scalar of the first plane, where both sets' characters lie, and of the tags.
    for (const std::string& run : scalars) {
      const char32_t first = txt_DecodeScalar(run).value_or(0);
      if (first >= 0x10000 && (first < kFirstTag || first > kLastTag)) continue;
      for (size_t at = 0; at < run.size(); at = txt_NextChar(run, at)) {
        const std::string_view one = std::string_view(run).substr(at, txt_NextChar(run, at) - at);
        ASSERT_EQ(txt_FromUtf8(one, codePage, Unconvertible::Fail), fromUtf8(one, Unconvertible::Fail))
            << name << " " << one;
      }
    }
  }
}

TEST(Text, FormatsAndParsesNumbers) {
  EXPECT_EQ(txt_FormatFloat(4, 1.5), "1.5000");
  EXPECT_EQ(txt_FormatFloat(-4, 1.5), "1.5");
  EXPECT_EQ(txt_FormatFloat(0, 1.6), "2");
  EXPECT_EQ(txt_ParseNumber(" -1.5e2"), -150);
  for (const char* bad : {"", "1x", "nan", "1 2", "-"}) EXPECT_FALSE(txt_ParseNumber(bad)) << bad;
}

// Text that comes in pieces reads as it does whole, wherever the pieces are cut: in a character, in a byte-order
// mark, in a designation of ISO-2022-JP or a run of UTF-7, and with an empty piece between. After the last piece the
// state is the first again, and a character that the last piece cut short reads as U+FFFD.
TEST(Text, ADecoderReadsTextInPiecesAsItReadsItWhole) {
  const struct {
    CodePage codePage;
    std::string bytes;
  } cases[] = {
      {kCodePageUtf16Little, std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8)},
      {kCodePageUtf16Little, std::string("\xFF\xFE"
                                         "A\0\xE9\0\x3D\xD8\x00\xDE",
                                         10)},
      {kCodePageUtf16Big, std::string("\xFE\xFF\0A\0\xE9\xD8\x3D\xDE\x00", 10)},
      {*txt_LookupCharset("iso-2022-jp"), "a\x1B$BF|K\\\x1B(Bb"},
      {*txt_LookupCharset("utf-7"), "a+ZeVnLA-b"},
      {*txt_LookupCharset("gb18030"), "a\x81\x30\x86\x38\xD6\xD0"},
  };
  for (const auto& [codePage, bytes] : cases) {
    const std::string whole = txt_ToUtf8(bytes, codePage).value();
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      TextDecoder decoder(codePage);
      std::string text = decoder.decode(bytes.substr(0, cut), false).value();
      text += decoder.decode("", false).value();
      text += decoder.decode(bytes.substr(cut), true).value();
      EXPECT_EQ(text, whole) << codePage << " cut at " << cut;
    }
    TextDecoder decoder(codePage);
    std::string text;
    for (const char byte : bytes) text += decoder.decode(std::string(1, byte), false).value();
    EXPECT_EQ(text + decoder.decode("", true).value(), whole) << codePage << " a byte at a time";
    EXPECT_EQ(decoder.decode(bytes, true), whole) << codePage << " again";
  }
  TextDecoder jis(*txt_LookupCharset("iso-2022-jp"));
  EXPECT_EQ(jis.decode("\x1B$BF|", true), "\xE6\x97\xA5");
  EXPECT_EQ(jis.decode("F|\x1B$BF", true), "F|\uFFFD");
}

}  // namespace ruvi

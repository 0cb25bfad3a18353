// The application around the player: its texts, message window, alerts, cursor, palettes and script reader.

#include "host/movie/movie_object.h"
#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/host/player.h"
#include "interfaces/host/sound.h"
#include "interfaces/host/utilities.h"
#include "movie/modules/upcalls.h"
#include "platform/engine/engine_record.h"
#include "platform/files/path_search.h"
#include "platform/resources/resources.h"
#include "platform/window/display.h"
#include "player/sprites/channel_cursors.h"
#include "script/compiler/lexer.h"
#include "script/trace/format_out.h"

namespace ruvi {
namespace {

// Answers a module's requests about the application and lends it a reader for script text.
// ApplicationServices keeps no fields: each request finds the engine, VM or stage that is calling
// at that moment. A reader's place lives in the caller's MmTextReader, which must first be filled
// by ReaderFromHandle or ReaderFromBuffer. Each later read passes through withLexer, which opens a
// lexer on the text, moves it to the stored place and stores the new place afterwards. The alert
// at the end stands apart and serves the host itself.
constexpr int32_t kAlertTitleString = 1402;
// The error code is added to this base, so a code of 1 reads string 5200.
constexpr int32_t kPlixErrorStrings = 5199;

// Modules address these by position, from 0 for systemWin to 10 for vga, so reordering changes
// what an index means to them.
constexpr Symbol kBuiltInPalettes[] = {sym::systemWin, sym::systemWinVnt4, sym::systemMac, sym::rainbow,
                                       sym::grayscale, sym::pastels,       sym::vivid,     sym::ntsc,
                                       sym::metallic,  sym::web216,        sym::vga};

class ApplicationServices final : public Service<IZunAppInfo, IZunVtVersionInfo, IZunVtMessageOutput, IZunVtNetAccess,
                                                 IZunVtCursor, IZunVtPalettes> {
 public:
  ZunResult GetInfo(AppInfo item, std::string& text) override {
    const EngineRecord* engine = callingEngine();
    // The item is cast by number alone, so AppInfo and EnvironmentString must keep their values in
    // step.
    return engine ? shell_GetEnvironmentString(*engine, static_cast<EnvironmentString>(item), text) : kErrInternal;
  }

  ZunResult WriteText(std::string_view text) override {
    std::string lines(text);
    // Line ends go out as carriage returns: "a\nb" is sent as "a\rb".
    std::ranges::replace(lines, '\n', '\r');
    zvq_TraceOut(callingVm(), "%p", lines);
    return kOk;
  }
  ZunResult WriteText2(std::string_view text) override { return WriteText(text); }

  ZunResult CheckUrlAccess(std::string_view url) override {
    // A refused URL gives the same code as the fallback handed to inMovie, so the caller cannot
    // tell the two apart.
    return inMovie(callingStage(), kErrBadParam,
                   [&](StageContext&) { return path_IsUrlAllowed(url) ? kOk : kErrBadParam; });
  }

  ZunResult SetCursor(int32_t channel, int32_t cursor, const MovieMemberRef* bitmap,
                      const MovieMemberRef* mask) override {
    ChannelCursor wanted;
    wanted.number = cursor;
    // Bitmap and mask are each optional; one that is null leaves its default in `wanted`.
    if (bitmap) wanted.member = *bitmap;
    if (mask) wanted.mask = *mask;
    return withCallingVm([&](VmContext& vm) { return plr_SetChannelCursor(vm, channel, wanted), kOk; });
  }

  int32_t GetPaletteCount() override { return std::ssize(kBuiltInPalettes); }
  ZunResult GetPaletteSymbol(int32_t index, Symbol& palette) override {
    const bool known = index >= 0 && index < GetPaletteCount();
    // The output is written in both cases: index 11 or -1 yields sym::nothing along with the
    // error.
    palette = known ? kBuiltInPalettes[index] : sym::nothing;
    return known ? kOk : kErrBadParam;
  }
  // This platform has no palette objects to make one of.
  ZunResult GetPalette(Symbol, void*& platformPalette) override {
    platformPalette = nullptr;
    return kErrBadParam;
  }
};

struct ReaderState {
  // Holding the reference keeps the text alive for as long as the reader's state exists.
  Ref<MemHandle> text;
  size_t position = 0;
};

// Runs `work` on a lexer at the reader's place, in the movie's dialect.
template <class Work>
ZunResult withLexer(IZunVtMovie& movie, MmTextReader& reader, Work work) {
  // The pointer form of any_cast gives null instead of throwing when the reader was never filled
  // or holds another type.
  auto* state = std::any_cast<ReaderState>(&reader.state);
  if (!state) return kErrBadParam;
  return inScriptEnv(host_MovieFromInterface(movie), [&](MovieScriptEnv& env) {
    LexerState lexer = ocmp_OpenSourceText(asText(state->text->bytes()), lexerOptionsOf(env.vm()));
    // The handle may have been resized since the last read, so the stored place is limited to the
    // text: place 40 in a text now 25 long starts at 25, its end.
    lexer.position = std::min(state->position, lexer.source.size());
    work(lexer);
    // Work that takes the lexer by reference moves the reader; work that takes a copy leaves it
    // where it was.
    state->position = lexer.position;
    return kOk;
  });
}

class HostCallbackServices final : public Service<IZunVtHostCallbacks> {
 public:
  ZunResult ReaderFromHandle(MmTextReader& reader, Ref<MemHandle> text) override {
    if (!text) return kErrBadParam;
    // The whole reader is replaced, so one used before starts again at position 0 and keeps
    // nothing of its old text.
    reader = {ReaderState{std::move(text)}, {}};
    return kOk;
  }
  ZunResult ReaderFromBuffer(MmTextReader& reader, std::string_view text) override {
    return ReaderFromHandle(reader, makeRef<MemHandle>(asBytes(text)));
  }
  ZunResult ReaderSkipLine(IZunVtMovie& movie, MmTextReader& reader) override {
    return withLexer(movie, reader, ocmp_SkipLine);
  }
  // The literal itself says what kind it is.
  ZunResult ReaderReadValue(IZunVtMovie& movie, MmTextReader& reader, int32_t, ScriptValue& value) override {
    // Only the lambda writes `value`, so a failure before it runs leaves the caller's value alone.
    return withLexer(movie, reader, [&](LexerState& lexer) { value = tokenValue(ocmp_NextToken(lexer)); });
  }
  ZunResult ReaderReadToken(IZunVtMovie& movie, MmTextReader& reader) override {
    return withLexer(movie, reader, [&](LexerState& lexer) { reader.token = ocmp_ScanWord(lexer).text; });
  }
  bool ReaderAtEnd(IZunVtMovie& movie, MmTextReader& reader) override {
    // Starts as true so that a reader that cannot be opened counts as ended, and a loop reading to
    // the end stops.
    bool atEnd = true;
    withLexer(movie, reader, [&](LexerState& lexer) { atEnd = ocmp_AtEnd(lexer); });
    return atEnd;
  }
  size_t ReaderNextLine(IZunVtMovie& movie, MmTextReader& reader) override {
    size_t next = 0;
    // The lexer is taken by value on purpose: the skip moves only the copy. A reader at 10 whose
    // next line begins at 25 answers 25 and stays at 10. Failure answers 0.
    withLexer(movie, reader, [&](LexerState ahead) {
      ocmp_SkipLine(ahead);
      next = ahead.position;
    });
    return next;
  }
  // Our shell supplies none of them.
  ZunResult ForwardCallback(ForwardedCallback, std::span<const int64_t>) override { return kErrNotImplemented; }
};

}  // namespace

void* queryApplicationServices(const ZunID& id, Ref<IZunUnknown>& holder) {
  return queryAmong<ApplicationServices, HostCallbackServices>(id, holder);
}

void host_AlertPlixError(PlixError code, std::string_view first, std::string_view second) {
  constexpr std::string_view kPlace = "%s";
  std::string message = res_GetString(kPlixErrorStrings + static_cast<int32_t>(code));
  size_t at = 0;
  for (const std::string_view text : {first, second}) {
    // The search resumes behind the inserted text, so a "%s" within it is not filled again: "%s
    // needs %s" with "a%s" and "b" becomes "a%s needs b". Texts without a place left are dropped.
    at = message.find(kPlace, at);
    if (at == std::string::npos) break;
    message.replace(at, kPlace.size(), text);
    at += text.size();
  }
  ui_ShowAlert(message, res_GetString(kAlertTitleString));
}

}  // namespace ruvi

/*
 * Checks the interfaces that the host offers to modules, called the way a module calls them. A
 * fixture starts an authoring session, fetches services from the registry and works on the active
 * movie, while scripts run in the same session prepare state and show what a call did. Much of it
 * is about refusals: which result code comes back, what the output argument holds afterwards, and
 * that nothing stays locked, moved or changed. Several tests end the session early to see how
 * objects behave that outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "container/chunk_file.h"
#include "graphics/codecs/image_io.h"
#include "graphics/mask/mask.h"
#include "graphics/port/port.h"
#include "host/graphics/draw_targets.h"
#include "host/host_module.h"
#include "interfaces/host/cast.h"
#include "interfaces/host/images.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/object_refs.h"
#include "interfaces/host/player.h"
#include "interfaces/host/results.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/score_access.h"
#include "interfaces/host/sound.h"
#include "interfaces/host/text_services.h"
#include "interfaces/host/utilities.h"
#include "interfaces/host/values.h"
#include "interfaces/receptors.h"
#include "interfaces/sound_engine.h"
#include "movie/cast/cast_table.h"
#include "movie/modules/upcalls.h"
#include "platform/audio/audio_output.h"
#include "platform/files/files.h"
#include "platform/files/path_search.h"
#include "platform/files/save_faults.h"
#include "player/core/player_core.h"
#include "player/members/member_props.h"
#include "player/records/script_env.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "support/headless_player.h"
#include "support/temp_folder.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

// Each test gets its own session, started with the fixture, so members and settings do not carry
// over between tests.
class Host : public testing::Test {
 protected:
  template <class Interface>
  static Ref<Interface> service() {
    // The registry is asked for the interface itself, so this works for any service it provides,
    // also after the session has ended.
    return query<Interface>(reg_GetRegistry());
  }

  static Ref<IZunVtMovie> movie() {
    Ref<IZunVtMovie> active;
    EXPECT_EQ(service<IZunVtPlayer>()->GetActiveMovie(active), kOk);
    return active;
  }

  // As a script prints it.
  std::string shown(const ScriptValue& value) {
    // The value goes into a global and a script prints it, so the checks compare the script form,
    // such as "point(1, 2)", and not the C++ one.
    service<IZunVtPlayer>()->SetGlobalValue(sym_NameStoreFind("gShown"), value);
    return session->run("global gShown\nput gShown");
  }

  // Holds one write, the result code expected for it, and what a read must show afterwards.
  struct PropertyCase {
    Symbol name;
    ScriptValue written;
    ZunResult result;
    const char* read;
  };
  // The cases run in order on one object, and a read follows every write, refused ones too. A
  // refused write must leave the earlier value: tempo 0 is out of range, and the tempo still reads
  // 30.
  void check(IZunMmPropOwner& owner, std::initializer_list<PropertyCase> cases) {
    for (const PropertyCase& c : cases) {
      // Names the property in a failure message, since the checks below share their lines among
      // all cases.
      SCOPED_TRACE(sym_GetName(c.name));
      ScriptValue value;
      EXPECT_EQ(owner.SetProp(c.name, c.written), c.result);
      EXPECT_EQ(owner.GetProp(c.name, value), kOk);
      EXPECT_EQ(shown(value), c.read);
    }
  }

  // An optional, so that a test can end the session with reset() while it still holds objects from
  // it.
  std::optional<AuthoringSession> session{std::in_place};
};

TEST_F(Host, ValuesConvertOrAnswerTheirCode) {
  const auto utils = service<IZunMmUtils>();
  const auto lists = query<IZunMmList>(utils);
  // Starts at 7 to show that a failed conversion leaves the output alone.
  int64_t number = 7;
  ScriptValue list, item;
  EXPECT_EQ(utils->ValueToInteger("text", number), kErrIntegerExpected);
  EXPECT_EQ(number, 7);
  ASSERT_EQ(lists->NewList(list), kOk);
  EXPECT_EQ(lists->Append(list, utils->PointToValue({1, 2})), kOk);
  // Positions count from 1, so 2 is past the end of a list with one item.
  EXPECT_EQ(lists->GetAt(list, 2, item), kErrOutOfRange);
  EXPECT_EQ(lists->GetAt(list, 1, item), kOk);
  EXPECT_EQ(utils->ValueType(item), MmValueType::Point);
  // Something that is not a list has the count -1.
  EXPECT_EQ(lists->Count(5), -1);
  // Failures are result codes, and leave no script error behind.
  ScriptValue other;
  ASSERT_EQ(lists->NewList(other), kOk);
  // Setting position 2 of an empty list makes the list grow to reach it. The far position below is
  // refused instead.
  EXPECT_EQ(lists->SetAt(other, 2, "c"), kOk);
  EXPECT_EQ(lists->GetAt(other, 2, item), kOk);
  EXPECT_EQ(item.text(), "c");
  // A property cannot be added to a list that has no properties.
  EXPECT_NE(lists->AddProp(other, 1, 1), kOk);
  EXPECT_NE(lists->SetAt(other, 1 << 30, 1), kOk);
  EXPECT_FALSE(session->engine().env().vm().failed());
  EXPECT_EQ(shown(list), "[point(1, 2)]");
  // The text ends at the first zero byte, so the "c" is dropped.
  EXPECT_EQ(shown(utils->StringHandleToValue(makeRef<MemHandle>(Bytes{'a', 'b', 0, 'c'}))), "\"ab\"");
  EXPECT_TRUE(utils->StringHandleToValue(nullptr).isVoid());

  // A negative time comes back exactly, neither clamped to zero nor rounded.
  EXPECT_EQ(service<IZunMmDate>()->ValueToTime(service<IZunMmDate>()->TimeToValue(-86401), number), kOk);
  EXPECT_EQ(number, -86401);
  // The 3D module is always there, so a matrix becomes its transform value.
  EXPECT_EQ(service<IZunMmVectorServices>()->MatrixToTransform({}, item), kOk);
  EXPECT_TRUE(shown(item).starts_with("transform(")) << shown(item);
  // A built-in palette is a member reference with negative numbers and becomes its symbol.
  EXPECT_EQ(service<IZunVtValue>()->MemberRefToValue({-1, -8}, item), kOk);
  EXPECT_EQ(shown(item), "#web216");
  const auto references = service<IZunVtValue>();
  // Neither number fits in 16 signed bits. Cut down to them, 65537 would turn into 1 and -32769
  // into 32767, both plausible numbers, so they have to be refused. The item then still holds the
  // palette.
  for (const int32_t wide : {65537, -32769}) {
    EXPECT_EQ(references->SpriteNumToValue(wide, item), kErrOutOfRange);
    EXPECT_EQ(references->SoundChannelToValue(wide, item), kErrOutOfRange);
    EXPECT_EQ(references->CastLibNumToValue(wide, item), kErrOutOfRange);
  }
  EXPECT_EQ(shown(item), "#web216");

  const auto images = service<IZunMmImage>();
  ASSERT_EQ(images->NewImage(4, 4, 32, 0, nullptr, item), kOk);
  EXPECT_EQ(images->SetPixelInteger(item, 1, 1, 0x123456), kOk);
  EXPECT_EQ(images->GetPixelInteger(item, 1, 1, number), kOk);
  // The top byte is masked off, since just the colour is compared.
  EXPECT_EQ(number & 0xFFFFFF, 0x123456);
}

TEST_F(Host, TextIsWrittenLiterallyAndConverted) {
  // The percent sign, the "s" and the backslash must come out as written, and the 2000 letters
  // show that long text is not cut.
  const std::string text = "100%s \\n" + std::string(2000, 'x');
  service<IZunVtMessageOutput>()->WriteText(text + "\n");
  // The script does nothing; run returns the output waiting to be read, without its last line end.
  EXPECT_EQ(session->run("nothing"), text);
  std::string converted;
  // "é" has a place in the code page, 0xE9, and the Chinese character has none, so the given
  // substitute "*" stands in for it.
  EXPECT_EQ(service<IZunCharset>()->FromUtf8("windows-1252", "é\u4E00", converted, '*'), kOk);
  EXPECT_EQ(converted, "\xE9*");
  EXPECT_EQ(service<IZunCharset>()->ToUtf8("none such", "a", converted), kErrBadParam);
}

TEST_F(Host, MovieProperties) {
  // The order matters: the refused tempo leaves the movie unmodified, and the accepted 15 makes
  // modified read 1, although writing modified itself is refused both times.
  check(*movie(), {
                      {sym::tempo, 0, kErrOutOfRange, "30"},
                      {sym::modified, 1, kErrReadOnlyProperty, "0"},
                      {sym::tempo, 15, kOk, "15"},
                      {sym::modified, 0, kErrReadOnlyProperty, "1"},
                      {sym::tempoScaleFactor, 2.0, kOk, "2.0000"},
                      {sym::defaultPalette, sym::rainbow, kOk, "#rainbow"},
                      {sym::createName, 3, kErrStringExpected, "\"\""},
                      {sym::createName, "Ada", kOk, "\"Ada\""},
                      {sym::movieImageCompression, sym::standard, kOk, "#standard"},
                      {sym::movieImageQuality, 50, kOk, "50"},
                      {sym::movieImageQuality, 101, kErrOutOfRange, "50"},
                      {sym::tempoScaleFactor, 0.0, kOk, "0.0000"},
                      {sym::frame, "x", kErrIntegerExpected, "1"},
                      {sym::stereoscopyParallaxDiff, 1.5, kOk, "1.5000"},
                      {sym::stereoscopyParallaxDiff, 2, kOk, "2.0000"},
                      {sym::stereoscopyParallaxDiff, "x", kErrFloatExpected, "2.0000"},
                  });
  Ref<IZunVtCastLib> cast;
  ASSERT_EQ(movie()->GetNthCast(1, cast), kOk);
  check(*cast, {
                   {sym::preloadMode, 3, kErrOutOfRange, "0"},
                   {sym::name, 5, kErrStringExpected, "\"Internal\""},
                   {sym::memberCount, 5, kErrReadOnlyProperty, "0"},
               });
  int32_t number = 0;
  // In an empty cast the last free number is 32000, the highest slot. That is why copying to 32001
  // or 0 fails below.
  EXPECT_EQ(cast->GetLastFreeMemberNum(number), kOk);
  EXPECT_EQ(number, 32000);
  Ref<IZunVtMember> member;
  EXPECT_EQ(cast->GetMember(0, member), kErrOutOfRange);
  // An empty slot still yields an object; it is the object's own calls that fail.
  EXPECT_EQ(cast->GetMember(17, member), kOk);
  // The object of an empty slot stands for no member: a module is not given defaults, nor told that a write took.
  ScriptValue read;
  EXPECT_EQ(member->GetProp(sym::name, read), kErrNoSuchMember);
  EXPECT_EQ(member->GetProp(sym::purgePriority, read), kErrNoSuchMember);
  EXPECT_EQ(member->SetProp(sym::name, "lost"), kErrNoSuchMember);
  EXPECT_EQ(cast->NewMember(4, sym::frame), kErrOutOfRange) << "not a member type";
  EXPECT_EQ(cast->DeleteMember(17), kErrNoSuchMember);
  ASSERT_EQ(cast->NewMember(4, sym::field), kOk);
  EXPECT_EQ(cast->CopyMemberTo(4, *cast, 32001), kErrNoSuchMember);
  EXPECT_EQ(cast->CopyMemberTo(4, *cast, 0), kErrNoSuchMember);
  EXPECT_EQ(cast->GetLastMemberNum(number), kOk);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(movie()->GetNthCast(0x4001, cast), kOk);
  EXPECT_EQ(movie()->GetNthCast(0, cast), kErrOutOfRange);
  EXPECT_EQ(movie()->GetNthCast(3, cast), kErrOutOfRange);
  // A failed label lookup clears its output instead of leaving it as it was.
  std::string label = "keep";
  EXPECT_EQ(movie()->GetFrameLabel(1, label), kErrNoSuchLabel);
  EXPECT_EQ(label, "");
  // A label is cut at 32,767 characters, the largest signed 16-bit number. Setting it to nullopt
  // removes it.
  EXPECT_EQ(movie()->SetFrameLabel(2, std::string(40000, 'a')), kOk);
  EXPECT_EQ(movie()->GetFrameLabel(2, label), kOk);
  EXPECT_EQ(label.size(), 32767u);
  EXPECT_EQ(movie()->SetFrameLabel(2, std::nullopt), kOk);
  EXPECT_EQ(movie()->GetFrameLabel(2, label), kErrNoSuchLabel);
}

TEST_F(Host, CastsAndMembers) {
  Ref<IZunVtCastLib> first, second;
  Ref<IZunVtMember> member;
  int32_t number = 0;
  EXPECT_EQ(movie()->GetNthCast(2, first), kErrOutOfRange);
  Ref<IZunVtMovie> kept = movie();
  EXPECT_EQ(service<IZunVtPlayer>()->GetNthMovie(2, kept), kErrOutOfRange);
  EXPECT_EQ(kept, movie()) << "a refused index changes nothing";
  ASSERT_EQ(movie()->GetNthCast(1, first), kOk);
  ASSERT_EQ(movie()->NewCast("More", false, number), kOk);
  // Casts are found by name without regard to case.
  ASSERT_EQ(movie()->GetCastFromName("more", second), kOk);
  ASSERT_EQ(first->NewMember(3, sym::field), kOk);
  ASSERT_EQ(first->GetMember(3, member), kOk);
  check(*member, {{sym::text, "hello", kOk, "\"hello\""}});
  EXPECT_EQ(first->CopyMemberTo(3, *second, 5), kOk);

  // Takes the member's content as one handle, so that it can be given to another member.
  MediaInfo media{sym::composite, sym::zunHandle};
  ASSERT_EQ(member->GetMedia(media), kOk);
  ASSERT_EQ(second->GetMember(6, member), kOk);
  // Slot 6 was empty, and attaching the media creates the member there. The call takes the handle
  // over, so the caller's is empty afterwards.
  EXPECT_EQ(member->AttachMedia(media), kOk);
  EXPECT_FALSE(media.data);
  EXPECT_EQ(session->run("put member(5, 2).text & member(6, 2).text"), "\"hellohello\"");

  // 5 and 6 are taken by now, so the next free number after 4 is 7.
  EXPECT_EQ(second->GetNextFreeMemberNum(4, number), kOk);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(second->GetNextMemberNum(6, number), kErrNoSuchMember);
  // The object of the removed cast still exists, but it refuses to answer.
  EXPECT_EQ(movie()->RemoveCast(2), kOk);
  EXPECT_EQ(second->GetFirstMemberNum(number), kErrNoSuchCastLib);
}

// Members 1 to 5 and 9, with a gap that the walks step over both ways.
TEST_F(Host, ACastIsWalkedByTheNumbersInUseAndTheFreeOnes) {
  session->run("repeat with i = 1 to 5\n  new(#field).name = \"f\" & i\nend repeat\nnew(#field, member(9))");
  Ref<IZunVtCastLib> cast;
  ASSERT_EQ(movie()->GetNthCast(1, cast), kOk);
  int32_t number = 0;
  // The call in the argument has stored its number before this body reads it. A failure maps to
  // -1, so a number left over from an earlier call cannot pass for an answer.
  const auto found = [&number](ZunResult result) { return succeeded(result) ? number : -1; };
  EXPECT_EQ(found(cast->GetFirstMemberNum(number)), 1);
  EXPECT_EQ(found(cast->GetNextMemberNum(5, number)), 9);
  // The walk may start at a number that is not in use: from 7 the next member is 9.
  EXPECT_EQ(found(cast->GetNextMemberNum(7, number)), 9);
  EXPECT_EQ(found(cast->GetNextMemberNum(9, number)), -1);
  EXPECT_EQ(found(cast->GetLastMemberNum(number)), 9);
  EXPECT_EQ(found(cast->GetFirstFreeMemberNum(number)), 6);
  // 9 is taken, so the next free number after 8 is 10.
  EXPECT_EQ(found(cast->GetNextFreeMemberNum(8, number)), 10);
  EXPECT_EQ(found(cast->GetNextFreeMemberNum(32000, number)), -1);
  EXPECT_EQ(found(cast->GetMemberNumFromName("F3", number)), 3);
  EXPECT_EQ(found(cast->GetIndexInMovie(*movie(), number)), 1);
  ScriptValue highest;
  EXPECT_EQ(cast->GetProp(sym::maxMember, highest), kOk);
  EXPECT_EQ(shown(highest), "9");

  // Deleting a member opens a gap that both walks see at once: 3 is the first free number, and 4
  // follows 2.
  ASSERT_EQ(cast->DeleteMember(3), kOk);
  EXPECT_EQ(found(cast->GetFirstFreeMemberNum(number)), 3);
  EXPECT_EQ(found(cast->GetNextMemberNum(2, number)), 4);
}

// A score is edited through an access object, in a fixed order: BeginUpdate, changes, UpdateFrame
// for each finished frame, EndUpdate, and CommitToOwner to hand the result to the movie.
TEST_F(Host, AnEditedScoreGoesBackToItsMovie) {
  Ref<IZunVtScoreAccess> access;
  Ref<IZunVtScoreSprite> sprite;
  Ref<IZunVtScoreFrame> frame;
  ScriptValue shape;
  session->run("m = new(#shape)");
  service<IZunVtValue>()->MemberRefToValue({1, 1}, shape);
  ASSERT_EQ(movie()->NewScoreAccess(access), kOk);
  ASSERT_EQ(access->NewScoreSprite(2, sprite), kOk);
  ASSERT_EQ(access->NewScoreFrame(frame), kOk);
  // The sprite object may be made earlier, but writing to it needs an update under way.
  EXPECT_EQ(sprite->SetProp(sym::ink, 1), kErrNotUpdating);
  ASSERT_EQ(access->BeginUpdate(), kOk);
  EXPECT_EQ(sprite->SetProp(sym::member, shape), kOk);
  check(*sprite, {{sym::blend, 50, kOk, "50"},
                  {sym::loc, service<IZunMmValue>()->PointToValue({30, 40}), kOk, "point(30, 40)"}});
  check(*frame, {
                    {sym::tempo, 12, kOk, "12"},
                    {sym::waitSound, 3, kErrOutOfRange, "0"},
                    {sym::paletteTransitionType, sym::fadeToBlack, kOk, "#fadeToBlack"},
                });
  // Finishes frame 1 and moves on to the next, so the same sprite object now writes to frame 2.
  // That is why the last frame is 2 afterwards.
  EXPECT_EQ(access->UpdateFrame(), kOk);
  EXPECT_EQ(sprite->SetProp(sym::member, shape), kOk);
  EXPECT_EQ(access->EndUpdate(), kOk);
  EXPECT_EQ(access->CommitToOwner(), kOk);
  EXPECT_EQ(session->run("put [the lastFrame, sprite(2).loc]"), "[2, point(30, 40)]");
  // The sprite does not keep the score access alive, so once that is gone it has no score to read.
  access = nullptr;
  EXPECT_EQ(sprite->GetProp(sym::ink, shape), kErrNoScore);
}

TEST_F(Host, ObjectsThatOutliveTheirMovieFail) {
  const Ref<IZunVtMovie> kept = movie();
  Ref<IZunVtCastLib> cast;
  Ref<IZunVtMember> member;
  Ref<IZunVtScoreAccess> access;
  ASSERT_EQ(kept->GetNthCast(1, cast), kOk);
  ASSERT_EQ(cast->GetMember(1, member), kOk);
  ASSERT_EQ(kept->NewScoreAccess(access), kOk);
  // Ends the movie and the player while four interface objects are still held. Each must answer
  // with an error code from now on instead of reaching for what is gone.
  session.reset();
  ScriptValue value;
  EXPECT_EQ(kept->GetProp(sym::frame, value), kErrBadParam);
  EXPECT_EQ(cast->GetProp(sym::name, value), kErrInternal);
  EXPECT_EQ(member->GetProp(sym::name, value), kErrInternal);
  EXPECT_EQ(access->BeginUpdate(), kErrNoScore);
}

TEST_F(Host, BlitsBlendIntoTheOffscreenImage) {
  // A new 32-bit pixmap holds zeros, which show as black.
  GfxPort black(pix_NewPixmap(kFormatRgb32, nullptr, 4, 4));
  Ref<IZunMmGC> source, target;
  EXPECT_EQ(service<IZunMmUtils>()->NewGC({.kind = SurfaceKind::Owned}, source), kErrBadSurface);
  ASSERT_EQ(service<IZunMmUtils>()->NewGC({.kind = SurfaceKind::Port, .port = &black}, source), kOk);
  ASSERT_EQ(movie()->GetOffscreenGC(target), kOk);
  // The offscreen image belongs to the movie, so its drawing surface cannot be exchanged.
  EXPECT_EQ(target->SetSurface({}), kErrSurfaceFixed);
  Pixmap& pixels = *target->GetSurface().port->pixmap();
  pix_FillBlackOrWhite(pixels, FillShade::White);
  // Black mixed at 127 of 255 into white leaves about 128, so the check allows a difference of
  // one.
  EXPECT_EQ(target->Blit({0, 0, 4, 4}, *source, black.bounds(), {.blend = 127, .useBlend = true}), kOk);
  EXPECT_NEAR(pix_GetPixel(pixels, 1, 1)->green, 127, 1);
}

TEST_F(Host, TheImageReceptorKeepsColoursAndChecksItsInput) {
  Ref<IZunReceptorPixels> receptor;
  DecodedImage image;
  ASSERT_EQ(reg_CreateInstance(kImageReceptorClassId, receptor), kOk);
  // The receptor fills this image through the pointer, so the image has to exist until EndImage
  // has returned.
  receptor->SetSourceInfo(&image);
  ImageInfo info{.width = 2,
                 .height = 1,
                 .layout = PixelLayout::Indexed,
                 .components = 1,
                 .transparentIndex = 1,
                 .colors = {{0, 0, 0}, {0xFFFF, 0, 0}}};
  // A refused BeginImage does not spoil the receptor: the next one, with 8 bits, succeeds on the
  // same object.
  for (const int refused : {0, 5}) {
    info.bitsPerComponent = refused;
    EXPECT_EQ(receptor->BeginImage(info), kErrBadParam);
  }
  info.bitsPerComponent = 8;
  ASSERT_EQ(receptor->BeginImage(info), kOk);
  // The image has one row, number 0.
  EXPECT_EQ(receptor->WriteRow(1, Bytes{0, 1}), kErrBadParam);
  // The row may be longer than the image is wide; the bytes after the first two are left unread.
  EXPECT_EQ(receptor->WriteRow(0, Bytes{0, 1, 9, 9, 9, 9, 9, 9}), kOk);
  ASSERT_EQ(receptor->EndImage(), kOk);
  // Index 1 gives the 16-bit red 0xFFFF, reduced to 0xFF. The same index is the transparent one,
  // so the mask has the first pixel set and the second clear.
  EXPECT_EQ(image.colorTable->colors[image.pixmap->row(0)[1]].pixel32(), 0xFF0000u);
  EXPECT_TRUE(pix_MaskPixel(image.mask.get(), 0, 0));
  EXPECT_FALSE(pix_MaskPixel(image.mask.get(), 1, 0));
}

TEST_F(Host, ThePaletteReceptorKeepsOnlyStandardTablesInOrder) {
  constexpr ReceptorColor kWhite{0xFFFF, 0xFFFF, 0xFFFF}, kRed{0xFFFF, 0, 0}, kBlack{};
  struct Case {
    std::vector<ReceptorColor> offered;
    uint32_t first;
  };
  const Case cases[] = {
      {{kWhite, kRed, kRed, kBlack}, 0xFFFFFF},  // standard: kept
      {{kBlack, kRed, kRed, kWhite}, 0xFFFFFF},  // black first: reversed
      {{kWhite, kRed, kBlack}, 0x000000},        // no depth has three colours: always reversed
  };
  // Every case gets a new receptor and an empty table, so nothing of the previous palette remains.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered.size());
    Ref<IZunReceptorPalette> receptor;
    Ref<ColorTable> table;
    ASSERT_EQ(reg_CreateInstance(kPaletteReceptorClassId, receptor), kOk);
    receptor->SetSourceInfo(&table);
    ASSERT_EQ(receptor->SetPalette(c.offered), kOk);
    // The first colour tells whether the order was reversed: white, red and black end up with
    // black in front.
    EXPECT_EQ(table->colors.front().pixel32(), c.first);
  }
}

TEST_F(Host, MediaAndFileInfoAnswerWhatTheyHandedOut) {
  Ref<IZunVtCastLib> cast;
  Ref<IZunVtMember> member;
  ASSERT_EQ(movie()->GetNthCast(1, cast), kOk);
  ASSERT_EQ(cast->NewMember(2, sym::field), kOk);
  ASSERT_EQ(cast->GetMember(2, member), kOk);
  session->run("member(2).text = \"abc\"");
  MediaInfo editable{sym::editableMedia, sym::zunHandle};
  // A field has no editable media until some is set, and the handle then stays empty.
  EXPECT_EQ(member->GetMedia(editable), kErrNoMediaData);
  EXPECT_FALSE(editable.data);
  // Media that are there are handed out as a copy that the caller owns.
  MovieScriptEnv& env = session->engine().env();
  MemberPropertyValue media{.handle = makeRef<MemHandle>(toBytes("own"))};
  // Sets the media through the player's own layer, to give GetMedia something to hand out.
  ASSERT_TRUE(plr_SetMemberProp(*env.movieContext, nullptr, plr_CastLibPosToId(*env.movie, {1, 2}),
                                MemberPropertyCode::MediaHandle, media));
  EXPECT_EQ(member->GetMedia(editable), kOk);
  ASSERT_TRUE(editable.data);
  EXPECT_EQ(editable.data->bytes(), toBytes("own"));
  // Same bytes but another handle, so a caller who changes the copy does not change the member.
  EXPECT_NE(editable.data, media.handle);

  // The 7 shows that a missing file leaves the record untouched.
  MmMovieFileInfo info{.productVersion = 7};
  EXPECT_EQ(service<IZunVtUtils>()->GetMovieFileInfo("no/such/movie.vmov", info), kErrFileNotFound);
  EXPECT_EQ(info.productVersion, 7);
  const TempFolder folder;
  ASSERT_TRUE(session->save(folder / "info.vmov"));
  EXPECT_EQ(service<IZunVtUtils>()->GetMovieFileInfo(folder / "info.vmov", info), kOk);
  EXPECT_EQ(info.stageRect, (GfxRect{0, 0, 640, 480}));
}

TEST_F(Host, AFailedPixelLockLeavesNothingLocked) {
  const auto images = service<IZunMmImage>();
  // The global keeps an image that refers to member 4 and does not own the pixels itself, so
  // erasing the member makes it unusable.
  session->run("m = new(#bitmap, member 4)\nm.image = image(2, 2, 32)\nglobal gImage\ngImage = member(4).image");
  const ScriptValue image = service<IZunVtPlayer>()->GetGlobalValue(sym_NameStoreFind("gImage"));
  uint8_t* pixels = nullptr;
  session->run("erase member 4");
  EXPECT_EQ(images->LockPixels(image, pixels), kErrFailed);
  // A new bitmap in the same slot makes the old image value usable again.
  session->run("m = new(#bitmap, member 4)\nm.image = image(2, 2, 32)");
  ASSERT_EQ(images->LockPixels(image, pixels), kOk);
  EXPECT_TRUE(pixels);
  EXPECT_EQ(images->UnlockPixels(image), kOk);
  // One successful lock allows one unlock. Were the earlier failure counted as a lock, this second
  // unlock would succeed.
  EXPECT_EQ(images->UnlockPixels(image), kErrFailed) << "the failed lock was counted";
}

TEST_F(Host, SoundChannelsRefuseAWrongCueTagAndAreClaimed) {
  const auto sound = service<IZunVtSound3>();
  ASSERT_GE(sound->GetChannelCount(), 1);
  Ref<IZunSoundEngineEx> engine;
  EXPECT_EQ(sound->GetSoundEngineEx(engine), kOk);
  EXPECT_TRUE(engine);
  // Releasing the engine also clears the caller's reference.
  EXPECT_EQ(sound->ReleaseSoundEngineEx(engine), kOk);
  EXPECT_FALSE(engine);
  // The stream is empty, so a call that passes the checks on channel and cue still finds no sound
  // to play.
  const auto stream = makeRef<CMemStream>(makeRef<MemHandle>());
  EXPECT_EQ(sound->PlayMember(0, *stream, "WAVE", nullptr, nullptr), 0x80040bceu);
  const ScriptValue text = "not a channel";
  EXPECT_EQ(sound->PlayMember(1, *stream, "WAVE", &text, nullptr), 0x80040bcdu);
  EXPECT_EQ(sound->PlayMember(1, *stream, "WAVE", nullptr, nullptr), kErrInternal) << "no sound in the stream";
  // The module's failure stays the module's: the player's next sound, on a channel or on the score's, plays and
  // reports nothing.
  const TempFolder folder;
  // One second of a sawtooth tone in mono, rising from 0 to 16128 and starting again every 64
  // frames.
  const std::string wave = folder.write(
      "tone.wav", waveFile(22050, 1, 22050, [](int64_t at, int) { return static_cast<int16_t>(at % 64 * 256); }));
  session->run("m = new(#sound, member 9)\nm.importFileInto(\"" + wave + "\")");
  PlayerRecord& player = *session->engine().player().context->player;
  // Taking the error clears it, so the later checks see just what happens from here on.
  plr_TakeLastError(player);
  EXPECT_EQ(session->run("puppetSound 2, member 9\nupdateStage\nput soundBusy(2)"), "1");
  EXPECT_EQ(plr_TakeLastError(player).code, PlayerError::None);
  session->run("beginRecording\nthe frameSound1 = member 9\nupdateFrame\nendRecording");
  // Fails on channel 1, the channel that the score's sound is about to use. The score must still
  // be able to play there.
  EXPECT_EQ(sound->PlayMember(1, *stream, "WAVE", nullptr, nullptr), kErrInternal);
  session->run("go 1");
  session->tick(2);
  EXPECT_EQ(plr_TakeLastError(player).code, PlayerError::None);
  EXPECT_EQ(session->run("put [soundBusy(1), the frame]"), "[1, 1]");

  int32_t channel = 0;
  EXPECT_EQ(sound->GetPlayingChannel(channel), kOk);
  // With the low channels in use, the channel handed out is the highest one.
  EXPECT_EQ(channel, sound->GetChannelCount());
  session.reset();
  // Without a movie the call fails and sets the channel to 0 instead of leaving the old number.
  EXPECT_EQ(sound->GetPlayingChannel(channel), kErrInternal) << "no movie";
  EXPECT_EQ(channel, 0);
}

// A module's pull channel asks its callback for a whole buffer, 0.125 s of 44,100 Hz stereo 16-bit frames, at every
// call, also after the callback gave less once; what it writes is heard in order and without a gap. A start made again
// keeps the first one's buffer, which the channel's queue still holds, until the channel closes.
TEST_F(Host, APullChannelAsksForAWholeBufferAtEveryCall) {
  // Records the size of each request and the next sample to write. Samples run from 1 to 30000 and
  // start again, so none is zero and the order can be checked later.
  struct Pulled {
    std::vector<uint64_t> capacities;
    int16_t next = 1;
  } pulled;
  const auto callback = [](uint8_t* buffer, uint64_t capacity, uint64_t& count, void* user) {
    auto& self = *static_cast<Pulled*>(user);
    self.capacities.push_back(capacity);
    // The second call delivers 400 bytes, 100 frames, whatever was asked. The right channel gets
    // the negated sample, which keeps the two channels apart.
    count = self.capacities.size() == 2 ? 400 : capacity;
    for (uint64_t at = 0; at + 4 <= count; at += 4) {
      const int16_t frame[2] = {self.next, static_cast<int16_t>(-self.next)};
      std::memcpy(buffer + at, frame, sizeof frame);
      self.next = static_cast<int16_t>(self.next % 30000 + 1);
    }
  };
  // Collects the mixed output for the test to read, and must be switched off again at the end.
  audio_CaptureSink(true);
  Ref<IZunSoundEngineEx> engine;
  ASSERT_EQ(service<IZunVtSound3>()->GetSoundEngineEx(engine), kOk);
  const SoundDescription format{.iFrameRate = 44100, .iBitsPerSample = 16, .iNumChannels = 2};
  ASSERT_EQ(engine->OpenPullChannel(3, format, 0.125), kOk);
  ASSERT_EQ(engine->StartPullChannel(3, callback, &pulled), kOk);
  session->tick(30);
  const std::vector<float> heard = audio_TakeCapture();
  // Started again and flushed, the channel still holds the buffer of its first start and goes on pulling.
  ASSERT_EQ(engine->StartPullChannel(3, callback, &pulled), kOk);
  int64_t flushed = -1;
  EXPECT_EQ(query<IZunSoundEngine>(engine)->FlushChannel(2, flushed), kOk);
  // Counting before and after the ticks shows that the callback is still being asked after the
  // restart and the flush.
  const size_t calls = pulled.capacities.size();
  session->tick(10);
  EXPECT_GT(pulled.capacities.size(), calls);
  EXPECT_EQ(engine->ClosePullChannel(3), kOk);
  // Discards what was heard after the restart, so that no captured sound is left over when
  // capturing stops.
  audio_TakeCapture();
  audio_CaptureSink(false);

  // 0.125 s at 44,100 Hz is 5512.5 frames, cut to 5512, and a stereo frame of 16 bits takes four
  // bytes, which makes 22,048.
  constexpr uint64_t kBufferBytes = 5512 * 4;
  ASSERT_GT(pulled.capacities.size(), 3u);
  EXPECT_TRUE(std::ranges::all_of(pulled.capacities, [](uint64_t c) { return c == kBufferBytes; }));
  std::vector<int> left;
  // Samples alternate left and right, so steps of two read the left channel. Scaling by 32768
  // restores the written integer, and zeros are silence and are skipped.
  for (size_t at = 0; at < heard.size(); at += 2) {
    if (const auto value = static_cast<int>(std::lround(heard[at] * 32768))) left.push_back(value);
  }
  ASSERT_GT(left.size(), kBufferBytes / 4);
  // Checks every sample against the counter, wrapping from 30000 to 1, across the short second
  // delivery too.
  for (size_t at = 0; at < left.size(); ++at) ASSERT_EQ(left[at], static_cast<int>(at % 30000 + 1)) << at;
}

TEST_F(Host, AChunkStreamReadsAndWritesOneChunkOrReadsTheWholeFile) {
  const Ref<ChunkFile> file = rif_CreateChunkFile();
  const ChunkIndex chunk = rif_AddChunk(*file, fourCC("test"));
  rif_WriteChunk(*file, chunk, makeRef<MemHandle>(Bytes(100, 9)));
  // Remembered before any stream is made; the block ends with all of them released, and the count
  // must then be the same.
  const int64_t live = host_LiveObjectCount();
  {
    Bytes buffer(150);
    size_t count = 0;
    int64_t number = 0;
    Ref<IZunStream> stream;
    // With a length of 0 a reading stream takes the chunk's own length, 100.
    ASSERT_EQ(host_NewChunkStream(*file, chunk, 0, stream), kOk);
    EXPECT_EQ(stream->Read(buffer, &count), kErrStreamNotOpen);
    // A chunk stream either reads or writes, not both at once.
    EXPECT_EQ(stream->Open(StreamMode::ReadWrite, {}), kErrStreamMode);
    ASSERT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
    EXPECT_EQ(stream->Open(StreamMode::Read, {}), kErrStreamAlreadyOpen);
    // Without a count the caller could not learn of a short read, so asking for 150 of 100 bytes
    // is refused whole. With a count the same read gives the 100 there are.
    EXPECT_EQ(stream->Read(buffer, nullptr), kErrEndOfStream);
    EXPECT_EQ(stream->GetPos(number), kOk);
    EXPECT_EQ(number, 0) << "a refused read moved the stream";
    EXPECT_EQ(stream->Read(buffer, &count), kOk);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(stream->GetEnd(number), kOk);
    EXPECT_EQ(number, 100);
    EXPECT_EQ(stream->SetPos(-1), kErrStreamPosition);
    // Valid positions run from 0 to the end itself, 100. A refused move keeps the old position.
    EXPECT_EQ(stream->SetPos(101), kErrStreamPosition);
    EXPECT_EQ(stream->GetPos(number), kOk);
    EXPECT_EQ(number, 100);
    EXPECT_EQ(stream->Write(buffer, nullptr), kErrStreamMode);
    EXPECT_EQ(stream->Close(), kOk);
    EXPECT_EQ(stream->Close(), kErrStreamNotOpen);
    StreamMode mode = StreamMode::Write;
    StreamSettings settings = StreamSettings::Sequential;
    EXPECT_EQ(stream->GetModeAndSettings(mode, settings), kOk) << "closed, it still tells how it was opened";
    EXPECT_EQ(std::pair(mode, settings), std::pair(StreamMode::Read, StreamSettings::Random));
    // Filling the closed stream again points it at a chunk anew.
    query<IZunVtChunkStreamRef>(stream)->InitChunkStream(file.get(), chunk, 0);
    EXPECT_EQ(stream->GetModeAndSettings(mode, settings), kOk);
    EXPECT_EQ(settings, StreamSettings::Sequential) << "filling the stream clears its settings";

    // The chunk keeps its bytes until the stream that writes it closes.
    ASSERT_EQ(host_NewChunkStream(*file, chunk, 3, stream), kOk);
    ASSERT_EQ(stream->Open(StreamMode::Write, {}), kOk);
    EXPECT_EQ(stream->Read(buffer, &count), kErrStreamMode);
    EXPECT_EQ(stream->Write(Bytes{1, 2, 3}, &count), kOk);
    EXPECT_EQ(count, 3u);
    // A write that does not fit is refused whole, with a count of 0.
    EXPECT_EQ(stream->Write(Bytes{4}, &count), kErrStreamFull);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream->GetEnd(number), kOk);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(rif_ChunkLength(*file, chunk), 100u);
    EXPECT_EQ(stream->Close(), kOk);
    EXPECT_EQ(rif_ReadChunk(*file, chunk)->bytes(), (Bytes{1, 2, 3}));
    // Making the stream does not look the chunk up; the failure comes on opening.
    ASSERT_EQ(host_NewChunkStream(*file, 99, 3, stream), kOk);
    EXPECT_EQ(stream->Open(StreamMode::Write, {}), kErrStreamPosition) << "no such chunk to write";

    // The whole file, once it is one.
    ASSERT_EQ(host_NewChunkStream(*file, kNoChunk, 0, stream), kOk);
    EXPECT_EQ(stream->Open(StreamMode::Read, {}), kErrStreamPosition) << "not saved yet";
    const TempFolder folder;
    ASSERT_EQ(rif_SaveChunkFile(*file, folder / "saved.vmov"), ChunkError::None);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(folder / "saved.vmov"));
    ASSERT_EQ(host_NewChunkStream(*file, kNoChunk, size, stream), kOk);
    ASSERT_EQ(stream->Open(StreamMode::Read, {}), kOk);
    ASSERT_EQ(stream->Read(std::span(buffer).first(4), nullptr), kOk);
    EXPECT_EQ(asText(std::span(buffer).first(4)), "RIFX");
    EXPECT_EQ(stream->GetEnd(number), kOk);
    EXPECT_EQ(number, size);
    EXPECT_EQ(stream->Close(), kOk);
    // The end given here lies ten bytes past the real one. The stream checks requests against the
    // given end first and meets the real end while reading.
    ASSERT_EQ(host_NewChunkStream(*file, kNoChunk, size + 10, stream), kOk);
    ASSERT_EQ(stream->Open(StreamMode::Read, {}), kOk);
    // Two bytes remain before the given end and four are wanted without a count, so the read is
    // refused before it starts and the position stays.
    ASSERT_EQ(stream->SetPos(size + 8), kOk);
    EXPECT_EQ(stream->Read(std::span(buffer).first(4), nullptr), kErrEndOfStream);
    EXPECT_EQ(stream->GetPos(number), kOk);
    EXPECT_EQ(number, size + 8) << "a read refused before it began moved the stream";
    // Here ten bytes seem to remain, so the read does begin, finds the file at its end, and leaves
    // the stream at the given one.
    ASSERT_EQ(stream->SetPos(size), kOk);
    EXPECT_EQ(stream->Read(std::span(buffer).first(4), &count), kErrEndOfStream) << "read past the file's end";
    EXPECT_EQ(stream->GetPos(number), kOk);
    EXPECT_EQ(number, size + 10) << "the end of the file leaves the stream at its given end";
    EXPECT_EQ(stream->Close(), kOk);

    // Without a container nothing opens.
    ASSERT_EQ(reg_CreateInstance(kChunkStreamClassId, stream), kOk);
    EXPECT_EQ(stream->Open(StreamMode::Read, {}), kErrStreamPosition);
    EXPECT_EQ(stream->Close(), kErrStreamNotOpen);
  }
  EXPECT_EQ(host_LiveObjectCount(), live);
}

TEST_F(Host, AChunkStreamOverTheWholeFileReplacesTheFileWhenItCloses) {
  const Ref<ChunkFile> file = rif_CreateChunkFile();
  const ChunkIndex chunk = rif_AddChunk(*file, fourCC("test"));
  rif_WriteChunk(*file, chunk, makeRef<MemHandle>(Bytes(100, 9)));
  Ref<IZunStream> stream;
  ASSERT_EQ(host_NewChunkStream(*file, kNoChunk, 8, stream), kOk);
  EXPECT_EQ(stream->Open(StreamMode::Write, {}), kErrStreamPosition) << "a file that was never saved";

  const TempFolder folder;
  ASSERT_EQ(rif_SaveChunkFile(*file, folder / "saved.vmov"), ChunkError::None);
  const std::string saved = folder.read("saved.vmov");
  const auto size = std::ssize(saved);
  int64_t number = 0;
  // Two bytes longer than the file, so the file can grow by that much and no more.
  ASSERT_EQ(host_NewChunkStream(*file, kNoChunk, size + 2, stream), kOk);
  ASSERT_EQ(stream->Open(StreamMode::Write, {}), kOk);
  EXPECT_EQ(stream->GetEnd(number), kOk);
  EXPECT_EQ(number, size + 2);
  EXPECT_EQ(stream->Write(asBytes("XFIR"), nullptr), kOk);
  // Moves past the bytes in between, which are kept: the result is the old file with its first
  // four bytes replaced and two added.
  EXPECT_EQ(stream->SetPos(size), kOk);
  EXPECT_EQ(stream->Write(asBytes("zzz"), nullptr), kErrStreamFull);
  EXPECT_EQ(stream->Write(asBytes("zz"), nullptr), kOk);
  EXPECT_EQ(stream->Flush(), kOk);
  // Writes and Flush go to a draft. The file itself is replaced when the stream closes.
  EXPECT_EQ(folder.read("saved.vmov"), saved) << "the file changed before the stream closed";
  EXPECT_EQ(stream->Close(), kOk);
  EXPECT_EQ(folder.read("saved.vmov"), "XFIR" + saved.substr(4) + "zz");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "a draft was left";
  EXPECT_EQ(rif_ReadChunk(*file, chunk)->bytes(), Bytes(100, 9)) << "the open movie reads what it opened";

  // A shorter length cuts the file; a replacement that fails leaves it whole.
  const std::string written = folder.read("saved.vmov");
  ASSERT_EQ(host_NewChunkStream(*file, kNoChunk, 4, stream), kOk);
  ASSERT_EQ(stream->Open(StreamMode::Write, {}), kOk);
  // Makes the replacement fail at its last step. Close reports it, the file keeps its content, and
  // the same stream can be opened for another try.
  file_FailNextSave(SaveStep::Rename);
  EXPECT_EQ(stream->Close(), kErrStreamPosition);
  EXPECT_EQ(folder.read("saved.vmov"), written);
  ASSERT_EQ(stream->Open(StreamMode::Write, {}), kOk);
  EXPECT_EQ(stream->Close(), kOk);
  // Nothing was written this time, so the four bytes come from the file as the container opened
  // it, not from the "XFIR" version that had taken its place.
  EXPECT_EQ(folder.read("saved.vmov"), saved.substr(0, 4));
  ASSERT_TRUE(file_SetLocked(path_FromText(folder / "saved.vmov"), true));
  EXPECT_EQ(stream->Open(StreamMode::Write, {}), kErrStreamPosition) << "a locked file";
}

TEST_F(Host, AModuleFindsFilesOnlyWhereARestrictedMovieMayReach) {
  const TempFolder folder;
  const std::string own = folder.write("movie/own.txt", "");
  const std::string secret = folder.write("secret.txt", "");
  // The movie's folder is the part a restricted movie may reach; secret.txt lies just outside it.
  path_SetDefaultFolder(path_FromText(folder / "movie"));
  const auto utils = service<IZunVtUtils>();
  const auto find = [&](const std::string& name) {
    // The preset text shows whether a refused lookup touched its output.
    std::string found = "unchanged";
    const ZunResult result = utils->ResolveFileName(static_cast<int32_t>(FileKind::Any), name, found);
    return std::pair(result, found);
  };
  // Without the restriction a file outside the movie's folder is found.
  EXPECT_EQ(find(secret), std::pair(kOk, secret));

  session->run("_player.safePlayer = 1");
  EXPECT_EQ(find(own), std::pair(kOk, own));
  EXPECT_EQ(find(secret), std::pair(kErrFileNotFound, std::string("unchanged")));
  // This path begins with the allowed folder but leads out of it, so comparing the beginning of
  // the text alone would let it through.
  EXPECT_EQ(find(folder / "movie/../secret.txt"), std::pair(kErrFileNotFound, std::string("unchanged")));

  // The search mode and default folder belong to the process, not to the session, so they are put
  // back for the tests that follow.
  session.reset();
  path_SetMode(PathMode::SearchCurrentFolder);
  path_SetDefaultFolder({});
}

}  // namespace

}  // namespace ruvi

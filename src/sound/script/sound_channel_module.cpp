/*
 * Gives scripts their sound channel objects and runs the properties and methods they use on them.
 * CSoundScript answers the `sound` handler: it finds the active movie's stage, makes or reuses
 * that stage's object for the channel number, and either returns the object or carries out a sound
 * command on it. Calls on the object itself go through two constant tables, which GetProp, SetProp
 * and CallMethod search by name. The rows work directly on the private state of CSoundChannel, so
 * the order in which they touch its status, play list and link to the channel matters. Objects
 * stay in their stage's table until the movie is released or the script object is destroyed, and
 * are closed then.
 */
#include "sound/script/sound_channel_module.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "interfaces/host/cast.h"
#include "interfaces/host/media.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/notifications.h"
#include "interfaces/host/player.h"
#include "interfaces/host/utilities.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/script_class.h"
#include "interfaces/kit/vocabulary.h"
#include "platform/files/file_kind.h"
#include "platform/files/files.h"
#include "registry/dictionary.h"
#include "sound/formats/sound_services.h"
#include "sound/script/channel_link.h"
#include "sound/script/sound_buffer.h"
#include "sound/script/sound_channel.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"

namespace ruvi {

namespace {

constexpr int64_t kDefaultFadeMilliseconds = 1000;
// Fades in the sound command are counted in ticks, those of the object's own methods in
// milliseconds.
constexpr int64_t kTicksPerSecond = 60;
// The longest listed name, mostRecentCuePoint, has 18 characters and fills this width exactly with
// its colon and space.
constexpr size_t kPropertyNameWidth = 20;
constexpr ZunResult kErrWrongArguments = kErrArgumentCount + 5;

Symbol name(std::string_view text) { return ModuleServices::symbolFor(text); }

}  // namespace

ZunResult CSoundChannel::GetIlk(Symbol& ilk) {
  ilk = name("instance");
  return kOk;
}

// channel_ counts from 0 and scripts count from 1, so the object for channel_ 0 reads as
// <SoundChannel 1>.
ZunResult CSoundChannel::StringRep(ScriptValue& text) {
  text = utils().StringToValue("<SoundChannel " + std::to_string(channel_ + 1) + ">");
  return kOk;
}

// The accessors are plain function pointers, so a row can hold a lambda without captures and the
// whole table can be a constant. A row that leaves out the setter gets a null one, which SetProp
// reports as read only.
struct SoundPropertyRow {
  std::string_view name;
  ZunResult (*get)(CSoundChannel& object, ScriptValue& value);
  ZunResult (*set)(CSoundChannel& object, const ScriptValue& value) = nullptr;
};

// The properties of a sound object, in the order that `showProps` lists them: each row its name, how it reads and,
// for the few that scripts may set, how it is set.
struct SoundObjectProperties {
  using Row = SoundPropertyRow;

  static ZunResult real(CSoundChannel& object, ScriptValue& value, double number) {
    value = object.utils().FloatToValue(number);
    return kOk;
  }
  static ZunResult integer(CSoundChannel& object, ScriptValue& value, int64_t number) {
    value = object.utils().IntegerToValue(number);
    return kOk;
  }
  // Narrower than CSoundChannel::idle(), which also counts Loading: here a channel that is still
  // loading is not idle.
  static bool idle(const CSoundChannel& object) { return object.status_ == QueueStatus::Idle; }
  static const PublishedSound& sound(const CSoundChannel& object) { return object.published_; }

  // Volume, pan and preload time take integers.
  template <auto kApply>
  static ZunResult setInteger(CSoundChannel& object, const ScriptValue& value) {
    // The setter is a template argument, so each use becomes a plain function that fits the row's
    // pointer. A value that does not convert returns its error before anything on the object
    // changes.
    int64_t number = 0;
    if (const ZunResult result = object.utils().ValueToInteger(value, number); failed(result)) return result;
    kApply(object, number);
    return kOk;
  }

  static ZunResult setCurrentTime(CSoundChannel& object, const ScriptValue& value) {
    double time = 0;
    if (const ZunResult result = object.utils().ValueToFloat(value, time); failed(result)) return result;
    // Out-of-range times are pulled in rather than refused: with an endTime of 5000, asking for
    // 9000 seeks to 5000 and asking for -20 seeks to 0.
    time = std::clamp(time, 0.0, static_cast<double>(object.published_.endTime));
    // A place past the loop's end lies outside what the loop repeats, so the loop is broken before
    // the seek. With loopEndTime 2000, a seek to 3000 breaks the loop, while one to exactly 2000
    // leaves it running. If breaking fails, no seek is made.
    if (time > object.published_.loopEndTime) {
      if (const ZunResult result = object.BreakLoop(); failed(result)) return result;
    }
    return object.Seek(time);
  }

  // Lookups go by name, so the order of the rows only affects the listing. A new property needs
  // just a row here to be readable, settable if it has a setter, and listed.
  static constexpr Row kRows[] = {
      {"currentTime",
       [](CSoundChannel& o, ScriptValue& v) {
         // An idle object has no sound to measure against and gives the channel's plain time.
         // Otherwise SoundTime turns the channel's time into a place within the sound. elapsedTime
         // in the next row only subtracts began_: a sound that began at 5000 on a channel now at
         // 7500 gives 2500, whatever place a seek went to.
         return real(o, v, idle(o) ? o.channelTime() : o.SoundTime(o.channelTime()));
       },
       &setCurrentTime},
      {"elapsedTime", [](CSoundChannel& o, ScriptValue& v) { return real(o, v, o.TimeInSound(o.channelTime())); }},
      {"startTime", [](CSoundChannel& o, ScriptValue& v) { return real(o, v, sound(o).startTime); }},
      {"loopStartTime", [](CSoundChannel& o, ScriptValue& v) { return real(o, v, sound(o).loopStartTime); }},
      {"loopEndTime", [](CSoundChannel& o, ScriptValue& v) { return real(o, v, sound(o).loopEndTime); }},
      {"endTime", [](CSoundChannel& o, ScriptValue& v) { return real(o, v, sound(o).endTime); }},
      {"loopCount", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, sound(o).loopCount); }},
      {"loopsRemaining", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, sound(o).loopsRemaining); }},
      {"rateShift", [](CSoundChannel& o, ScriptValue& v) { return real(o, v, sound(o).rateShift); }},
      {"member",
       [](CSoundChannel& o, ScriptValue& v) {
         // Scripts get void, not a none value, when the published sound has no member.
         v = sound(o).member.isNone() ? kVoid : sound(o).member;
         return kOk;
       }},
      {"preLoadTime", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, o.preLoadTime_); },
       &setInteger<[](CSoundChannel& o, int64_t number) { o.preLoadTime_ = std::max<int64_t>(number, 0); }>},
      {"pan", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, o.pan_); },
       &setInteger<[](CSoundChannel& o, int64_t number) {
         // pan_ is stored within the call because later volume changes and fadeTo read it back. A
         // pan of 150 is kept as 100.
         o.SetVolumePan(o.volume(), o.pan_ = std::clamp<int64_t>(number, -kMaxPan, kMaxPan));
       }>},
      {"volume", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, o.volume()); },
       &setInteger<[](CSoundChannel& o, int64_t number) {
         // Volume has no field of its own as pan does: the clamped number goes straight to
         // SetVolumePan, together with the kept pan. 300 becomes 255 and -5 becomes 0.
         o.SetVolumePan(std::clamp<int64_t>(number, 0, kMaxVolume), o.pan_);
       }>},
      {"currentChannel", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, o.channel_ + 1); }},
      {"channelCount", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, sound(o).format.iNumChannels); }},
      {"sampleCount", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, sound(o).sampleCount); }},
      {"sampleRate", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, sound(o).format.iFrameRate); }},
      {"sampleSize", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, sound(o).format.iBitsPerSample); }},
      {"mostRecentCuePoint",
       [](CSoundChannel& o, ScriptValue& v) {
         o.catchUp();
         // While the object is idle, whatever else plays on the channel may have passed cues, so
         // the host's record for the channel answers. Otherwise it is the object's own
         // rememberedCue_, read after catchUp has run.
         return integer(o, v, idle(o) ? snd_GetMostRecentCuePoint(o.channel_) : o.rememberedCue_);
       }},
      {"status", [](CSoundChannel& o, ScriptValue& v) { return integer(o, v, static_cast<int32_t>(o.status_)); }},
  };
};

ZunResult CSoundChannel::property(Symbol property, ScriptValue& value) {
  if (const auto* row = findNamed<SoundObjectProperties::kRows>(property)) return row->get(*this, value);
  // ilk is answered outside the table, so it can be read but does not show up in showProps.
  if (property == name("ilk")) return value = symbolValue("sound"), kOk;
  return kErrNoSuchProperty;
}

ZunResult CSoundChannel::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& value) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  return this->property(property, value);
}

ZunResult CSoundChannel::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  const auto* row = findNamed<SoundObjectProperties::kRows>(property);
  // ilk exists but has no row, so it needs its own check here to be reported as read only instead
  // of unknown.
  if (!row) return property == name("ilk") ? kErrReadOnlyProperty : kErrNoSuchProperty;
  return row->set ? row->set(*this, value) : kErrReadOnlyProperty;
}

void CSoundChannel::showProps() {
  const auto output = query<IZunVtMessageOutput>(callback());
  const auto player = query<IZunVtPlayer>(callback());
  if (!output) return;
  for (const auto& [property, get, set] : SoundObjectProperties::kRows) {
    ScriptValue value;
    std::string text;
    // Reads through the same path as a script would, so the listing shows what scripts get. A
    // property that fails gives an error text and the listing goes on.
    if (failed(this->property(name(property), value))) {
      text = "<<error_1>>";
    } else if (value.isSymbol()) {
      // Symbols are written here with their # sign and skip the player's string handler.
      text = "#" + std::string(sym_GetName(value.symbol()));
    } else if (ScriptValue shown; !player || failed(player->CallHandler(name("string"), {&value, 1}, &shown)) ||
                                  failed(utils().ValueToString(shown, text))) {
      // Every other value is turned into text by the player's own string handler. This text stands
      // in when there is no player, the handler fails or its answer does not convert.
      text = "<<error_2>>";
    }
    std::string line = std::string(property) + ": ";
    // Pads short names so that the values line up: "pan: " grows from 5 characters to 20. Taking
    // the larger size keeps resize from cutting a longer name.
    line.resize(std::max(line.size(), kPropertyNameWidth), ' ');
    output->WriteText(line + text + "\r");
  }
}

// The methods of a sound object: each row its name, how many arguments it takes after the object, and what it does.
struct SoundObjectMethods {
  using Call = ZunResult (*)(CSoundChannel& object, ValueSpan args, ScriptValue& result);
  struct Row {
    std::string_view name;
    size_t least;
    size_t most;
    Call call;
  };

  // Reads an optional argument: fallback is the answer when the call has none at that place, so
  // fadeOut() without arguments gets 1000 milliseconds.
  static int64_t integerAt(CSoundChannel& object, ValueSpan args, size_t at, int64_t fallback) {
    int64_t number = fallback;
    if (args.size() > at) object.utils().ValueToInteger(args[at], number);
    return number;
  }

  // The play list goes in and out as a copy, its entries with it, so that the script's list and ours stay apart.
  static ScriptValue duplicate(CSoundChannel& object, const ScriptValue& list) {
    ScriptValue copy;
    const auto player = query<IZunVtPlayer>(object.callback());
    // The copy is made by the player's duplicate handler. Without a player, or when the handler
    // fails, the caller gets the same list back, not a copy.
    if (!player || failed(player->CallHandler(name("duplicate"), {&list, 1}, &copy))) return list;
    return copy;
  }

  static ZunResult fadeTo(CSoundChannel& object, ValueSpan args, ScriptValue&) {
    const int64_t milliseconds = integerAt(object, args, 1, kDefaultFadeMilliseconds);
    if (milliseconds < 0) return kErrOutOfRange;
    // The target is worked out for left and right separately, with the present pan, so the fade
    // ends at the volume asked for with the balance kept.
    const VolumePair target = object.volumePanPair(integerAt(object, args, 0, 0), object.pan_);
    VolumePair present;
    object.link_.volumes(&present, nullptr);
    // The link takes a signed change for each side along with the target. From 200 and 200 to 50
    // and 200 the change is -150 and 0. When both are 0 there is nothing to fade and the call ends
    // early.
    const VolumePair change = {target.left - present.left, target.right - present.right};
    if (change == VolumePair{}) return kOk;
    // A side already at its target keeps no change, so that only the side that moves ends the fade.
    return object.link_.fade(static_cast<int32_t>(std::clamp<int64_t>(milliseconds, 1, INT32_MAX)), change, target);
  }

  static ZunResult getPlayList(CSoundChannel& object, ValueSpan, ScriptValue& result) {
    ScriptValue list;
    object.lists().NewList(list);
    // A queued sound that has not started is no longer counted in waiting_, so its entry is put in
    // front: with A queued and B and C waiting, the script sees A, B, C. Once the status is
    // Playing, only the waiting entries are listed.
    if (object.status_ == QueueStatus::Queued && object.queuedEntry_) object.lists().Append(list, *object.queuedEntry_);
    for (const ScriptValue& entry : object.waiting_) object.lists().Append(list, entry);
    result = duplicate(object, list);
    return kOk;
  }

  static ZunResult setPlayList(CSoundChannel& object, ValueSpan args, ScriptValue&) {
    // Checked before anything is cleared, so a wrong argument leaves the present play list as it
    // was.
    if (object.utils().ValueType(args[0]) != MmValueType::List) return kErrTypeMismatch;
    // The sounds after the one heard come from the new list, also where the reads had gone on into others.
    const bool readAgain = object.readHeardAgain();
    // Sounds in again_ are read before the play list, and next_ may have been loaded from the old
    // list's first entry. Both have to go, or old sounds would play ahead of the new ones.
    object.again_.clear();
    object.clearNext();
    object.waiting_.clear();
    const ScriptValue list = duplicate(object, args[0]);
    // Script lists count from 1, so the last entry is at Count itself.
    for (int32_t at = 1; at <= object.lists().Count(list); ++at) {
      ScriptValue entry;
      object.lists().GetAt(list, at, entry);
      object.waiting_.push_back(entry);
    }
    // Runs once waiting_ holds the new entries, so that loading starts from them. The refill comes
    // last for the same reason: what it reads after the current sound should already be from the
    // new list.
    object.service();
    if (readAgain) object.link_.refill();
    return kOk;
  }

  // Shared by pause and suspend, which differ only in the status they leave: play() wakes a Paused
  // channel, resume() a Suspended one. When nothing is playing the call does nothing and still
  // succeeds, so a suspend cannot turn a paused channel into a suspended one. The status changes
  // only after the link has paused.
  static ZunResult hold(CSoundChannel& object, QueueStatus held) {
    if (object.status_ != QueueStatus::Playing) return kOk;
    if (const ZunResult result = object.link_.pause(); failed(result)) return result;
    object.status_ = held;
    return kOk;
  }

  static ZunResult resume(CSoundChannel& object, ValueSpan, ScriptValue&) {
    // An idle object does not own what is on its channel. The request is passed on to the channel
    // and status_ stays Idle.
    if (object.status_ == QueueStatus::Idle) object.link_.play();
    if (object.status_ == QueueStatus::Suspended && succeeded(object.link_.play())) {
      object.status_ = QueueStatus::Playing;
      object.link_.refill();
    }
    return kOk;
  }

  static ZunResult play(CSoundChannel& object, ValueSpan args, ScriptValue&) {
    // Play with an entry replaces everything: the current sound is stopped and the waiting list
    // emptied before the new entry is queued. If queuing fails, the old sounds are already gone
    // and the error is returned.
    if (args.size() == 1) {
      object.stop();
      object.waiting_.clear();
      if (const ZunResult result = object.QueueValue(args[0]); failed(result)) return result;
    }
    // Only a paused channel goes on where it was held. In other states, or if the link does not
    // start, control falls through to the object's own play().
    if (object.status_ == QueueStatus::Paused && succeeded(object.link_.play())) {
      object.status_ = QueueStatus::Playing;
      // What a seek or a rewind dropped while the channel was held is read again at once, not a buffer later.
      object.link_.refill();
      return kOk;
    }
    return object.play();
  }

  static ZunResult playFile(CSoundChannel& object, ValueSpan args, ScriptValue&) {
    std::string file;
    if (const ZunResult result = object.utils().ValueToString(args[0], file); failed(result)) return result;
    object.PlayFile(file);  // a file that cannot be played is not reported
    return kOk;
  }

  // Also serves the yes-or-no methods: a bool widens to 1 or 0, which is what isBusy and isPaused
  // give a script.
  static ZunResult answer(CSoundChannel& object, ScriptValue& result, int64_t value) {
    result = object.utils().IntegerToValue(value);
    return kOk;
  }

  // The two numbers are the least and most arguments, checked by CallMethod before the row runs,
  // so a row may read args[0] unchecked when its least is 1. Calls that return nothing use the
  // comma to answer kOk.
  static constexpr Row kRows[] = {
      {"showProps", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue&) { return o.showProps(), kOk; }},
      {"breakLoop", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue&) { return o.BreakLoop(); }},
      {"fadeIn", 0, 1,
       [](CSoundChannel& o, ValueSpan args, ScriptValue&) {
         // The time is in milliseconds here, unlike the ticks of the sound command.
         return o.fade(true, integerAt(o, args, 0, kDefaultFadeMilliseconds));
       }},
      {"fadeOut", 0, 1,
       [](CSoundChannel& o, ValueSpan args, ScriptValue&) {
         return o.fade(false, integerAt(o, args, 0, kDefaultFadeMilliseconds));
       }},
      {"fadeTo", 1, 2, &fadeTo},
      {"getPlayList", 0, 0, &getPlayList},
      {"setPlayList", 1, 1, &setPlayList},
      {"pause", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue&) { return hold(o, QueueStatus::Paused); }},
      {"suspend", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue&) { return hold(o, QueueStatus::Suspended); }},
      {"resume", 0, 0, &resume},
      {"play", 0, 1, &play},
      {"playNext", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue&) { return o.playNext(), kOk; }},
      {"queue", 1, 1, [](CSoundChannel& o, ValueSpan args, ScriptValue&) { return o.QueueValue(args[0]); }},
      {"rewind", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue&) { return o.Rewind(); }},
      {"stop", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue&) { return o.stop(), kOk; }},
      {"isBusy", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue& r) { return answer(o, r, o.busy()); }},
      {"isPaused", 0, 0, [](CSoundChannel& o, ValueSpan, ScriptValue& r) { return answer(o, r, o.link_.paused()); }},
      {"isPastCuePoint", 1, 1,
       [](CSoundChannel& o, ValueSpan args, ScriptValue& r) { return answer(o, r, o.IsPastCuePoint(args[0])); }},
      {"playFile", 1, 1, &playFile},
  };
};

ZunResult CSoundChannel::CallMethod(ZunMmCallInfo& call) {
  const auto* row = findNamed<SoundObjectMethods::kRows>(call.method);
  if (!row) return kErrNoSuchMethod;
  // The first argument is the object itself, which the limits in the rows do not count. An empty
  // span is kept as it is, because taking a subspan from 1 would go past its end.
  const ValueSpan args = call.args.empty() ? call.args : call.args.subspan(1);
  if (args.size() < row->least || args.size() > row->most) return kErrWrongArguments;
  // Cleared first, so a method that sets no result does not hand back whatever the call held
  // before.
  call.result = ScriptValue();
  return row->call(*this, args, call.result);
}

namespace {

// The objects of each movie, by channel number; a channel that was never asked for has none.
using SoundObjectTable = std::map<int64_t, ScriptValue>;

// Owns the tables of channel objects and is the way to obtain one. It listens for released movies
// so that their objects stop playing and give up their registrations.
class CSoundScript final : public ScriptClass<CSoundScript, IZunNotificationClient> {
 public:
  static constexpr ZunID kClassId = kSoundScriptClassId;
  using ScriptClass::ScriptClass;

  ZunResult init() {
    if (const ZunResult result = ModuleServices::init(); failed(result)) return result;
    if (auto notifications = query<IZunNotificationServices>(callback()))
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::MovieReleased));
    return kOk;
  }

  ~CSoundScript() override {
    for (auto& [stage, objects] : movies_) closeAll(objects);
  }

  // The first argument's type chooses the form: a symbol such as #stop makes it a sound command,
  // anything else must convert to a channel number and gives that channel's object.
  ZunResult sound(ZunMmCallInfo& call) {
    if (call.args.empty()) return kErrWrongArguments;
    if (utils().ValueType(call.args[0]) == MmValueType::Symbol) return soundPlix(call);
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(call.args[0], number); failed(result)) return result;
    const ZunResult made = objectFor(number, call.result);
    return made;
  }

  ZunResult Notify(const ZunID& id, void* data, void*) override {
    if (notificationKind(id) != NotificationKind::MovieReleased || !data) return kOk;
    // The stage must be worked out as objectFor does it, since it is the key under which the
    // objects were stored.
    const void* stage = stageOf(static_cast<IZunVtMovie*>(data));
    if (const auto found = movies_.find(stage); found != movies_.end()) {
      // Closing comes before erasing: a script variable may still hold an object, and its
      // destructor would then run only later. close() marks the object closed, so the destructor's
      // second call does nothing.
      closeAll(found->second);
      movies_.erase(found);
    }
    return kOk;
  }

  // Both handlers lead to the same method, which tells them apart by their arguments and not by
  // the name called.
  static constexpr MessageRow<CSoundScript> kMessages[] = {
      {"new object me"},
      {"-- Template handlers --"},
      {"+ sound * * -- Gets a sound object for the given channel.", &CSoundScript::sound},
      // The player's own sound commands reach the channel's object through this, made for them when no script asked
      // for it yet, so that what they play is the object's to report, pause and stop.
      {"/* _soundPlix * * -- Private routine to get a sound object.", &CSoundScript::sound},
  };

 private:
  // The pointer serves as a table key and as the cue context handed to the object. It is null when
  // the host's utilities are not available or the query fails.
  const void* stageOf(IZunVtMovie* movie) {
    const auto hostUtils = query<IZunVtUtils>(callback());
    MovieData data;
    if (!hostUtils || failed(hostUtils->QueryMovieData(MovieDataSelector::Stage, movie, nullptr, nullptr, data)))
      return nullptr;
    return data.stage;
  }

  // Gives null for a value that does not unwrap or is not one of these channel objects, so callers
  // check before use.
  CSoundChannel* channelObject(const ScriptValue& value) const {
    Ref<IZunMmXValue> object;
    return succeeded(unwrap(value, object)) ? dynamic_cast<CSoundChannel*>(object.get()) : nullptr;
  }

  void closeAll(SoundObjectTable& objects) const {
    for (auto& [number, value] : objects) {
      if (CSoundChannel* object = channelObject(value)) object->close();
    }
  }

  ZunResult objectFor(int64_t number, ScriptValue& result) {
    // Tested before the table is touched, because the lookup below would add an entry for the
    // number.
    if (number < 1) return kErrOutOfRange;
    const auto player = query<IZunVtPlayer>(callback());
    Ref<IZunVtMovie> movie;
    if (!player || failed(player->GetActiveMovie(movie)) || !movie) return kErrFailed;
    const void* stage = stageOf(movie.get());
    // The lookup adds an empty entry when there is none, and wrap later fills it through this
    // reference. If creating the object fails, the entry stays empty and the next call tries
    // again. References into a std::map stay valid when other entries are added.
    ScriptValue& entry = movies_[stage][number];
    if (!entry.isObject()) {
      Ref<IZunMmXValue> made;
      if (const ZunResult created = callback().CreateInstance(kSoundChannelClassId, made); failed(created))
        return created;
      // SetChannel is not part of the created interface, so the concrete class is needed.
      auto* object = dynamic_cast<CSoundChannel*>(made.get());
      if (!object) return kErrNoInterface;
      // Numbers above the channels still give an object, which plays nowhere.
      object->SetChannel(static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX) - 1), movie, stage);
      if (const ZunResult wrapped = wrap(*made, entry); failed(wrapped)) return wrapped;
    }
    result = entry;
    return kOk;
  }

  // `sound #stop, 1` and the other verbs of the sound command.
  ZunResult soundPlix(ZunMmCallInfo& call) {
    const ValueSpan args = call.args;
    if (args.size() < 2) return kErrWrongArguments;
    // Only `sound` calls this method, and only after finding that the first argument is a symbol.
    const Symbol verb = args[0].symbol();
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(args[1], number); failed(result)) return result;
    ScriptValue value;
    // The object is made even for a verb like #stop, if no script had asked for this channel
    // before.
    if (const ZunResult result = objectFor(number, value); failed(result)) return result;
    CSoundChannel* object = channelObject(value);
    if (!object) return kErrFailed;
    auto is = [&](std::string_view text) { return verb == name(text); };
    // #close does the same as #stop: the object stays in the table, usable for later sounds, and
    // its own close() is not called.
    if (is("stop") || is("close")) return args.size() <= 2 ? (object->stop(), kOk) : kErrWrongArguments;
    if (is("fadeIn") || is("fadeOut")) {
      if (args.size() > 3) return kErrWrongArguments;
      // The default is 1000 * 60 / 1000 = 60 ticks, which the call below turns back into 1000
      // milliseconds. A script's 30 ticks become 500, and 1 tick becomes 16, since the division
      // drops the rest.
      int64_t ticks = kDefaultFadeMilliseconds * kTicksPerSecond / 1000;
      if (args.size() == 3 && failed(utils().ValueToInteger(args[2], ticks))) return kErrIntegerExpected;
      return object->fade(is("fadeIn"), ticks * 1000 / kTicksPerSecond);
    }
    if (is("playFile")) {
      if (args.size() != 3) return kErrWrongArguments;
      // The sound command plays a file for a channel past the last on a free channel of its own choosing.
      if (const int channels = snd_GetChannelCount(); channels > 0 && number > channels) return kErrFailed;
      std::string file;
      if (const ZunResult result = utils().ValueToString(args[2], file); failed(result)) return result;
      // The result is returned here, while the object's own playFile method drops it, so the sound
      // command can tell that a file did not play.
      return object->PlayFile(file);
    }
    return kErrNotSupported;
  }

  // Keyed by stage first, so two movies asking for the same channel number get separate objects,
  // and releasing one movie leaves the other's alone.
  std::map<const void*, SoundObjectTable> movies_;
};

ZunResult registerSoundChannels(RegCache& cache, IZunCallback&) {
  registerScript<CSoundScript>(cache, scriptBanner("SoundChannel"), Safety::SafeWhenRestricted);
  return kOk;
}

// Both classes need a row: the script is what the player loads, and objectFor creates channel
// objects by class id through the callback.
constexpr ClassRow kClasses[] = {classRow<CSoundScript>(), classRow<CSoundChannel>()};

}  // namespace

// Ties the module's name to its classes and its registration function. It sits outside the unnamed
// namespace so that other source files can refer to it.
const ModuleRow kSoundChannelModule = {"SoundChannel", kClasses, &registerSoundChannels};

}  // namespace ruvi

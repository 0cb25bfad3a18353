/*
 * Checks playing a score, by stepping, jumping and overriding sprites, and recording into it. Most
 * tests use countingData, where the sprite's x equals its frame number, so a list of x values
 * shows which frames were kept, copied, removed or changed. Recorder wraps the recording calls in
 * the order they need: go to a frame, begin, edit and update, then end. Its end() also compares
 * the frames with the span table, so a test that finishes through it checks both.
 */
#include <gtest/gtest.h>

#include <random>

#include "stage/score/recording.h"
#include "stage/score/span_table.h"
#include "support/score_builder.h"
#include "support/test_stage.h"

namespace ruvi {
namespace {

using namespace sprite_field;

// Sprites are indexed from 0, so score.sprite(0) and this record are the same sprite.
constexpr int kChannel = recordOfSprite(0);

// Sprite 1 is at x = its frame number, in a single span.
Ref<ScoreData> countingData(int frames) {
  const auto data =
      buildScore(frames, [](int number, FrameBuffer& frame) { frame[kChannel] = spriteRecord(1, number, 3); });
  // The first span created in new data gets item 3, the number the records above already carry.
  span_SetLastFrame(*data, span_Create(*data, kChannel, 1), frames);
  return data;
}

Ref<ScoreRecord> countingScore(int frames, uint32_t productVersion = 0) {
  return playScore(countingData(frames), productVersion);
}

std::vector<int> fieldByFrame(const ScoreRecord& score, ChannelField field) {
  std::vector<int> values;
  // Reads the stored frames rather than the play head, so it shows what recording really wrote.
  for (FrameReader reader(score.data->frames); reader.next();) values.push_back(reader.frame()[kChannel].get(field));
  EXPECT_EQ(std::ssize(values), score_GetFrameCount(score));
  return values;
}

// Every frame that shows something must name a span that covers it, and every span only frames that name it.
void expectSpansMatchFrames(const ScoreData& data) {
  int shown = 0;
  for (FrameReader reader(data.frames); reader.next();) {
    const ChannelRecord& record = reader.frame()[kChannel];
    if (channelContent(record, kChannel) == 0) continue;
    const SpanRecord* span = span_Get(data, record.get(kSpan));
    EXPECT_TRUE(span && span->covers(reader.frameNumber())) << "frame " << reader.frameNumber();
    ++shown;
  }
  // Shown frames were counted once each, so taking off the span lengths must leave 0: spans 1-2
  // and 3-4 use up four shown frames. A span with a gap, or two that overlap, would make the
  // result negative.
  for (const auto& [item, span] : data.spans.records) shown -= span.lastFrame - span.firstFrame + 1;
  EXPECT_EQ(shown, 0);
}

// The recording commands as scripts have them.
struct Recorder {
  ScoreRecord& score;

  Recorder(ScoreRecord& target, int frame) : score(target) {
    // Recording starts from the frame the head is on, so the move comes first.
    score_GoToFrame(score, frame, Tracking::On);
    score_BeginRecording(score, RecordingMode::WithSpans);
  }
  void put(int member, int locH) {
    // The whole record is replaced, so the current span number is carried over; otherwise the
    // sprite would drop out of its span.
    score.sprite(0) = spriteRecord(member, locH, score.sprite(0).get(kSpan));
    score_MarkChannelChanged(score, kChannel);
  }
  void moveOn() {
    // Pending spans are applied after the step, once the head has left the frame they were
    // recorded in.
    score_StepFrame(score, Tracking::On);
    score_ApplyPendingSpans(score);
    score_CountUpdatedFrame(score);
  }
  void update() {
    score_UpdateFrame(score);
    moveOn();
  }
  void remove() {
    // The deletion applies to the frame just left: started on 2, this removes frame 2 and gives 1,
    // 3, 4.
    moveOn();
    score_RecordDeleteFrame(score);
  }
  void end() {
    while (score_HasChangedChannels(score) || score_HasPendingSpans(score)) update();
    // One update always runs, even when nothing was changed.
    update();
    EXPECT_TRUE(score_EndRecording(score));
    expectSpansMatchFrames(*score.data);
  }
};

TEST(ScorePlaying, GoingToAFrameEqualsSteppingThere) {
  std::mt19937 random(1);
  const auto score = playScore(buildScore(300, [&](int, FrameBuffer& frame) {
    for (int i = 0; i < 5; ++i) frame[recordOfSprite(random() % 20)] = spriteRecord(random() % 9 + 1, random() % 99);
  }));
  // Snapshots are 50 frames apart: 51, 101, 151, 201 and 251. The next would be 301, past the end.
  EXPECT_EQ(score->snapshots.size(), 5u);
  EXPECT_EQ(score->snapshots[0].frame, 51);

  std::vector<FrameBuffer> stepped;
  while (score_StepFrame(*score, Tracking::On)) stepped.push_back(score->head.current);
  ASSERT_EQ(stepped.size(), 300u);
  // Jumps forwards, backwards, to a snapshot, to either side of one and to the current frame must
  // all match the stepped frames.
  for (const int frame : {300, 1, 51, 50, 52, 299, 151, 151, 7}) {
    EXPECT_TRUE(score_GoToFrame(*score, frame, Tracking::On));
    EXPECT_TRUE(score->head.current == stepped[frame - 1]) << frame;
  }
  // Going past the end fails but still moves the head there, with an empty frame.
  EXPECT_FALSE(score_GoToFrame(*score, INT32_MAX, Tracking::On));
  EXPECT_EQ(score_GetCurrentFrame(*score), INT32_MAX);
  EXPECT_TRUE(score->head.current == FrameBuffer(kMaxFrameChannels));
}

TEST(ScorePlaying, PuppetsAndMarkedFieldsOutliveFrames) {
  // From product version 0x600 on, a marked field outlives the next step, so x stays 100; before
  // that, frame 2 sets it to 2. Once stale changes are dropped, both follow the score again.
  for (const auto& [product, keepsMarked] : {std::pair(0x500u, false), {0x600u, true}}) {
    const auto score = countingScore(9, product);
    score_StepFrame(*score, Tracking::On);
    score->sprite(0).set(kLocH, 100);
    score_MarkChanged(*score, 0, kLocH);
    score_StepFrame(*score, Tracking::On);
    EXPECT_EQ(score->sprite(0).get(kLocH), keepsMarked ? 100 : 2);
    score_DropStaleScriptChanges(*score, 10);
    score_GoToFrame(*score, 4, Tracking::On);
    EXPECT_EQ(score->sprite(0).get(kLocH), 4);
  }

  const auto score = countingScore(9);
  score_SetPuppet(*score, 0, true);
  score->sprite(0) = spriteRecord(7, 100);
  score_GoToFrame(*score, 3, Tracking::On);
  // A puppet keeps its own content but still takes the span number, 3, from the score.
  EXPECT_TRUE(score->sprite(0) == spriteRecord(7, 100, 3));
  score_SetPuppet(*score, 0, false);
  score_StepFrame(*score, Tracking::On);
  EXPECT_TRUE(score->sprite(0) == spriteRecord(1, 4, 3));
}

// A score too short for snapshots takes them once recording has made it long, so that going back stays cheap.
TEST(ScoreRecording, AScoreMadeLongTakesSnapshots) {
  const auto score = countingScore(9);
  ASSERT_TRUE(score->snapshots.empty());
  Recorder recorder(*score, 2);
  for (int i = 0; i < 300; ++i) score_RecordInsertFrame(*score);
  recorder.end();
  ASSERT_GT(score_GetFrameCount(*score), 300);
  EXPECT_FALSE(score->snapshots.empty());
}

TEST(ScoreRecording, EditsFrames) {
  // Before an edit the values are 1, 2, 3, 4. A cleared frame reads 0, and so do frames 5 and 6
  // when recording starts at 7, since the gap is filled with empty frames.
  const struct {
    const char* name;
    int start;
    void (*edit)(Recorder&);
    std::vector<int> expected;
  } cases[] = {
      {"nothing", 2, [](Recorder&) {}, {1, 2, 3, 4}},
      {"update", 2, [](Recorder& r) { r.put(1, 20), r.update(), r.put(1, 30), r.update(); }, {1, 20, 30, 4}},
      {"insert", 2, [](Recorder& r) { score_RecordInsertFrame(r.score); }, {1, 2, 2, 3, 4}},
      {"delete", 2, [](Recorder& r) { r.remove(); }, {1, 3, 4}},
      {"delete the first two", 1, [](Recorder& r) { r.remove(), r.remove(); }, {3, 4}},
      {"clear", 2, [](Recorder& r) { score_RecordClearFrame(r.score); }, {1, 0, 3, 4}},
      {"beyond the end",
       7,
       [](Recorder& r) { r.put(2, 70), r.update(), r.put(2, 80), r.update(); },
       {1, 2, 3, 4, 0, 0, 70, 80}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto score = countingScore(4);
    Recorder recorder(*score, test.start);
    test.edit(recorder);
    recorder.end();
    EXPECT_EQ(fieldByFrame(*score, kLocH), test.expected);
  }
}

TEST(ScoreRecording, DeletingAFrameDropsOnlyItsMarkerAndMovesLaterOnesBack) {
  TestStage stage;
  ASSERT_TRUE(stage.play(countingData(4)));
  // Removing frame 2 takes its marker with it and moves 3 to 2 and 5 to 4, even though 5 lies
  // beyond the four frames.
  stage.movie().labels = {{1, "one"}, {2, "two"}, {3, "three"}, {5, "five"}};
  Recorder recorder(*stage->score, 2);
  recorder.remove();
  recorder.end();
  EXPECT_EQ(fieldByFrame(*stage->score, kLocH), (std::vector<int>{1, 3, 4}));
  std::vector<std::pair<int, std::string>> markers;
  for (const Marker& marker : stage.movie().labels) markers.emplace_back(marker.number, marker.text);
  EXPECT_EQ(markers, (std::vector<std::pair<int, std::string>>{{1, "one"}, {2, "three"}, {4, "five"}}));
}

TEST(ScoreRecording, ABehaviourSplitsTheSpanAroundItsFrames) {
  const auto score = countingScore(5);
  span_SetName(*score->data, 3, "hero");
  Recorder recorder(*score, 2);
  for (int frame = 2; frame <= 3; ++frame) {
    score_CommitChannelEdit(*score, kChannel, {1, 9});
    // An empty edit on the neighbouring channel must not create a span there, or the count below
    // would exceed three.
    score_CommitChannelEdit(*score, kChannel + 1, {});
    recorder.update();
  }
  recorder.end();

  std::vector<int> behaviors;
  for (const SpanItem item : fieldByFrame(*score, kSpan)) {
    behaviors.push_back(span_GetBehaviorRef(*score->data, item, 0).member);
    EXPECT_EQ(span_GetName(*score->data, item), "hero");
  }
  // The span is cut into frames 1, 2-3 and 4-5; only the middle piece has the behaviour, and every
  // piece keeps the name.
  EXPECT_EQ(behaviors, (std::vector{0, 9, 9, 0, 0}));
  EXPECT_EQ(span_Count(*score->data), 3);
}

TEST(ScoreRecording, RandomEditsKeepSpansInStepWithFrames) {
  std::mt19937 random(2);
  const auto score = countingScore(8);
  for (int round = 0; round < 40 && !HasFailure(); ++round) {
    // The start may lie up to two frames past the end. The score is kept between rounds, so edits
    // build on one another, and the fixed seed makes a failure repeatable.
    Recorder recorder(*score, 1 + random() % (score_GetFrameCount(*score) + 2));
    for (int edit = 0; edit < 5; ++edit) {
      switch (random() % 6) {
        case 0: recorder.put(1 + random() % 2, edit); break;
        case 1: score_CommitChannelEdit(*score, kChannel, {1, static_cast<int16_t>(random() % 3)}); break;
        case 2: score_RecordInsertFrame(*score); break;
        case 3: score_RecordClearFrame(*score); break;
        case 4: recorder.remove(); break;
        default: recorder.update();
      }
    }
    recorder.end();
  }
}

TEST(ScoreRecording, FramesWithoutSpansAreNotCompactedAway) {
  const auto score = countingScore(2);
  score_GoToFrame(*score, 2, Tracking::Off);
  score_BeginRecording(*score, RecordingMode::Plain);
  score_RecordStep(*score);
  // This sprite is given no span, so no entry in the span table stands for frame 3; it must be
  // kept all the same when recording ends.
  score->sprite(0) = spriteRecord(1, 30);
  score_RecordStep(*score);
  score_EndRecording(*score, {.appendCurrent = true});
  EXPECT_EQ(fieldByFrame(*score, kLocH), (std::vector{1, 2, 30}));
}

}  // namespace
}  // namespace ruvi

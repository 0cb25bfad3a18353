// Random edits, styles, pastes, undos and redos, checked after every step against a plain model that keeps one
// byte and one style value per character position.
#include <random>

#include "engine_fixture.h"
#include "styledtext/clipboard/range_copy.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/undo/undo_record.h"
#include "support/fixed_pitch_view.h"

namespace ruvi {
namespace {

struct Model {
  std::string text;
  std::vector<int16_t> bold;

  void insert(int64_t at, const std::string& bytes, int16_t style) {
    text.insert(static_cast<size_t>(at), bytes);
    bold.insert(bold.begin() + at, bytes.size(), style);
  }
  void erase(int64_t from, int64_t to) {
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    bold.erase(bold.begin() + from, bold.begin() + to);
  }
  bool operator==(const Model&) const = default;
  friend void PrintTo(const Model& model, std::ostream* out) {
    *out << '"' << model.text << "\" styles ";
    for (const int16_t value : model.bold) *out << value;
  }
};

class EditModelTest : public EngineTest {
 protected:
  void SetUp() override {
    // Small blocks, so that edits cross block boundaries all the time.
    ste_InitMemGlobals(memory, 0);
    ste_InitGlobals(globals, memory);
    globals.blockSizeLimit = 48;
    document = ste_NewDefaultDocument(globals);
  }

  Model read() { return {text(), attributeAt(kAttrBold)}; }

  // A character boundary of the model's text.
  int64_t boundary(const Model& model) {
    std::uniform_int_distribution<int64_t> pick(0, static_cast<int64_t>(model.text.size()));
    int64_t at = pick(random);
    while (at > 0 && at < static_cast<int64_t>(model.text.size()) &&
           txt_IsContinuation(model.text[static_cast<size_t>(at)])) {
      --at;
    }
    return at;
  }

  std::string someText() {
    static const char* const pieces[] = {"a", "bc", "\r", "é", "日本", "𝄞", " ", "xyz", "\t", "ß"};
    std::uniform_int_distribution<int> count(1, 12);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::string bytes;
    for (int n = count(random); n > 0; --n) bytes += pieces[piece(random)];
    return bytes;
  }

  void run(int16_t drawMode);

  std::mt19937 random{20261228};
};

void EditModelTest::run(int16_t drawMode) {
  Model model;
  for (int step = 0; step < 1000; ++step) {
    const Model before = model;
    std::uniform_int_distribution<int> choice(0, 11);
    // Keep the text to a few hundred bytes: long enough for many blocks, short enough to check each step.
    const int op = model.text.empty() ? 0 : model.text.size() > 600 ? 3 : choice(random);
    const int64_t a = boundary(model);
    const int64_t b = boundary(model);
    const int64_t from = std::min(a, b);
    const int64_t to = std::max(a, b);
    const SteRange range{from, to};
    SteUndoPtr undo;
    if (op <= 2) {
      const std::string bytes = someText();
      // New text joins the run before it; at the start, the first run.
      const int16_t style =
          a > 0 ? model.bold[static_cast<size_t>(a - 1)] : ste_StyleAtOffset(*document, 0).attributes[kAttrBold];
      ste_PlaceCaret(*document, a);
      SteUndoArgument argument;
      argument.length = static_cast<int64_t>(bytes.size());
      argument.offset = a;
      undo = ste_PrepareUndo(*document, kUndoInsertAt, std::move(argument));
      document->insertionStyle = kSteNoIndex;
      ste_InsertText(*document, bytes.data(), static_cast<int64_t>(bytes.size()), a, kInsertRaw, 0, drawMode);
      model.insert(a, bytes, style);
    } else if (op <= 4) {
      SteUndoArgument argument;
      argument.range = &range;
      undo = ste_PrepareUndo(*document, kUndoCut, std::move(argument));
      ste_DeleteRange(*document, &range, drawMode);
      model.erase(from, to);
    } else if (op <= 6) {
      const int16_t value = static_cast<int16_t>(step % 3);
      undo = ste_PrepareUndo(*document, kUndoFormat, {});
      setAttribute(from, to, kAttrBold, value);
      for (int64_t i = from; i < to; ++i) model.bold[static_cast<size_t>(i)] = value;
    } else if (op >= 10) {
      // A backspace or a forward delete key at a character boundary removes one character.
      const bool backspace = op == 10;
      ste_PlaceCaret(*document, a);
      undo = ste_PrepareUndo(*document, backspace ? kUndoBackspace : kUndoForwardDelete, {});
      ste_InsertText(*document, backspace ? "\x08" : "\x7F", 1, -1, kInsertTyped, 0, drawMode);
      const auto size = static_cast<int64_t>(model.text.size());
      int64_t start = a;
      int64_t end = a;
      if (backspace && a > 0) {
        start = a - 1;
        while (start > 0 && txt_IsContinuation(model.text[static_cast<size_t>(start)])) --start;
      } else if (!backspace && a < size) {
        end = a + 1;
        while (end < size && txt_IsContinuation(model.text[static_cast<size_t>(end)])) ++end;
      }
      model.erase(start, end);
    } else if (from < to) {
      const SteDocPtr copy = ste_CopyRange(*document, &range);
      ASSERT_TRUE(copy);
      EXPECT_EQ(text(copy.get()), model.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
      const int64_t at = boundary(model);
      ste_PlaceCaret(*document, at);
      SteUndoArgument argument;
      argument.pasted = copy.get();
      undo = ste_PrepareUndo(*document, kUndoPaste, std::move(argument));
      ste_PasteDocument(*document, *copy, at, false, drawMode, false);
      const std::vector<int16_t> pasted(model.bold.begin() + from, model.bold.begin() + to);
      model.text.insert(static_cast<size_t>(at),
                        before.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
      model.bold.insert(model.bold.begin() + at, pasted.begin(), pasted.end());
    }
    ASSERT_EQ(read(), model) << "step " << step << " op " << op << " " << from << ".." << to << " " << a << " runs "
                             << [&] {
                                  std::string runs;
                                  for (const SteRun& run : document->styleRuns) {
                                    runs += std::to_string(run.runStart) + ":" + std::to_string(run.runIndex) + " ";
                                  }
                                  return runs;
                                }();
    expectConsistent(*document);
    if (undo && step % 4 == 0) {
      const Model after = model;
      SteUndoPtr redo = ste_PerformUndo(*document, *undo, true, drawMode, false);
      ASSERT_EQ(read(), before) << "undo at step " << step << " op " << op;
      expectConsistent(*document);
      ASSERT_TRUE(redo);
      ste_PerformUndo(*document, *redo, false, drawMode, false);
      ASSERT_EQ(read(), after) << "redo at step " << step << " op " << op;
      expectConsistent(*document);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(EditModelTest, RandomEditsAgreeWithAPerCharacterModel) { run(0); }

// The same through a view that lays the text out, with every edit drawn.
TEST_F(EditModelTest, RandomEditsAgreeWhileAViewRedraws) {
  FixedPitchView view(*document, 16);
  document->textView = &view;
  run(1);
  EXPECT_FALSE(view.redraws.empty());
  document->textView = nullptr;
}

}  // namespace
}  // namespace ruvi

// Random edits, styles, pastes, undos and redos, checked after every step against a plain model that keeps one
// byte and one style value per character position.
#include <random>

#include "engine_fixture.h"
#include "styledtext/clipboard/range_copy.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/paragraph_format.h"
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

  // `most` bytes of text at most; with a `reach`, a range ends within that many bytes of where it starts, and every
  // `restripe` steps a stretch of text has its characters made bold and plain by turns, so that runs stay many.
  void run(int16_t drawMode, int steps = 1000, size_t most = 600);
  // The same for paragraph formats, over `most` bytes at most; `reach` bounds the ranges here too.
  void runParagraphs(int16_t drawMode, int steps = 600, int64_t most = 300);

  // The style of every other character of a stretch flipped, in the document and the model.
  void restripe(Model& model, int64_t from, int64_t length) {
    const int64_t to = std::min<int64_t>(from + length, static_cast<int64_t>(model.text.size()));
    for (int64_t at = from; at < to;) {
      int64_t next = at + 1;
      while (next < to && txt_IsContinuation(model.text[static_cast<size_t>(next)])) ++next;
      const auto value = static_cast<int16_t>((at / 2) % 2);
      setAttribute(at, next, kAttrBold, value);
      for (int64_t i = at; i < next; ++i) model.bold[static_cast<size_t>(i)] = value;
      at = next;
    }
  }

  std::mt19937 random{20261228};
  int64_t reach = 0;
  int restripeEvery = 0;
};

void EditModelTest::run(int16_t drawMode, int steps, size_t most) {
  Model model = read();
  // A run of keystrokes makes one typing record, which undoes the whole run.
  SteUndoPtr typing;
  Model beforeTyping;
  int64_t typingAt = -1;
  SteUndoPtr erasing;
  Model beforeErasing;
  int64_t erasingAt = -1;
  for (int step = 0; step < steps; ++step) {
    if (restripeEvery > 0 && step % restripeEvery == restripeEvery - 1) {
      // Restyling ends any run of keys, whose undoing would take the styles back too.
      restripe(model, boundary(model), 4 * reach);
      typing.reset();
      typingAt = -1;
      erasing.reset();
      erasingAt = -1;
    }
    const Model before = model;
    std::uniform_int_distribution<int> choice(0, 15);
    // Keep the text to a few hundred bytes: long enough for many blocks, short enough to check each step.
    int op = model.text.empty() ? 0 : model.text.size() > most ? 3 : choice(random);
    // A text kept long pastes when it has grown short.
    if (reach > 0 && model.text.size() < most / 2) op = 9;
    // Keys tend to be pressed several times running.
    if (typingAt >= 0 && random() % 4 != 0) op = 12;
    if (erasingAt >= 0 && erasing && !model.text.empty() && random() % 4 != 0) {
      op = erasing->undoFirstVerb == kUndoBackspace ? 10 : 11;
    }
    const int64_t a = boundary(model);
    int64_t b = boundary(model);
    if (reach > 0 && std::abs(b - a) > reach) {
      b = std::clamp<int64_t>(a + (b > a ? reach : -reach), 0, static_cast<int64_t>(model.text.size()));
      while (b > 0 && b < static_cast<int64_t>(model.text.size()) &&
             txt_IsContinuation(model.text[static_cast<size_t>(b)])) {
        --b;
      }
    }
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
    } else if (op >= 14) {
      // Two ranges selected at once: cut together, or copied and pasted, the second piece at its distance from the
      // first.
      std::vector<int64_t> cuts{a, b, boundary(model), boundary(model)};
      std::sort(cuts.begin(), cuts.end());
      if (cuts[0] < cuts[1] && cuts[1] < cuts[2] && cuts[2] < cuts[3]) {
        ste_SetSelection(*document, cuts[0], cuts[1], 0, 0);
        ste_SetSelection(*document, cuts[2], cuts[3], kClickAddRange, 0);
        ASSERT_EQ(document->selectionPairCount, 2);
        if (op == 14) {
          undo = ste_PrepareUndo(*document, kUndoCut, {});
          ste_DeleteRange(*document, nullptr, drawMode);
          model.erase(cuts[2], cuts[3]);
          model.erase(cuts[0], cuts[1]);
        } else {
          const SteDocPtr copy = ste_CopyRange(*document, nullptr);
          ASSERT_TRUE(copy);
          const int64_t at = boundary(model);
          ste_PlaceCaret(*document, at);
          SteUndoArgument argument;
          argument.pasted = copy.get();
          undo = ste_PrepareUndo(*document, kUndoPaste, std::move(argument));
          ste_PasteDocument(*document, *copy, at, false, drawMode, false);
          const auto piece = [&](int64_t from, int64_t to) {
            return std::pair{before.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)),
                             std::vector<int16_t>(before.bold.begin() + from, before.bold.begin() + to)};
          };
          const auto first = piece(cuts[0], cuts[1]);
          const auto second = piece(cuts[2], cuts[3]);
          model.text.insert(static_cast<size_t>(at), first.first);
          model.bold.insert(model.bold.begin() + at, first.second.begin(), first.second.end());
          // At the start of the character found at its distance from the first.
          int64_t next = std::min<int64_t>(at + cuts[2] - cuts[0], static_cast<int64_t>(model.text.size()));
          while (next > 0 && next < static_cast<int64_t>(model.text.size()) &&
                 txt_IsContinuation(model.text[static_cast<size_t>(next)])) {
            --next;
          }
          model.text.insert(static_cast<size_t>(next), second.first);
          model.bold.insert(model.bold.begin() + next, second.second.begin(), second.second.end());
        }
      }
    } else if (op >= 12) {
      static const char* const keys[] = {"a", "é", "日", "𝄞", " "};
      const std::string key = keys[std::uniform_int_distribution<size_t>(0, std::size(keys) - 1)(random)];
      const bool goesOn = typing && typingAt >= 0 && op == 12;
      const int64_t at = goesOn ? typingAt : a;
      if (!goesOn) {
        typing.reset();
        beforeTyping = model;
      }
      ste_SetSelection(*document, at, at, 0, 0);
      SteUndoArgument argument;
      argument.typing = std::move(typing);
      typing = ste_PrepareUndo(*document, kUndoTyping, std::move(argument));
      const auto size = static_cast<int64_t>(model.text.size());
      const bool atParagraphStart = at == 0 || model.text[static_cast<size_t>(at - 1)] == '\r';
      const int16_t typed = size == 0          ? ste_StyleAtOffset(*document, 0).attributes[kAttrBold]
                            : atParagraphStart ? model.bold[static_cast<size_t>(std::min(at, size - 1))]
                                               : model.bold[static_cast<size_t>(at - 1)];
      ste_InsertText(*document, key.data(), static_cast<int64_t>(key.size()), -1, kInsertTyped, 0, drawMode);
      model.insert(at, key, typed);
      typingAt = at + static_cast<int64_t>(key.size());
    } else if (op >= 10) {
      // A backspace or a forward delete key at a character boundary removes one character.
      // Keys of one kind pressed one after another make one record.
      const bool backspace = op == 10;
      const int16_t verb = backspace ? kUndoBackspace : kUndoForwardDelete;
      const bool goesOn = erasing && erasingAt >= 0 && erasing->undoFirstVerb == verb;
      const int64_t at = goesOn ? erasingAt : a;
      if (!goesOn) {
        erasing.reset();
        beforeErasing = model;
      }
      ste_PlaceCaret(*document, at);
      SteUndoArgument argument;
      argument.typing = std::move(erasing);
      erasing = ste_PrepareUndo(*document, verb, std::move(argument));
      ste_InsertText(*document, backspace ? "\x08" : "\x7F", 1, -1, kInsertTyped, 0, drawMode);
      const auto size = static_cast<int64_t>(model.text.size());
      int64_t start = at;
      int64_t end = at;
      if (backspace && at > 0) {
        start = at - 1;
        while (start > 0 && txt_IsContinuation(model.text[static_cast<size_t>(start)])) --start;
      } else if (!backspace && at < size) {
        end = at + 1;
        while (end < size && txt_IsContinuation(model.text[static_cast<size_t>(end)])) ++end;
      }
      model.erase(start, end);
      erasingAt = start;
    } else if (from < to) {
      const SteDocPtr copy = ste_CopyRange(*document, &range);
      ASSERT_TRUE(copy);
      EXPECT_EQ(text(copy.get()), model.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
      const int64_t at = boundary(model);
      ste_PlaceCaret(*document, at);
      SteUndoArgument argument;
      argument.pasted = copy.get();
      undo = ste_PrepareUndo(*document, kUndoPaste, std::move(argument));
      // Every other paste takes only the text, in the style typing would get there.
      const bool textOnly = step % 2 == 1;
      const auto size = static_cast<int64_t>(model.text.size());
      const bool atParagraphStart = at == 0 || model.text[static_cast<size_t>(at - 1)] == '\r';
      const int16_t typed = atParagraphStart ? model.bold[static_cast<size_t>(std::min(at, size - 1))]
                                             : model.bold[static_cast<size_t>(at - 1)];
      ste_PasteDocument(*document, *copy, at, textOnly, drawMode, false);
      std::vector<int16_t> pasted(model.bold.begin() + from, model.bold.begin() + to);
      if (textOnly) pasted.assign(pasted.size(), typed);
      model.text.insert(static_cast<size_t>(at),
                        before.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
      model.bold.insert(model.bold.begin() + at, pasted.begin(), pasted.end());
    }
    ASSERT_EQ(read(), model) << "step " << step << " op " << op << " " << from << ".." << to << " " << a << " runs "
                             << [&] {
                                  std::string runs;
                                  for (const SteRun& run : document->styleRuns) {
                                    runs += std::to_string(run.start()) + ":" + std::to_string(run.runIndex) + " ";
                                  }
                                  return runs;
                                }();
    expectConsistent(*document);
    const bool typed = op == 12 || op == 13;
    if (!typed) typingAt = -1;
    if (op != 10 && op != 11) erasingAt = -1;
    if (erasing && (op == 10 || op == 11) && step % 4 == 0) {
      const Model after = model;
      SteUndoPtr redo = ste_PerformUndo(*document, *erasing, true, drawMode, false);
      ASSERT_EQ(read(), beforeErasing) << "key undo at step " << step;
      expectConsistent(*document);
      ASSERT_TRUE(redo);
      ste_PerformUndo(*document, *redo, false, drawMode, false);
      ASSERT_EQ(read(), after) << "key redo at step " << step;
      expectConsistent(*document);
      ste_DisposeUndo(std::move(erasing));
      erasingAt = -1;
    }
    if (typing && typed && step % 4 == 0) {
      const Model after = model;
      SteUndoPtr redo = ste_PerformUndo(*document, *typing, true, drawMode, false);
      ASSERT_EQ(read(), beforeTyping) << "typing undo at step " << step;
      expectConsistent(*document);
      ASSERT_TRUE(redo);
      ste_PerformUndo(*document, *redo, false, drawMode, false);
      ASSERT_EQ(read(), after) << "typing redo at step " << step;
      expectConsistent(*document);
      typing.reset();
      typingAt = -1;
    }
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

// Blocks of a few bytes and style runs a character or two long: the text spans several pages of the block table
// and several chunks of the run list, and deletions, pastes and their undoing cross the edges of both.
TEST_F(EditModelTest, RandomEditsAcrossBlockPagesAndRunChunksAgree) {
  document->blockSizeLimit = 8;
  reach = 200;
  restripeEvery = 8;
  std::string seed;
  while (seed.size() < 2400) seed += someText();
  ste_InsertText(*document, seed.data(), static_cast<int64_t>(seed.size()), 0, kInsertRaw, 0, 0);
  Model model = read();
  restripe(model, 0, document->textLength);
  ASSERT_GT(document->styleRuns.size(), 600u);
  ASSERT_GT(document->textBlocks.size(), 200u);
  run(0, 300, 3000);
}

// One indent a byte, the same for every byte of a paragraph.
struct Paragraphs {
  std::string text;
  std::vector<int64_t> indent;
  bool operator==(const Paragraphs&) const = default;
  friend void PrintTo(const Paragraphs& p, std::ostream* out) {
    std::string shown = p.text;
    std::replace(shown.begin(), shown.end(), '\r', '|');
    *out << '"' << shown << "\" indents";
    for (const int64_t value : p.indent) *out << ' ' << value;
  }
  int64_t startOf(int64_t at) const {
    while (at > 0 && text[static_cast<size_t>(at - 1)] != '\r') --at;
    return at;
  }
  int64_t endOf(int64_t at) const {
    const auto size = static_cast<int64_t>(text.size());
    while (at < size && text[static_cast<size_t>(at)] != '\r') ++at;
    return at < size ? at + 1 : size;
  }
};

// Paragraph formats under random insertions, deletions and indents, with undo and redo, against a model that keeps
// one indent a byte, the same for every byte of a paragraph. Text goes into the paragraph it is inserted in (at a
// paragraph's start, that paragraph; at the end, the last), and a deletion that joins paragraphs leaves the joined
// one the format of the first, unless it took whole paragraphs, when the next keeps its own.
void EditModelTest::runParagraphs(int16_t drawMode, int steps, int64_t most) {
  const auto read = [&] {
    Paragraphs got{text(), {}};
    for (int64_t i = 0; i < document->textLength; ++i) got.indent.push_back(indentAt(i));
    return got;
  };
  Paragraphs model = read();
  for (int step = 0; step < steps; ++step) {
    const auto size = static_cast<int64_t>(model.text.size());
    std::uniform_int_distribution<int64_t> pick(0, size);
    if (restripeEvery > 0 && step % restripeEvery == restripeEvery - 1) {
      // The paragraphs of a stretch take indents by turns, so that paragraph runs stay many.
      for (int64_t at = model.startOf(pick(random)), stop = std::min(at + 4 * reach, size), i = 0; at < stop; ++i) {
        const int64_t end = model.endOf(at);
        setParagraphIndent(at, end, 10 * (i % 3));
        std::fill(model.indent.begin() + at, model.indent.begin() + end, 10 * (i % 3));
        at = end;
      }
    }
    const Paragraphs before = model;
    const int64_t a = pick(random);
    int64_t b = pick(random);
    if (reach > 0 && std::abs(b - a) > reach) b = std::clamp<int64_t>(a + (b > a ? reach : -reach), 0, size);
    const int64_t from = std::min(a, b), to = std::max(a, b);
    int op = size == 0 ? 0 : size > most ? 1 : std::uniform_int_distribution<int>(0, 5)(random);
    // A text kept long pastes when it has grown short.
    if (reach > 0 && size < most / 2 && from < to) op = 3;
    // A deletion joins the paragraphs it runs across, unless it took whole ones.
    const auto erase = [&](int64_t from, int64_t to) {
      const bool whole = model.startOf(from) == from && (to == size || model.text[static_cast<size_t>(to - 1)] == '\r');
      const int64_t kept = model.startOf(from) == from ? (to < size ? model.indent[static_cast<size_t>(to)] : 0)
                                                       : model.indent[static_cast<size_t>(from - 1)];
      model.text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
      model.indent.erase(model.indent.begin() + from, model.indent.begin() + to);
      if (!whole && from < static_cast<int64_t>(model.text.size())) {
        for (int64_t i = model.startOf(from); i < model.endOf(from); ++i) model.indent[static_cast<size_t>(i)] = kept;
      }
    };
    SteUndoPtr undo;
    if (op == 0) {
      static const char* const pieces[] = {"ab", "\r", "c\rd", "xyz"};
      const std::string bytes = pieces[std::uniform_int_distribution<size_t>(0, 3)(random)];
      const int64_t at = a;
      const int64_t into = at == size && size > 0 ? std::max<int64_t>(at - 1, 0) : at;
      const int64_t value = size == 0 ? indentAt(0) : model.indent[static_cast<size_t>(std::min(into, size - 1))];
      ste_PlaceCaret(*document, at);
      SteUndoArgument argument;
      argument.length = static_cast<int64_t>(bytes.size());
      argument.offset = at;
      undo = ste_PrepareUndo(*document, kUndoInsertAt, std::move(argument));
      ste_InsertText(*document, bytes.data(), static_cast<int64_t>(bytes.size()), at, kInsertRaw, 0, drawMode);
      model.text.insert(static_cast<size_t>(at), bytes);
      model.indent.insert(model.indent.begin() + at, bytes.size(), value);
      // A break at the end of the last paragraph starts an empty one, which holds no byte.
    } else if (op == 1 && from < to) {
      const SteRange range{from, to};
      SteUndoArgument argument;
      argument.range = &range;
      undo = ste_PrepareUndo(*document, kUndoCut, std::move(argument));
      ste_DeleteRange(*document, &range, drawMode);
      erase(from, to);
    } else if (op >= 4 && (op == 4 ? a > 0 : a < size)) {
      // A backspace or forward delete key, one byte here.
      ste_PlaceCaret(*document, a);
      undo = ste_PrepareUndo(*document, op == 4 ? kUndoBackspace : kUndoForwardDelete, {});
      ste_InsertText(*document, op == 4 ? "\x08" : "\x7F", 1, -1, kInsertTyped, 0, drawMode);
      if (op == 4) {
        erase(a - 1, a);
      } else {
        erase(a, a + 1);
      }
    } else if (op == 3 && from < to) {
      // A paste: the paragraph it goes into, and one that goes on past it, keep their formats; the paragraphs
      // wholly inside it take those they had where they were copied.
      const SteRange copied{from, to};
      const SteDocPtr copy = ste_CopyRange(*document, &copied);
      ASSERT_TRUE(copy);
      const int64_t at = pick(random);
      ste_PlaceCaret(*document, at);
      SteUndoArgument argument;
      argument.pasted = copy.get();
      undo = ste_PrepareUndo(*document, kUndoPaste, std::move(argument));
      ste_PasteDocument(*document, *copy, at, false, drawMode, false);
      const std::string bytes = model.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
      const std::vector<int64_t> formats(model.indent.begin() + from, model.indent.begin() + to);
      const int64_t intoStart = model.startOf(at);
      const int64_t into = at < size ? model.indent[static_cast<size_t>(at)]
                                     : (size > 0 ? model.indent[static_cast<size_t>(size - 1)] : 0);
      model.text.insert(static_cast<size_t>(at), bytes);
      model.indent.insert(model.indent.begin() + at, formats.begin(), formats.end());
      const int64_t end = at + (to - from);
      for (int64_t q = model.startOf(at); q < end;) {
        const int64_t qEnd = model.endOf(q);
        const bool keeps = (q < at && intoStart < at) || (qEnd > end && end < static_cast<int64_t>(model.text.size()));
        const int64_t value = keeps ? into : formats[static_cast<size_t>(std::max(q, at) - at)];
        for (int64_t i = q; i < qEnd; ++i) model.indent[static_cast<size_t>(i)] = value;
        q = qEnd;
      }
    } else if (op == 2) {
      const int64_t value = 10 * (step % 5);
      undo = ste_PrepareUndo(*document, kUndoFormat, {});
      SteParagraphRecord format;
      format.leftIndent = value;
      SteParagraphMask mask;
      mask.set(paragraph_field::leftIndent);
      const SteRange range{from, to};
      ste_SetParagraphFormat(*document, &range, format, mask, drawMode);
      const int64_t last = to > from ? to - 1 : to;
      for (int64_t i = model.startOf(from); i < std::min<int64_t>(model.endOf(std::min(last, size)), size); ++i) {
        model.indent[static_cast<size_t>(i)] = value;
      }
    }
    ASSERT_EQ(read(), model) << "step " << step << " op " << op << " " << from << ".." << to;
    expectConsistent(*document);
    if (undo && step % 3 == 0) {
      const Paragraphs after = model;
      SteUndoPtr redo = ste_PerformUndo(*document, *undo, true, drawMode, false);
      ASSERT_EQ(read(), before) << "undo at step " << step << " op " << op << " " << from << ".." << to;
      ASSERT_TRUE(redo);
      ste_PerformUndo(*document, *redo, false, drawMode, false);
      ASSERT_EQ(read(), after) << "redo at step " << step << " op " << op;
      expectConsistent(*document);
    }
  }
}

TEST_F(EditModelTest, RandomParagraphEditsAgreeWithAPerCharacterModel) { runParagraphs(0); }

// Many short paragraphs with indents by turns in blocks of a few bytes: the paragraph runs fill several chunks and the
// text several pages, so that joining, cutting, pasting and formatting paragraphs, and undoing them, cross the edges
// of both.
TEST_F(EditModelTest, RandomParagraphEditsAcrossBlockPagesAndRunChunksAgree) {
  document->blockSizeLimit = 8;
  reach = 120;
  restripeEvery = 8;
  static const char* const paragraphs[] = {"ab\r", "c\r", "xyz\r", "\r"};
  std::string seed;
  for (int i = 0; seed.size() < 2400; ++i) seed += paragraphs[i % 4];
  insert(seed, 0);
  for (int64_t at = 0, i = 0; at < document->textLength; ++i) {
    const int64_t end = static_cast<int64_t>(seed.find('\r', static_cast<size_t>(at))) + 1;
    setParagraphIndent(at, end, 10 * (i % 3));
    at = end;
  }
  ASSERT_GT(document->paragraphRuns.size(), 400u);
  ASSERT_GT(document->textBlocks.size(), 200u);
  runParagraphs(0, 400, 3000);
}

TEST_F(EditModelTest, RandomParagraphEditsAgreeWhileAViewRedraws) {
  FixedPitchView view(*document, 16);
  document->textView = &view;
  runParagraphs(1);
  document->textView = nullptr;
}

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

// The guide for movie authors, held to the player: every movie that its pages show is made by ruvi-author and played
// headless, and prints what the page says it prints; and every word that the player's vocabulary tables hold is named
// on some page.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "3d/script/vocabulary/names.h"
#include "3d/script/world/member_property_rows.h"
#include "player/records/script_env.h"
#include "shell/engine.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

struct Page {
  std::string name;
  std::string text;
};

std::vector<Page> guidePages() {
  std::vector<Page> pages;
  for (const auto& entry : std::filesystem::directory_iterator(RUVI_GUIDE_FOLDER)) {
    if (entry.path().extension() != ".md") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    pages.push_back({entry.path().filename().string(), text.str()});
  }
  return pages;
}

// A movie as a page shows it: a block of Ormel marked `ormel movie`, followed by blocks of what ruvi-author prints
// (`text authoring`) and says on standard error (`text authoring errors`), what the player prints as it plays
// (`text`) and its errors (`text errors`).
struct GuideMovie {
  std::string where;  // the page and the heading above the movie
  std::string script;
  int ticks = 120;
  std::string authoring, authoringErrors, playing, errors;
};

std::vector<GuideMovie> moviesOf(const Page& page) {
  std::vector<GuideMovie> movies;
  std::istringstream lines(page.text);
  std::string heading, line;
  std::string* block = nullptr;
  bool inBlock = false;
  while (std::getline(lines, line)) {
    if (inBlock) {
      if (line.starts_with("```")) {
        inBlock = false;
        block = nullptr;
      } else if (block) {
        *block += line + "\n";
      }
      continue;
    }
    if (line.starts_with("#")) heading = line;
    if (!line.starts_with("```")) continue;
    inBlock = true;
    std::istringstream info(line.substr(3));
    std::string language, kind;
    info >> language >> kind;
    std::vector<std::string> options;
    for (std::string option; info >> option;) options.push_back(option);
    if (language == "ormel" && kind == "movie") {
      movies.push_back({page.name + ": " + heading});
      for (const std::string& option : options) {
        if (option.starts_with("ticks=")) movies.back().ticks = std::stoi(option.substr(6));
      }
      block = &movies.back().script;
    } else if (language == "text" && !movies.empty()) {
      GuideMovie& movie = movies.back();
      if (kind == "authoring") {
        block = options == std::vector<std::string>{"errors"} ? &movie.authoringErrors : &movie.authoring;
      } else {
        block = kind == "errors" ? &movie.errors : &movie.playing;
      }
    }
  }
  return movies;
}

struct Outcome {
  int status = -1;
  std::string output, errors;
};

// Under the leak checker a program reports on its standard error which known blocks of system libraries it let be;
// that report is not the movie's, so it is turned off.
Outcome runIn(const TempFolder& folder, const std::string& command) {
  Outcome run;
  const std::string line = "cd '" + folder.path() +
                           "' && LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" " + command +
                           " >out.txt 2>err.txt";
  const int status = std::system(line.c_str());
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.output = folder.read("out.txt");
  run.errors = folder.read("err.txt");
  return run;
}

TEST(Guide, EachMovieItShowsPlaysAsItSays) {
  int played = 0;
  for (const Page& page : guidePages()) {
    for (const GuideMovie& movie : moviesOf(page)) {
      SCOPED_TRACE(movie.where);
      TempFolder folder;
      // Beside each movie, the world files that the guide points authors to.
      std::filesystem::copy_file(RUVI_MOTIONS_FILE, folder.path() + "/motions.w3d");
      std::filesystem::copy_file(RUVI_REED_FILE, folder.path() + "/reed.w3d");
      folder.write("movie.orm", movie.script);
      folder.write("ruvi.ini", "[Movies]\n1=movie.vmov\n");
      const Outcome made = runIn(folder, "'" RUVI_AUTHOR_PROGRAM "' movie.orm movie.vmov");
      EXPECT_EQ(made.status, 0) << made.errors;
      EXPECT_EQ(made.output, movie.authoring);
      if (!movie.authoringErrors.empty()) {
        EXPECT_EQ(made.errors, movie.authoringErrors);
      }
      const Outcome shown =
          runIn(folder, "'" RUVI_PROGRAM "' --headless --ticks " + std::to_string(movie.ticks) + " .");
      EXPECT_EQ(shown.output, movie.playing);
      EXPECT_EQ(shown.errors, movie.errors);
      EXPECT_EQ(shown.status, movie.errors.empty() ? 0 : 1);
      ++played;
    }
  }
  EXPECT_GE(played, 1);
}

constexpr std::string_view kSymbolNames[] = {
#define SYMBOL(name) #name,
#define SYMBOL_AS(name, text) text,
#include "interfaces/symbol_names.inc"
#undef SYMBOL
#undef SYMBOL_AS
};

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool isWord(std::string_view name) {
  const auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  return !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) && std::ranges::all_of(name, letter);
}

// The words that the guide shows as code, in `backticks` or in code blocks, lower case, as script words are matched.
std::set<std::string> wordsShownAsCode(const std::vector<Page>& pages) {
  std::set<std::string> words;
  const auto addWords = [&](std::string_view code) {
    std::string word;
    for (const char c : code) {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        word += c;
      } else {
        if (!word.empty()) words.insert(lowered(word));
        word.clear();
      }
    }
    if (!word.empty()) words.insert(lowered(word));
  };
  for (const Page& page : pages) {
    // A code span may go on over a line end, so the prose outside the blocks is read as one text.
    std::string prose;
    bool inBlock = false;
    std::istringstream lines(page.text);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("```")) {
        inBlock = !inBlock;
      } else if (inBlock) {
        addWords(line);
      } else {
        prose += line + " ";
      }
    }
    for (size_t open = prose.find('`'); open != std::string::npos; open = prose.find('`', open + 1)) {
      const size_t close = prose.find('`', open + 1);
      if (close == std::string::npos) break;
      addWords(std::string_view(prose).substr(open + 1, close - open - 1));
      open = close;
    }
  }
  return words;
}

// The names of the tables that scripts are looked up in: the built-in symbols, the built-in handlers of the language,
// the player and its modules, and the 3D vocabulary with the 3D member's properties. Punctuation is the language's
// syntax, which its page shows in its own way.
TEST(Guide, NamesEveryWordOfTheVocabulary) {
  std::set<std::string> names;
  const auto add = [&](std::string_view name) {
    if (isWord(name)) names.insert(lowered(name));
  };
  for (const std::string_view name : kSymbolNames) add(name);
  AuthoringSession session;
  for (const BuiltinRecord& builtin : session.engine().env().vm().globals.builtins) add(sym_GetName(builtin.name));
  for (const std::string_view name : vocab::kKindNames) add(name);
  for (const std::string_view name : vocab::kConstantNames) add(name);
  for (const auto& table : {vocab::kPropertyTables, vocab::kMethodTables}) {
    for (const auto names : table) std::ranges::for_each(names, add);
  }
  for (const PropertyRow& row : MemberPropertyRows()) add(row.name);

  const std::set<std::string> shown = wordsShownAsCode(guidePages());
  std::string missing;
  for (const std::string& name : names) {
    if (!shown.contains(name)) missing += " " + name;
  }
  EXPECT_EQ(missing, "") << "not in the guide";
}

}  // namespace
}  // namespace ruvi

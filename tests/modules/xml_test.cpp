// The XML parser through scripts: strings, byte arrays in their declared character sets, URLs, lists and node values.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "interfaces/module/script_object.h"
#include "interfaces/module/xml_parser.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "support/authored_cases.h"
#include "support/loopback_servers.h"
#include "support/movie_script.h"

namespace ruvi {
namespace {

// `p` is a new parser; a single quote in a statement stands for a double quote in the script.
void expectParses(std::initializer_list<OutputCase> cases) {
  for (const OutputCase& test : cases) {
    const std::string statements = "p = plix(\"XmlParser\").new()\n" + replacingAll(test.statements, ";", "\n");
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, "'", "\" & QUOTE & \"")), "\n", " | "), test.output)
        << test.statements;
  }
}

TEST(Xml, ParsesStringsIntoLists) {
  expectParses({
      {"p.parseString(\"<doc id='7'/>\");put p.makeList();put p.makePropList();put p.getError()",
       R"(["ROOT OF XML DOCUMENT": ["!ATTRIBUTES": [:], "doc": ["!ATTRIBUTES": ["id": "7"]]]] | )"
       R"([#name: "doc", #attributes: [#id: "7"], #child: []] | VOID)"},
      {"p.parseString(\"<?go now?><a k='1' j='2'>x<b>y</b>z<?pi data?></a>\");put p.makeList();put "
       "p.makePropList()",
       R"(["ROOT OF XML DOCUMENT": ["!ATTRIBUTES": [:], "!PROCINST": ["NAME": "go", "TEXT": "now"], "a": )"
       R"(["!ATTRIBUTES": ["k": "1", "j": "2"], "!CHARDATA": "x", "b": ["!ATTRIBUTES": [:], "!CHARDATA": "y"], )"
       R"("!CHARDATA": "z", "!PROCINST": ["NAME": "pi", "TEXT": "data"]]]] | )"
       R"([#name: "a", #attributes: [#k: "1", #j: "2"], #child: [[#name: "b", #attributes: [:], #child: [], )"
       R"(#chardata: "y"]], #chardata: "x", #chardata: "z", #procinst: [#name: "pi", #text: "data"]])"},
      {"p.parseString(\"<a> <b/> </a>\");put p.child[1].child.count;p.ignoreWhitespace(0);p.parseString(\"<a> <b/> "
       "</a>\");put p.child[1].child.count;put p.child[1].makeSubList()",
       R"(1 | 3 | ["a": ["!ATTRIBUTES": [:], "b": ["!ATTRIBUTES": [:]]]])"},
      {"p.parseString(\"<a><b></a>\");put p.getError();put p.makeList();put p.child.count",
       R"("mismatched tag at line 1, column 8" | [:] | error 55)"},
      {"p.parseString(\"\");put p.getError()", R"("no element found at line 1, column 0")"},
  });
}

// Line ends become one CR each, entities are expanded, and an external entity is never read.
TEST(Xml, TurnsLineEndsIntoReturnsAndLoadsNoExternalEntity) {
  EXPECT_EQ(authored(R"(p = plix("XmlParser").new()
p.parseString("<a>x" & numToChar(13) & numToChar(10) & "y" & numToChar(10) & "z" & numToChar(13) & "&amp;</a>")
t = p.child[1].child[1].text
put [length(t), charToNum(t.char[2]), charToNum(t.char[4]), charToNum(t.char[6]), t.char[7]]
p.parseString("<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><a>&e;</a>")
put [p.getError(), p.child[1].child.count])"),
            R"([7, 13, 13, 13, "&"])"
            "\n[VOID, 0]");
}

// A feed or a page whose document type lies outside it, as RSS 0.91 feeds and XHTML pages are written, uses the named
// characters of HTML without declaring them: they read as their characters, in texts and attributes, from a string
// and from bytes. A declaration of the document's own comes first, also one after a parameter entity that names a
// file, a name that nothing declares stays as it was written, and an external entity is still never read. Before,
// each such name was dropped without a word, so that "Caf&eacute; &amp; Bar &copy; 2027" read "Caf & Bar  2027"; and
// a document's own &copy; and &image; declared after such a parameter entity read as the characters of HTML's.
TEST(Xml, ADocumentTypeOutsideTheDocumentGivesTheNamedCharactersOfHtml) {
  TestBundle bundle;
  bundle.write("feed.xml", R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<!DOCTYPE rss PUBLIC "-//Netscape Communications//DTD RSS 0.91//EN"
  "http://my.netscape.com/publish/formats/rss-0.91.dtd">
<rss version="0.91"><channel><title>Caf&eacute; &amp; Bar &copy; 2027&hellip;</title></channel></rss>
)");
  bundle.write("page.xhtml", R"page(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd" [
<!ENTITY copy "(c)"> <!ENTITY host SYSTEM "/etc/hostname">
]>
<html xmlns="http://www.w3.org/1999/xhtml"><body><p title="na&iuml;ve&nbsp;&euro;">&copy; &zork; &host;&lt;</p></body></html>
)page");
  bundle.write("notes.xml", R"(<!DOCTYPE notes [
<!ENTITY % common SYSTEM "common.ent"> %common;
<!ENTITY copy "Copyright Acme"> <!ENTITY image "logo.png">
]>
<notes><a><b t="&image;">&copy; Caf&eacute;</b></a></notes>
)");
  EXPECT_EQ(playMovieScript(bundle, R"(
on startMovie
  f = new(plix "fileio")
  repeat with name in ["feed.xml", "page.xhtml", "notes.xml"]
    p = new(plix "XmlParser")
    f.openFile(name, 1)
    p.parseByteArray(f.readByteArray(f.getLength()))
    f.closeFile()
    e = p.child[1].child[1].child[1]
    a = VOID
    if e.attributeValue.count > 0 then a = e.attributeValue[1]
    put [p.getError(), a, e.child[1].text]
    f.openFile(name, 1)
    p.parseString(f.readFile())
    f.closeFile()
    put p.child[1].child[1].child[1].child[1].text = e.child[1].text
  end repeat
end
)",
                            2),
            "[VOID, VOID, \"Caf\u00e9 & Bar \u00a9 2027\u2026\"]\n1\n"
            "[VOID, \"na\u00efve\u00a0\u20ac\", \"(c) &zork; <\"]\n1\n"
            "[VOID, \"logo.png\", \"Copyright Acme Caf\u00e9\"]\n1");
}

// A writer that keeps a text's CR LF saves its CR as a reference and its LF as it is: the pair is one return, as a CR
// LF read from the bytes is, in the text and in spaces held before it. An LF before a CR, or two LFs, stay two.
TEST(Xml, AReturnGivenByReferenceBeforeALineEndMakesOneReturn) {
  EXPECT_EQ(authored(R"(p = plix("XmlParser").new()
p.parseString("<a>x&#xD;" & numToChar(10) & "y&#13;&#10;z&#13;" & numToChar(10) & numToChar(10) & "w&#10;&#13;v</a>")
t = p.child[1].child[1].text
p.parseString("<a><b/>&#13;" & numToChar(10) & "y</a>")
repeat with t in [t, p.child[1].child[2].text]
  c = []
  repeat with i = 1 to length(t)
    c.add(charToNum(t.char[i]))
  end repeat
  put c
end repeat)"),
            "[120, 13, 121, 13, 122, 13, 13, 119, 13, 13, 118]\n[13, 121]");
}

TEST(Xml, StringsSkipTheirDeclaration) {
  expectParses({
      {"p.parseString(\"<?xml version='1.0' encoding='ISO-8859-1'?><a>\" & numToChar(233) & \"</a>\");put "
       "charToNum(p.child[1].child[1].text)",
       "233"},
      {"p.parseString(\"<?xml version='1.0' encoding='no-such-set'?><a>b</a>\");put [p.getError(), "
       "p.child[1].name]",
       R"([VOID, "a"])"},
      {"p.parseString(\"<?xml version=bad?><a>b</a>\");put p.getError()", "VOID"},
  });
}

TEST(Xml, ByteArraysAreReadInTheirDeclaredSet) {
  expectParses({
      {"b = byteArray(\"<?xml version='1.0' encoding='ISO-8859-1'?><a>\");b.position = b.length + 1;b.writeInt8(233);"
       "b.writeRawString(\"</a>\", 4);p.parseByteArray(b);put charToNum(p.child[1].child[1].text)",
       "233"},
      {"b = byteArray(\"<?xml version='1.0' encoding='windows-1251'?><a n='\");b.position = b.length + 1;"
       "b.writeInt8(193);b.writeRawString(\"'/>\", 3);p.parseByteArray(b);put "
       "charToNum(p.child[1].attributeValue[\"n\"])",
       "1041"},
      {"b = byteArray();b.writeRawString(\"<a>\" & numToChar(233) & \"</a>\", 9, \"utf-16\");p.parseByteArray(b);"
       "put charToNum(p.child[1].child[1].text)",
       "233"},
      // A UTF-8 mark before the declaration leads to it, and the declared set reads the rest.
      {"b = byteArray();b.writeInt8(239);b.writeInt8(187);b.writeInt8(191);"
       "b.writeRawString(\"<?xml version='1.0' encoding='ISO-8859-1'?><a>\", 46);b.writeInt8(233);"
       "b.writeRawString(\"</a>\", 4);p.parseByteArray(b);put [p.getError(), charToNum(p.child[1].child[1].text)]",
       "[VOID, 233]"},
      {"b = byteArray(\"<?xml version='1.0' encoding='no-such-set'?><a/>\");p.parseByteArray(b);put p.getError()",
       R"("unknown encoding at line 1, column 30")"},
      {"p.parseByteArray(5)", "error 19"},
  });
}

// A parse of a value that is no byte array fails, and has already let the document go: the next handler finds the
// parse not done and no document, not the one that the parse before had left.
TEST(Xml, AFailedByteArrayParseLeavesNoDocument) {
  TestBundle bundle;
  EXPECT_EQ(playMovieScript(bundle, R"(
global p, n
on startMovie
  p = plix("XmlParser").new()
  p.parseString("<old/>")
end
on exitFrame
  n = n + 1
  if n = 2 then p.parseByteArray(5)
  if n = 3 then put [p.doneParsing(), p.makeList(), p.makePropList(), p.getError()]
  go the frame
end
)",
                            60),
            "error 19\n[0, [:], [:], VOID]");
}

TEST(Xml, RefusesDeepNesting) {
  expectParses({
      {"t = \"\";repeat with i = 1 to 600\nput \"<a>\" after t\nend repeat;p.parseString(t);put p.getError();put "
       "p.makeList()",
       R"("Elements are nested too deeply at line 1, column 1536" | [:])"},
  });
}

TEST(Xml, NodeValuesWalkTheTree) {
  expectParses({
      {"p.parseString(\"<doc id='7' b='2' c='3'>t<e/></doc>\");put [p.type, p.name, p.child.count, p.child[1].name];d "
       "= p.child[1];put [d.child[1].type, d.child[1].text, d.child[1].name, d.child[2].type, d.child[1].child[1]]",
       R"([#element, "ROOT OF XML DOCUMENT", 1, "doc"] | [#text, "t", VOID, #element, VOID])"},
      {"p.parseString(\"<doc id='7' b='2' c='3'/>\");d = p.child[1];put [d.attributeValue[\"id\"], "
       "d.attributeValue[\"ID\"], d.attributeName[2], d.attributeValue[3], d.attributeName.count]",
       R"(["7", VOID, "b", "3", 3])"},
      {"p.parseString(\"<doc id='7' b='2' c='3'/>\");put p.child[1].attributeName[1..2]", R"(["id", "b"])"},
      {"p.parseString(\"<doc id='7' b='2' c='3'/>\");put p.child[1].attributeName[3..4]", "error 60"},
      {"p.parseString(\"<doc/>\");put p.child[0]", "error 60"},
      {"p.parseString(\"<doc/>\");p.child[1].name = \"x\"", "error 55"},
      {"p.parseString(\"<old/>\");n = p.child[1];p.parseString(\"<new/>\");put [n.name, p.child[1].name]",
       R"(["old", "new"])"},
      {"p.parseString(\"<a><?t d?></a>\");i = p.child[1].child[1];put [i.type, i.name, i.text, i.makeSubList()]",
       R"([#procinst, "t", "d", ["!PROCINST": ["NAME": "t", "TEXT": "d"]]])"},
  });
}

// The handler #got records what it sees; `q` asks for /go once the parse has been found not done.
constexpr const char* kUrlScript = R"(
global done
on got x
  done = [x, p.getError(), p.child[1].name]
end
on main
  global p
  p = plix("XmlParser").new()
  p.parseURL(u, #got, "arg")
  put p.doneParsing()
  q = plix("XmlParser").new()
  q.parseURL(g)
  repeat while not p.doneParsing()
  end repeat
  put done
  put count(p.makePropList()[#child])
end
)";

// A server that sends `first` and holds back `rest` until /go is asked for, so that the first doneParsing comes
// before the document can be complete however late the script gets to it.
ScriptedServer heldUntilGo(std::string first, std::string rest) {
  return ScriptedServer([=](const std::string& request) {
    if (request.starts_with("GET /go")) return ScriptedServer::Reply{ScriptedServer::ok(""), {}, false, true};
    return ScriptedServer::Reply{first, rest};
  });
}

// `recorded` ends the list that the handler records.
std::string urlScript(const ScriptedServer& server, std::string_view recorded = ", p.child[1].name]") {
  const std::string script = replacingAll(replacingAll(kUrlScript, "(u,", "(\"" + server.url() + "\","), "(g)",
                                          "(\"" + server.url("/go") + "\")");
  return "global p\n" + replacingAll(script, ", p.child[1].name]", recorded);
}

TEST(Xml, ParsesUrlsAsTheyArrive) {
  std::string body = "<list>";
  for (int i = 0; i < 5000; ++i) body += fmt::format("<item n='{}'/>", i);
  body += "</list>";
  const std::string whole = ScriptedServer::ok(body);
  const ScriptedServer server = heldUntilGo(whole.substr(0, 1000), whole.substr(1000));
  const std::string output = AuthoringSession().runScript(urlScript(server));
  EXPECT_EQ(output, "0\n[\"arg\", VOID, \"list\"]\n5000");
}

// A slow server's piece may hold nothing but the start of a character of the declared set: a lead byte alone, or two
// of three bytes. Each part is read before the next is sent, so the parser meets it as a piece of its own.
TEST(Xml, ACharacterOfADeclaredSetArrivesWholeWhateverItsPieces) {
  struct Case {
    const char* declared;
    std::vector<std::string> parts;  // the last ends the document
    const char* text;
  };
  const Case cases[] = {
      {"GBK", {"\xD6\xD0", "\xCE", "\xC4"}, "\xE4\xB8\xAD\xE6\x96\x87"},
      {"EUC-JP", {"\xC6\xFC", "\x8F\xB0", "\xA1"}, "\xE6\x97\xA5\xE4\xB8\x82"},
      // A set with shift states: the later pieces are in the two-byte state that the first piece entered.
      {"ISO-2022-JP", {"\x1B$BF|", "K\\", "8l\x1B(B"}, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    const std::string start = fmt::format("<?xml version='1.0' encoding='{}'?><a>", c.declared);
    const std::string body = start + c.parts[0] + c.parts[1] + c.parts[2] + "</a>";
    const std::string head = fmt::format("HTTP/1.0 200 OK\r\nContent-Length: {}\r\n\r\n", body.size());
    ScriptedServer server({.first = head + start + c.parts[0], .later = {c.parts[1], c.parts[2] + "</a>"}});
    AuthoringSession session;
    // Waits until `n` bytes of the body have come, and lets the parser read them.
    const auto arrived = [&](size_t n) {
      return session.run(
          fmt::format("global p\nrepeat while getStreamStatus(\"{}\").bytesSoFar < {}\nend repeat\n"
                      "p.doneParsing()",
                      server.url(), n));
    };
    EXPECT_EQ(session.run("global p\np = plix(\"XmlParser\").new()\np.parseURL(\"" + server.url() + "\")"), "");
    EXPECT_EQ(arrived(start.size() + c.parts[0].size()), "");
    server.release();
    EXPECT_EQ(arrived(start.size() + c.parts[0].size() + c.parts[1].size()), "");
    server.release();
    EXPECT_EQ(session.run("global p\nrepeat while not p.doneParsing()\nend repeat\nput [p.getError(), "
                          "p.child[1].child[1].text]"),
              fmt::format("[VOID, \"{}\"]", c.text));
  }
}

// A body cut short by the server is an error, set before the handler runs. Whether the bytes before the cut were read
// depends on when the reader looked: the failure of a transfer is the answer to every read after it is known.
TEST(Xml, ATruncatedDownloadIsAnError) {
  const ScriptedServer server = heldUntilGo("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n<list><item/>", "");
  const std::string output = AuthoringSession().runScript(urlScript(server, "]"));
  EXPECT_EQ(output.substr(0, output.find('\n', 2)),
            "0\n[\"arg\", \"The download failed before the document was complete\"]");
}

// Plays for 60 ticks a movie that starts by parsing the file "feed.xml", which holds `feed`, into the global p, by
// parseURL("feed.xml", `handler`); `handlers` are the rest of its movie script. Answers the output.
std::string playedFeedParse(const std::string& feed, const std::string& handler, const std::string& handlers) {
  TestBundle bundle;
  bundle.write("feed.xml", feed);
  return playMovieScript(bundle,
                         "global p\non startMovie\n  p = plix(\"XmlParser\").new()\n  p.parseURL(\"feed.xml\", " +
                             handler + ")\nend\n" + handlers,
                         60);
}

// In a playing movie the data is read on the player's idle ticks, and the handler runs once it is complete.
TEST(Xml, APlayingMovieHearsWhenAUrlIsParsed) {
  EXPECT_EQ(playedFeedParse("<?xml version='1.0' encoding='ISO-8859-1'?><feed>caf\xE9</feed>", "#parsed, 7", R"(
on parsed n
  put [n, p.doneParsing(), p.child[1].child[1].text]
end
on exitFrame
  go the frame
end
)"),
            "[7, 1, \"caf\xC3\xA9\"]");
}

// The handler is the author's own: a script error in it is reported as one in any handler, and stops that handler
// only. The movie goes on to its next frames. getError then says that the handler failed, as it does when the movie
// has no handler of that name, and nothing once the handler has run to its end.
TEST(Xml, AScriptErrorInTheHandlerIsReported) {
  const struct {
    const char* handler;
    const char* heard;
  } cases[] = {
      {"#parsed", "\"parsed\"\nerror 6\n[1, \"feed\", \"The handler could not be called or stopped with an error\"]"},
      {"#missing", "[1, \"feed\", \"The handler could not be called or stopped with an error\"]"},
      {"#fine", "\"fine\"\n[1, \"feed\", VOID]"},
  };
  for (const auto& [handler, heard] : cases) {
    EXPECT_EQ(playedFeedParse("<feed/>", handler, R"(
on parsed
  put "parsed"
  put 1 / 0
  put "not reached"
end
on fine
  put "fine"
end
on exitFrame
  global n
  n = n + 1
  if n = 5 then put [p.doneParsing(), p.child[1].name, p.getError()]
  go the frame
end
)"),
              heard)
        << handler;
  }
}

// The handler is that of the movie whose script asked for the parse: a movie in a window hears of its own parse,
// though the stage's movie has a handler of that name too and plays on meanwhile.
TEST(Xml, AMovieInAWindowHearsOfItsOwnParse) {
  TestBundle bundle;
  bundle.write("feed.xml", "<feed/>");
  ASSERT_EQ(bundle.author("a.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                          {{"kMovieScript", R"(
on startMovie
  window().new("w.vmov").open()
end
on exitFrame
  go the frame
end
on parsed
  put [#stage, the movieName]
end
)"}}),
            "");
  ASSERT_EQ(bundle.author("w.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                          {{"kMovieScript", R"(
global p
on startMovie
  p = plix("XmlParser").new()
  p.parseURL("feed.xml", #parsed)
end
on exitFrame
  go the frame
end
on parsed
  put [#window, the movieName, p.child[1].name]
end
)"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_EQ(player.output(), "[#window, \"w.vmov\", \"feed\"]");
}

// A handler that the parser calls may go to a frame even from prepareMovie, and still may after it has had a parse
// of its own call another handler.
TEST(Xml, AHandlerGoesToAFrameAfterAParseOfItsOwnCalledAnother) {
  TestBundle bundle;
  bundle.write("feed.xml", "<feed/>");
  ASSERT_EQ(authorSpriteMovie(bundle, "a.vmov", {{"kFrame", "on exitFrame\nput the frame\nend"}, {"kMovie", R"(
global p, q
on prepareMovie
  p = plix("XmlParser").new()
  p.parseURL("feed.xml", #outer)
  repeat while not p.doneParsing()
  end repeat
end
on outer
  q = plix("XmlParser").new()
  q.parseURL("feed.xml", #inner)
  repeat while not q.doneParsing()
  end repeat
  go frame 3
end
on inner
  put #inner
end
)"}},
                              4),
            "");
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_EQ(player.output(), "#inner\n3\n4");
}

TEST(Xml, AnEmptyUrlFails) {
  expectParses({
      {"p.parseURL(\"\");put p.doneParsing()", "error 122"},
      {"p.parseURL(\"/no/such/file.xml\")", "error 122"},
  });
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// Another module parses through IZunXmlParser and walks the result as scripts do.
TEST(Xml, OtherModulesParseStringsAndStreams) {
  AuthoringSession session;
  Ref<IZunXmlParser> parser;
  ASSERT_EQ(reg_CreateInstance(kXmlParserClassId, parser), kOk);
  const auto reference = [&] { return query<IZunMmPropertyReference>(parser); };
  const Symbol child = sym_NameStoreFind("child");
  int32_t count = 0;

  ASSERT_EQ(parser->ParseString("<a/><b/>"), kOk);
  EXPECT_EQ(reference()->CountElements(child, count), kErrFailed) << "bad XML leaves no document";
  ASSERT_EQ(parser->ParseString("<?xml version='1.0' encoding='ISO-8859-1'?><a> <b/> </a>"), kOk);
  ASSERT_EQ(reference()->CountElements(child, count), kOk);
  EXPECT_EQ(count, 1);

  for (const auto& [text, result] : {std::pair{"<list><i/><i/></list>", kOk}, std::pair{"<list><i/>", kErrFailed}}) {
    const auto stream = makeRef<CMemStream>(asBytes(text));
    ASSERT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
    std::optional<ZunResult> done;
    ASSERT_EQ(parser->ParseStream(stream, [&](ZunResult answer) { done = answer; }), kOk);
    for (int tick = 0; tick < 100 && !done; ++tick) session.tick();
    EXPECT_EQ(done, result) << text;
    EXPECT_EQ(reference()->CountElements(child, count), kOk);
    EXPECT_EQ(count, 1) << "the root holds what arrived";
  }
}

}  // namespace
}  // namespace ruvi

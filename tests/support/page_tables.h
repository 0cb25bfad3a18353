// The tables of a page as a strict parser of another program reads them, for tests that compare what members export.
#pragma once

namespace ruvi {

// What a strict parser reads of the tables in a page's body: each table, row and cell as its tag and a brace around
// what it holds, and the words, all on one line.
inline constexpr const char* kTableReader = R"(import sys
from html.parser import HTMLParser
class Tables(HTMLParser):
    kept = {"table", "tr", "td", "th"}
    def __init__(self):
        super().__init__()
        self.body, self.read = False, []
    def handle_starttag(self, tag, attributes):
        self.body = self.body or tag == "body"
        if tag in self.kept: self.read.append(tag + "{")
    def handle_endtag(self, tag):
        if tag in self.kept: self.read.append("}")
    def handle_data(self, data):
        if self.body: self.read += data.split()
page = Tables()
page.feed(open(sys.argv[1], encoding="utf-8").read())
print(" ".join(page.read))
)";

}  // namespace ruvi

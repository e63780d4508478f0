#!/usr/bin/python3
"""Checks the help pages before they are installed: every page parses as HTML with balanced tags,
every local link and image exists (with the fragment it names), and nothing needs the network or a
script, since the page is opened from disc by whatever browser the desktop has.

    python3 tools/help/check_help.py docs/help

Prints one line per problem and exits with 1 when there is any."""

import html.parser
import os
import sys
import urllib.parse

# Elements that never have an end tag.
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
# Elements whose end tag HTML lets the writer leave out. The pages close them anyway; only an end tag
# that closes nothing open is a fault for these.
OPTIONAL_END = {"li", "dt", "dd", "p", "tr", "td", "th", "thead", "tbody", "tfoot", "option", "colgroup"}


class PageParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []  # (tag, line)
        self.problems = []
        self.ids = set()
        self.links = []  # (attribute value, line)
        self.doctype = False
        self.has_title = False
        self._in_title = False

    def _where(self):
        return self.getpos()[0]

    def handle_decl(self, decl):
        if decl.lower().strip() == "doctype html":
            self.doctype = True

    def handle_starttag(self, tag, attrs):
        self._attributes(tag, attrs)
        if tag == "title":
            self._in_title = True
        if tag not in VOID:
            self.stack.append((tag, self._where()))

    def handle_startendtag(self, tag, attrs):
        self._attributes(tag, attrs)
        if tag not in VOID:
            self.problems.append("line %d: <%s/> is not a void element" % (self._where(), tag))

    def handle_endtag(self, tag):
        if tag in VOID:
            self.problems.append("line %d: </%s> closes a void element" % (self._where(), tag))
            return
        if tag == "title":
            self._in_title = False
        if not self.stack or all(t != tag for t, _ in self.stack):
            self.problems.append("line %d: </%s> closes nothing that is open" % (self._where(), tag))
            return
        while self.stack:
            open_tag, line = self.stack.pop()
            if open_tag == tag:
                return
            if open_tag not in OPTIONAL_END:
                self.problems.append("line %d: <%s> is not closed before </%s> on line %d"
                                     % (line, open_tag, tag, self._where()))

    def handle_data(self, data):
        if self._in_title and data.strip():
            self.has_title = True

    def _attributes(self, tag, attrs):
        line = self._where()
        if tag == "script":
            self.problems.append("line %d: the help must work without scripts" % line)
        for name, value in attrs:
            if name == "id":
                if value in self.ids:
                    self.problems.append("line %d: id %r is used twice" % (line, value))
                self.ids.add(value)
            elif name.startswith("on"):
                self.problems.append("line %d: %s= is a script" % (line, name))
            elif name in ("href", "src") and value is not None:
                self.links.append((tag, name, value, line))

    def finish(self):
        self.close()
        for tag, line in self.stack:
            if tag not in OPTIONAL_END and tag not in ("html", "body", "head"):
                self.problems.append("line %d: <%s> is never closed" % (line, tag))
        if not self.doctype:
            self.problems.append("the page does not start with <!DOCTYPE html>")
        if not self.has_title:
            self.problems.append("the page has no <title>")


def parse(path):
    parser = PageParser()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.finish()
    return parser


def check_folder(folder):
    """Returns the problems of every .html page under folder, each prefixed with its file name."""
    pages = {}
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(".html"):
                path = os.path.normpath(os.path.join(root, name))
                pages[path] = parse(path)
    problems = []
    if not pages:
        problems.append("%s: no .html pages" % folder)
    for path, page in sorted(pages.items()):
        where = os.path.relpath(path, folder)
        problems += ["%s: %s" % (where, p) for p in page.problems]
        for tag, attribute, value, line in page.links:
            target = urllib.parse.urlsplit(value)
            if target.scheme or value.startswith("//"):
                # Links out are fine to follow, but the page itself must not need the network.
                if attribute == "src" or tag == "link":
                    problems.append("%s: line %d: %s loads %s from the network" % (where, line, tag, value))
                elif target.scheme == "file":
                    problems.append("%s: line %d: %s is an absolute file link" % (where, line, value))
                continue
            file_part = urllib.parse.unquote(target.path)
            if file_part.startswith("/"):
                problems.append("%s: line %d: %s is absolute and breaks once installed" % (where, line, value))
                continue
            target_path = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            if not os.path.isfile(target_path):
                problems.append("%s: line %d: %s=%r names a missing file" % (where, line, attribute, value))
                continue
            if os.path.commonpath([os.path.abspath(target_path), os.path.abspath(folder)]) != os.path.abspath(folder):
                problems.append("%s: line %d: %s lies outside the help folder" % (where, line, value))
                continue
            if target.fragment:
                target_page = pages.get(target_path)
                if target_page is None or target.fragment not in target_page.ids:
                    problems.append("%s: line %d: %s names a missing anchor" % (where, line, value))
    return problems


def main(argv):
    if len(argv) != 2:
        print("usage: check_help.py <help folder>", file=sys.stderr)
        return 2
    problems = check_folder(argv[1])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

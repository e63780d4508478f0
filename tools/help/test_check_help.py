"""The help checker catches the faults that would leave a user with a broken page."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check_help  # noqa: E402

GOOD = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Help</title>
<link rel="stylesheet" href="help.css"></head>
<body><h1 id="top">Help</h1>
<p>See <a href="#keys">the keys</a>, <a href="more.html#end">more</a> and <a href="https://example.org/">the web</a>.
<ul><li>one<li>two</ul>
<img src="images/a.png" alt="">
<h2 id="keys">Keys</h2><br>
</body></html>
"""
MORE = """<!DOCTYPE html><html><head><title>More</title></head><body><p id="end">End</p></body></html>"""


class CheckHelp(unittest.TestCase):
    def folder(self, pages, files=("help.css", "images/a.png")):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        for name in files:
            os.makedirs(os.path.dirname(os.path.join(tmp.name, name)), exist_ok=True)
            open(os.path.join(tmp.name, name), "wb").close()
        for name, text in pages.items():
            with open(os.path.join(tmp.name, name), "w", encoding="utf-8") as f:
                f.write(text)
        return tmp.name

    def test_a_sound_folder_has_no_problems(self):
        self.assertEqual(check_help.check_folder(self.folder({"index.html": GOOD, "more.html": MORE})), [])

    def test_faults_are_found(self):
        cases = [
            ("missing image", GOOD.replace("images/a.png", "images/b.png"), "missing file"),
            ("missing style sheet", GOOD.replace("help.css", "style.css"), "missing file"),
            ("missing anchor here", GOOD.replace("#keys", "#shortcuts"), "missing anchor"),
            ("missing anchor on another page", GOOD.replace("#end", "#start"), "missing anchor"),
            ("unclosed element", GOOD.replace("<h2 id=\"keys\">Keys</h2>", "<h2 id=\"keys\">Keys"), "not closed"),
            ("crossed elements", GOOD.replace("<h1 id=\"top\">Help</h1>", "<h1 id=\"top\"><em>Help</h1></em>"),
             "not closed"),
            ("stray end tag", GOOD.replace("<br>", "<br></div>"), "closes nothing"),
            ("script", GOOD.replace("<br>", "<script>x()</script>"), "without scripts"),
            ("event handler", GOOD.replace("<br>", "<br onclick=\"x()\">"), "is a script"),
            ("remote picture", GOOD.replace("images/a.png", "https://example.org/a.png"), "network"),
            ("absolute path", GOOD.replace("images/a.png", "/usr/share/a.png"), "absolute"),
            ("outside the folder", GOOD.replace("images/a.png", "../a.png"), "missing file"),
            ("no doctype", GOOD.replace("<!DOCTYPE html>", ""), "DOCTYPE"),
            ("no title", GOOD.replace("<title>Help</title>", ""), "title"),
            ("same id twice", GOOD.replace("id=\"keys\"", "id=\"top\""), "used twice"),
        ]
        for name, page, expected in cases:
            with self.subTest(case=name):
                problems = check_help.check_folder(self.folder({"index.html": page, "more.html": MORE}))
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_a_file_just_outside_the_folder_is_refused(self):
        folder = self.folder({"index.html": GOOD.replace("images/a.png", "../outside.png"), "more.html": MORE})
        open(os.path.join(os.path.dirname(folder), "outside.png"), "wb").close()
        self.addCleanup(os.remove, os.path.join(os.path.dirname(folder), "outside.png"))
        problems = check_help.check_folder(folder)
        self.assertTrue(any("outside the help folder" in p for p in problems), problems)

    def test_an_empty_folder_is_a_fault(self):
        self.assertTrue(check_help.check_folder(self.folder({}, files=())))


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The translation check itself: each kind of broken translation is reported, and a sound one
passes, so that translations.complete cannot pass by overlooking what it is there to find."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_translations  # noqa: E402


def ts_file(source, translation, comment=None, kind=None):
    extra = f"<extracomment>{comment}</extracomment>" if comment else ""
    attr = f' type="{kind}"' if kind else ""
    return (
        '<?xml version="1.0" encoding="utf-8"?><!DOCTYPE TS><TS version="2.1" language="de_DE">'
        f"<context><name>MainWindow</name><message><source>{source}</source>{extra}"
        f"<translation{attr}>{translation}</translation></message></context></TS>"
    )


class ProblemsIn(unittest.TestCase):
    # (case, source, translation, translator comment, translation type, expected problem or None)
    CASES = [
        ("sound", "&amp;Open %1", "Ö&amp;ffnen %1", "%1: a file name", None, None),
        ("sound, no placeholder", "Save", "Speichern", None, None, None),
        ("unfinished", "Save", "Speichern", None, "unfinished", "unfinished"),
        ("vanished", "Save", "Speichern", None, "vanished", "vanished"),
        ("empty", "Save", "", None, None, "empty translation"),
        ("placeholder lost", "Open %1", "Öffnen", "%1: a file name", None, "placeholders differ"),
        ("one placeholder written in place of another", "%1 of %2", "%1 von %1", "%1, %2: counts", None,
         "placeholders differ"),
        ("placeholders reordered", "%1 of %2", "%2: %1", "%1, %2: counts", None, None),
        ("placeholder repeated", "%1 of %2", "%1 von %2 (%1)", "%1, %2: counts", None, None),
        ("localized form of the same placeholder", "%L1 records", "%1 Datensätze", "%1: a count", None, None),
        ("placeholder added", "Open", "Öffnen %1", None, None, "placeholders differ"),
        ("localized placeholder lost", "%L1 of %2", "von %2", "%1, %2: counts", None, "placeholders differ"),
        ("access key lost", "&amp;Open", "Öffnen", None, None, "access key lost or doubled"),
        ("access key doubled", "&amp;Open", "&amp;Ö&amp;ffnen", None, None, "access key lost or doubled"),
        ("leading break lost", "\nmore", "mehr", None, None, "leading or trailing spacing differs"),
        ("trailing space added", "Filter:", "Filter: ", None, None, "leading or trailing spacing differs"),
        ("placeholder without comment", "Open %1", "Öffnen %1", None, None, "no translator comment"),
    ]

    def test_each_case(self):
        with tempfile.TemporaryDirectory() as work:
            for case, source, translation, comment, kind, expected in self.CASES:
                with self.subTest(case):
                    path = os.path.join(work, "t.ts")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(ts_file(source, translation, comment, kind))
                    found = check_translations.problems_in(path)
                    if expected is None:
                        self.assertEqual(found, [])
                    else:
                        self.assertEqual(len(found), 1, found)
                        self.assertIn(expected, found[0])

    def test_escaped_ampersand_is_no_access_key(self):
        self.assertEqual(check_translations.access_keys("Save &amp;&amp; close".replace("&amp;", "&")), [])
        self.assertEqual(check_translations.access_keys("&Save && close"), ["S"])


if __name__ == "__main__":
    unittest.main()

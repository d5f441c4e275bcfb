#!/usr/bin/env python3
"""The layer checker against small trees made for each fault: it must name the fault, and pass a tree
without one. Each case is a table row: the files of the tree, the table's exception lines, and the
offences expected (by a piece of their text; none for a clean tree)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

TABLE = """limit 10
programs tools
low:
mid: low
side: low
high: mid side
"""

CLEAN = {
    'low/A.h': '#pragma once\n',
    'mid/B.h': '#include "low/A.h"\n',
    'mid/B.cpp': '#include "mid/B.h"\n#include "C.h"\n',
    'mid/C.h': '#pragma once\n',
    'high/D.cpp': '#include "mid/B.h"\n#include "low/A.h"\n#include "side/E.h"\n#include <vector>\n',
    'side/E.h': '#pragma once\n',
    'tools/T.cpp': '#include "high/D.h"\n',  # programs include any layer
    'tests/X.cpp': '#include "high/D.h"\n' + '\n' * 20,  # tests are not product code
}

CASES = [
    ('clean tree', {}, '', []),
    ('include up a layer', {'low/Up.cpp': '#include "mid/B.h"\n'}, '', ['low/Up.cpp: includes mid/B.h']),
    ('include across to a layer not named', {'mid/Across.cpp': '#include "side/E.h"\n'}, '',
     ['mid may not use side']),
    ('include of the tests from product code', {'mid/T.cpp': '#include "tests/X.cpp"\n'}, '',
     ['product code never includes tests/']),
    ('two headers in a circle', {'mid/P.h': '#include "mid/Q.h"\n', 'mid/Q.h': '#include "mid/P.h"\n'}, '',
     ['a circle of files: mid/P mid/Q']),
    ('a circle through source files', {'mid/P.h': '', 'mid/P.cpp': '#include "mid/Q.h"\n', 'mid/Q.h': '',
                                        'mid/Q.cpp': '#include "mid/P.h"\n'}, '', ['a circle of files: mid/P mid/Q']),
    ('a ring of three', {'mid/P.h': '#include "mid/Q.h"\n', 'mid/Q.h': '#include "mid/R.h"\n',
                         'mid/R.h': '#include "mid/P.h"\n'}, '', ['a circle of files: mid/P mid/Q mid/R']),
    ('a product file over the limit', {'mid/Long.cpp': '\n' * 11}, '', ['mid/Long.cpp: 11 lines']),
    ('a file at the limit', {'mid/Full.cpp': '\n' * 10}, '', []),
    ('a program file over the limit', {'tools/Long.cpp': '\n' * 11}, '', ['tools/Long.cpp: 11 lines']),
    ('known exceptions that hold',
     {'low/Up.cpp': '#include "mid/B.h"\n', 'mid/Long.cpp': '\n' * 11, 'mid/P.h': '#include "mid/Q.h"\n',
      'mid/Q.h': '#include "mid/P.h"\n'},
     'exception include low -> mid\nexception length mid/Long.cpp\nexception circle mid/Q mid/P\n', []),
    ('exceptions that no longer occur', {},
     'exception include low -> mid\nexception length mid/B.cpp\nexception circle mid/B mid/C\n',
     ['"include low -> mid" no longer occurs', '"length mid/B.cpp" no longer occurs',
      '"circle mid/B mid/C" no longer occurs']),
    ('a circle that shrank is no longer the one excepted',
     {'mid/P.h': '#include "mid/Q.h"\n', 'mid/Q.h': '#include "mid/P.h"\n'},
     'exception circle mid/P mid/Q mid/R\n', ['a circle of files: mid/P mid/Q', 'no longer occurs']),
]


class LayerCheckerTest(unittest.TestCase):
    def run_case(self, files, exceptions):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**CLEAN, **files}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                    f.write(text)
            table_path = os.path.join(root, 'Layers.txt')
            with open(table_path, 'w', encoding='utf-8') as f:
                f.write(TABLE + 'ghost: low\nabove: ghost\n' + exceptions)
            return check_layers.check(root, check_layers.Table(table_path))

    def test_cases(self):
        for name, files, exceptions, expected in CASES:
            with self.subTest(name):
                offences = self.run_case(files, exceptions)
                if not expected:
                    self.assertEqual(offences, [])
                for piece in expected:
                    self.assertTrue(any(piece in o for o in offences), f'{piece!r} not in {offences}')
                self.assertLessEqual(len(offences), len(expected) or 0, offences)

    def test_reach_goes_through_layers_without_folders(self):
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, 'Layers.txt')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(TABLE + 'ghost: high\nabove: ghost\n')
            table = check_layers.Table(path)
            self.assertEqual(table.reachable('above'), {'above', 'ghost', 'high', 'mid', 'side', 'low'})

    def test_a_table_naming_a_layer_above_fails_to_read(self):
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, 'Layers.txt')
            with open(path, 'w', encoding='utf-8') as f:
                f.write('limit 10\nlow: high\nhigh:\n')
            with self.assertRaises(SystemExit):
                check_layers.Table(path)


if __name__ == '__main__':
    unittest.main()

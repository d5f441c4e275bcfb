#!/usr/bin/env python3
"""Checks the product code against the layer table (cmake/Layers.txt).

Fails, naming each offence, on:
  - an include that runs up a layer or across to one the table does not name (not listed as an exception),
  - an include of tests/ or tools/ from product code,
  - a circle of files: units (a header with its source file) that include each other, directly or
    round a longer ring (not listed as an exception),
  - a product file over the length limit (not listed as an exception),
  - an exception in the table that no longer occurs, so that the list only shrinks.

Usage: check_layers.py SOURCE_ROOT [TABLE]   (prints the layers and what each may use with --show)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_SUFFIXES = ('.cpp', '.h', '.hpp', '.c', '.inc')


class Table:
    def __init__(self, path):
        self.order = []          # layers, lowest first
        self.uses = {}           # layer -> the lower layers it names
        self.programs = []       # folders that are not the system
        self.limit = None
        self.include_exceptions = set()  # (from layer, to layer)
        self.length_exceptions = set()   # paths
        self.circle_exceptions = set()   # sorted tuples of units
        with open(path, encoding='utf-8') as f:
            for number, raw in enumerate(f, 1):
                line = raw.split('#', 1)[0].strip()
                if not line:
                    continue
                words = line.split()
                if words[0] == 'limit':
                    self.limit = int(words[1])
                elif words[0] == 'programs':
                    self.programs += words[1:]
                elif words[0] == 'exception' and len(words) == 5 and words[1] == 'include' and words[3] == '->':
                    self.include_exceptions.add((words[2], words[4]))
                elif words[0] == 'exception' and len(words) > 3 and words[1] == 'circle':
                    self.circle_exceptions.add(tuple(sorted(words[2:])))
                elif words[0] == 'exception' and len(words) == 3 and words[1] == 'length':
                    self.length_exceptions.add(words[2])
                elif words[0].endswith(':'):
                    name = words[0][:-1]
                    for lower in words[1:]:
                        if lower not in self.uses:
                            raise SystemExit(f'{path}:{number}: {name} names {lower}, which is not a layer below it')
                    self.order.append(name)
                    self.uses[name] = words[1:]
                else:
                    raise SystemExit(f'{path}:{number}: cannot read "{line}"')
        if self.limit is None:
            raise SystemExit(f'{path}: no length limit')

    def reachable(self, layer):
        """The layers a layer may include: itself and everything below it through the table."""
        seen, todo = set(), [layer]
        while todo:
            current = todo.pop()
            if current not in seen:
                seen.add(current)
                todo += self.uses[current]
        return seen


def source_files(root, folder):
    for directory, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root)


def resolve(root, including, target):
    """The included file relative to the root: beside the including file first, then from the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), target))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    if os.path.isfile(os.path.join(root, target)):
        return os.path.normpath(target)
    return None


def circles(graph):
    """Strongly connected groups of more than one file (or a file including itself), by Tarjan."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        work = [(node, iter(sorted(graph.get(node, ()))))]
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        while work:
            current, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[current] = min(low[current], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[current])
            if low[current] == index[current]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == current:
                        break
                if len(group) > 1 or current in graph.get(current, ()):
                    found.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def check(root, table):
    offences = []
    seen_includes, seen_lengths = set(), set()
    graph = {}
    layers_present = [layer for layer in table.order if os.path.isdir(os.path.join(root, layer))]
    folders = layers_present + [p for p in table.programs if os.path.isdir(os.path.join(root, p))]
    for folder in folders:
        is_layer = folder in table.uses
        allowed = table.reachable(folder) if is_layer else None
        for path in source_files(root, folder):
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                text = f.read()
            lines = text.count('\n') + (0 if text.endswith('\n') or not text else 1)
            if lines > table.limit:
                if path in table.length_exceptions:
                    seen_lengths.add(path)
                else:
                    offences.append(f'{path}: {lines} lines, over the limit of {table.limit}')
            for target in INCLUDE.findall(text):
                included = resolve(root, path, target)
                if included is None:
                    continue  # a generated file or one outside the tree
                # A unit is a header with its source file: X.cpp including Y.h while Y.cpp includes X.h
                # is a circle as much as two headers including each other.
                unit, included_unit = os.path.splitext(path)[0], os.path.splitext(included)[0]
                if unit != included_unit:
                    graph.setdefault(unit, set()).add(included_unit)
                if not is_layer:
                    continue
                to = included.split(os.sep, 1)[0]
                if to in ('tests',) or to in table.programs:
                    offences.append(f'{path}: includes {target}: product code never includes {to}/')
                elif to in table.uses and to not in allowed:
                    if (folder, to) in table.include_exceptions:
                        seen_includes.add((folder, to))
                    else:
                        offences.append(f'{path}: includes {target}: {folder} may not use {to} '
                                        f'(it may use {", ".join(sorted(allowed - {folder})) or "nothing"})')
    seen_circles = set()
    for group in circles(graph):
        if tuple(group) in table.circle_exceptions:
            seen_circles.add(tuple(group))
        else:
            offences.append('a circle of files: ' + ' '.join(group))
    for pair in sorted(table.include_exceptions - seen_includes):
        offences.append(f'exception "include {pair[0]} -> {pair[1]}" no longer occurs: take it out of the table')
    for group in sorted(table.circle_exceptions - seen_circles):
        offences.append(f'exception "circle {" ".join(group)}" no longer occurs: take it out of the table '
                        f'(or name the circle as it now stands, if it only shrank)')
    for path in sorted(table.length_exceptions - seen_lengths):
        offences.append(f'exception "length {path}" no longer occurs: take it out of the table')
    return offences


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('--')]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(args[0])
    table = Table(args[1] if len(args) > 1 else os.path.join(root, 'cmake', 'Layers.txt'))
    if '--show' in argv:
        for layer in table.order:
            print(f'{layer}: {" ".join(sorted(table.reachable(layer) - {layer}))}')
        return 0
    offences = check(root, table)
    for offence in offences:
        print(offence)
    if offences:
        print(f'{len(offences)} offence(s) against the layer table', file=sys.stderr)
        return 1
    print('every include keeps to the layer table; no circles; no file over the limit')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

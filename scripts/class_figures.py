#!/usr/bin/env python3
"""The size of one class, as the figures of a structure change give it.

usage: scripts/class_figures.py CLASS HEADER   (from the repository's root)
e.g.   scripts/class_figures.py FamilyStore app/net/family_store.h

Counts, in the class body of HEADER (comments left out): its public member
functions, all its member functions (signals not counted, nested types not
counted, inline definitions counted), its fields (static constants not
counted); the files of app/ and core/ that define a member of it; the files
that include HEADER (all, and those in app/). A heuristic reader, not a
compiler: good for comparing two versions of the same header.
"""
import re
import subprocess
import sys


def class_body(text, name):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = text.replace('Q_OBJECT', '')
    start = re.search(r'\bclass\s+' + name + r'\b[^;{]*\{', text).end()
    depth, end = 1, start
    while depth:
        depth += (text[end] == '{') - (text[end] == '}')
        end += 1
    return text[start:end - 1]


def members(body):
    """(access, statement) for each top-level statement of a class body."""
    access, current, depth, i = 'private', '', 0, 0
    while i < len(body):
        if depth == 0 and not current.strip():
            label = re.match(r'\s*(public|private|protected|Q_SIGNALS|signals)(\s+Q_SLOTS)?\s*:(?!:)', body[i:])
            if label:
                access = 'signals' if label.group(1) in ('Q_SIGNALS', 'signals') else label.group(1)
                i += label.end()
                continue
        c = body[i]
        current += c
        if c in '{(':
            depth += 1
        elif c in '})':
            depth -= 1
            head = current.split('{')[0]
            if (depth == 0 and c == '}' and '(' in head and '=' not in head.split('(')[0]
                    and not re.search(r'\b(struct|class|enum|union)\b', head)):
                yield access, current.strip()
                current = ''
        elif c == ';' and depth == 0:
            yield access, current.strip()
            current = ''
        i += 1


def git_grep(*args):
    return subprocess.run(['git', 'grep', '-l', *args], capture_output=True, text=True).stdout.split()


def main():
    name, header = sys.argv[1:3]
    public = functions = fields = 0
    for access, statement in members(class_body(open(header).read(), name)):
        if not statement or statement.startswith(('friend', 'using', 'static_assert')):
            continue
        if re.match(r'(struct|class|enum|union)\b', statement):
            continue
        head = statement.split('{')[0]
        if '(' in head and '=' not in head.split('(')[0]:
            if access != 'signals':
                functions += 1
                public += access == 'public'
        elif not statement.startswith('static constexpr'):
            fields += 1
    spans = set(git_grep('-E', r'^[A-Za-z].*\b' + name + r'::~?[A-Za-z_]+\(.*[^;]$', '--', 'app', 'core'))
    spans.add(header)
    included = git_grep('-F', '#include "' + header.split('/', 1)[1] + '"')
    in_app = [f for f in included if f.startswith('app/')]
    print(f'{name}: {public} public member functions, {functions} member functions, {fields} fields, '
          f'spans {len(spans)} files, included by {len(included)} files ({len(in_app)} in app/)')
    print('  spans:', ' '.join(sorted(spans)))


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Writes the catalog definition tables (catproctables.h) as C++ data from
the definition files of this folder:

    gencatproctables.py <defs folder> <output .cpp>

Checks the counts, the field widths and the placeholder rules, and fails
with a message naming the record when one does not hold."""
import re
import sys
from pathlib import Path

COUNTS = {'vlt': 15, 'catalog': 100, 'stat': 10, 'func': 146, 'schema': 14,
          'sysfun_proc': 4, 'sysproc_func': 34, 'sysproc_proc': 21, 'sysjqz_proc': 13}


def fail(what):
    sys.exit(f'gencatproctables: {what}')


def records(path):
    for number, line in enumerate(path.read_text(encoding='utf-8').split('\n'), 1):
        if line.strip() and not line.startswith('#'):
            yield number, line


def c_string(text):
    out = ''.join('\\"' if c == '"' else '\\\\' if c == '\\' else c for c in text)
    # Long literals in lines of at most about 100 characters.
    return ' '.join(f'"{out[i:i + 96]}"' for i in range(0, max(len(out), 1), 96)) if out else '""'


def split_in(text, parts):
    """The text cut in front of blanks into `parts` pieces of about equal size."""
    if parts == 1:
        return [text]
    blanks = [m.start() for m in re.finditer(' ', text)]
    if len(blanks) < parts - 1:
        fail(f'a statement of {len(blanks)} blanks cannot make {parts} pieces')
    cuts, chosen = [], 0
    for k in range(1, parts):
        target = len(text) * k // parts
        candidates = [b for b in blanks if b > chosen]
        # Leave enough blanks for the remaining cuts.
        candidates = candidates[:len(candidates) - (parts - 1 - k)]
        chosen = min(candidates, key=lambda b: abs(b - target))
        cuts.append(chosen)
    bounds = [0] + cuts + [len(text)]
    return [text[bounds[i]:bounds[i + 1]] for i in range(parts)]


def width(text, size, what):
    if len(text.encode('utf-8')) >= size:
        fail(f'{what}: {len(text)} characters do not fit {size - 1}')
    return text


def piece_views(path, slots, kind):
    out = []
    for number, line in records(path):
        tag, base, name, count, text = line.split(' ', 4)
        if tag != 'VIEW':
            fail(f'{path.name}:{number}: {tag}')
        pieces = split_in(text, int(count))
        if not 1 <= len(pieces) <= slots:
            fail(f'{path.name}:{number}: {len(pieces)} pieces')
        if len(text) >= 32000:
            fail(f'{path.name}:{number}: {len(text)} characters')
        out.append((width(base.replace('_', ' ') if base == 'no_base_table' else base, 129, name), width(name, 131, name), pieces))
    if len(out) != COUNTS[kind]:
        fail(f'{path.name}: {len(out)} records, not {COUNTS[kind]}')
    return out


def view_text(schema, name, base, columns):
    return f'create view {schema}.{name.lower()} ({columns}) as select {columns} from sysjqz.{base.lower()}'


def two_views(path, schema, kind):
    out = []
    for number, line in records(path):
        tag, name, base, parts, rest = line.split(' ', 4)
        text = rest if tag == 'RAW' else view_text(schema, name, base, rest)
        chunks = split_in(text, int(parts))
        for c in chunks:
            width(c, 2048, name)
        out.append((width(base, 129, name), name, chunks))
    if len(out) != COUNTS[kind]:
        fail(f'{path.name}: {len(out)} records, not {COUNTS[kind]}')
    return out


FUNC_TAIL = 'language c not null call no sql parameter style kvtsql not variant no external action not fenced'


def function_text(form, name, specific, params, returns, last):
    head = f'create function SYSFUN.{name} ({params}) returns {returns} specific {specific}'
    if form == 'C':
        return f"{head} {FUNC_TAIL} external name 'kvtclifn%s!{last}'"
    if form == 'CT':
        return (f"{head} language c not null call no sql parameter style kvtsql not deterministic external action "
                f"fenced scratchpad final call disallow parallel external name 'kvtclifn%s!{last}'")
    if form == 'SRC':
        return f'{head} source {last} ({params})'
    if form in ('SQL', 'SQLT'):
        return f'{head} language sql deterministic no external action contains sql {last}'
    if form == 'APPEXT':
        return (f"{head} language c parameter style kvtsql not deterministic no sql external action fenced "
                f"scratchpad final call disallow parallel external name 'kvtdbappext!{last}'")
    if form == 'OLE':
        return f"{head} language ole not deterministic no sql external action fenced external name 'oledbfn!{last}'"
    fail(f'function form {form}')


def functions(path):
    out, suffixed = [], 0
    for number, line in records(path):
        form, name, specific, params, returns, last = line.split('|')
        text = function_text(form, name, specific, params, returns, last)
        holes = text.count('%')
        if holes != text.count('%s') or holes > 1 or (holes == 1) != (form in ('C', 'CT')):
            fail(f'{path.name}:{number}: placeholders of {name}')
        suffixed += holes
        width(text.replace('%s', '.a'), 3072, name)
        out.append(text)
    if len(out) != COUNTS['func'] or suffixed != 131:
        fail(f'{path.name}: {len(out)} records, {suffixed} with the suffix')
    return out


def routine_text(fields):
    tag = fields[0]
    if tag == 'PROC':
        _, _, schema, name, specific, params, external, style, sets = fields
        return [f"CREATE %s %s.{name} ({params}) SPECIFIC %s EXTERNAL NAME '{external}' DYNAMIC RESULT SETS {sets} "
                f"FENCED LANGUAGE C PARAMETER STYLE {style}"], 'PROCEDURE', schema, specific
    if tag == 'FUNC':
        _, _, schema, name, specific, params, columns, external, parts = fields
        head = f'CREATE %s %s.{name} ({params}) RETURNS TABLE ({columns})'
        tail = (f" SPECIFIC %s EXTERNAL NAME '{external}' LANGUAGE C PARAMETER STYLE KVTSQL NO SQL "
                f"NOT DETERMINISTIC EXTERNAL ACTION FENCED DISALLOW PARALLEL")
        return ([head, tail] if parts == '2' else [head + tail]), 'FUNCTION', schema, specific
    _, _, kind, schema, specific, text = fields
    return [text], kind, schema, specific


def routines(path):
    tables = {k: [] for k in ('sysfun_proc', 'sysproc_func', 'sysproc_proc', 'sysjqz_proc')}
    for number, line in records(path):
        fields = line.split('|')
        parts, kind, schema, specific = routine_text(fields)
        joined = ''.join(parts)
        if joined.count('%') != 3 or joined.count('%s') != 3:
            fail(f'{path.name}:{number}: {specific} needs three placeholders')
        if len(parts) == 2 and fields[1] != 'sysproc_func':
            fail(f'{path.name}:{number}: only the table functions have two parts')
        for p in parts:
            width(p, 2048, specific)
        tables[fields[1]].append((kind, width(schema, 129, specific), width(specific, 130, specific), parts))
    for k, v in tables.items():
        if len(v) != COUNTS[k]:
            fail(f'{path.name}: {k} has {len(v)} records, not {COUNTS[k]}')
    return tables


def main():
    defs, output = Path(sys.argv[1]), Path(sys.argv[2])
    vlt = piece_views(defs / 'vltviews.def', 27, 'vlt')
    schema = piece_views(defs / 'schemaviews.def', 35, 'schema')
    catalog = two_views(defs / 'catalogviews.def', 'syscat', 'catalog')
    stat = two_views(defs / 'statviews.def', 'sysstat', 'stat')
    funcs = functions(defs / 'sysfunfuncs.def')
    routine_tables = routines(defs / 'routines.def')
    w = ['// Generated by engn/catproc/defs/gencatproctables.py from the definition', '// files beside it: do not edit.',
         '#include "catproctables.h"', '', 'namespace catalogproc {', '']
    for table, slots, rows in (('vlt_view_table', 27, vlt), ('schema_view_table', 35, schema)):
        w.append(f'constexpr sqlescat_piece_view<{slots}> {table}[] = {{')
        for base, name, pieces in rows:
            w.append(f'    {{{c_string(base)}, {c_string(name)}, {len(pieces)}, {{')
            w.extend(f'        {c_string(p)},' for p in pieces)
            w.append('    }},')
        w.append('};')
        for i in range(len(rows)):
            w.append(f'static_assert(pieceListLength({table}[{i}]) < kStatementBuffer);')
        w.append('')
    w.append('constexpr sqlescat_view catalog_view_table[] = {')
    for base, name, parts in catalog:
        second = parts[1] if len(parts) == 2 else ' '
        w.append(f'    {{{c_string(base)}, {c_string(name)}, {len(parts)}, {c_string(parts[0])}, {c_string(second)}}},')
    w.append('};\n')
    w.append('constexpr sqlesstat_view stat_view_table[] = {')
    for base, name, parts in stat:
        w.append(f'    {{{c_string(base)}, {c_string(name)}, {c_string(parts[0])}}},')
    w.append('};\n')
    w.append('constexpr sqlescat_func sysfun_func_table[] = {')
    w.extend(f'    {{1, {c_string(t)}, " "}},' for t in funcs)
    w.append('};\n')
    for name, rows in routine_tables.items():
        w.append(f'constexpr sqlescat_routine {name}_table[] = {{')
        for kind, sch, spec, parts in rows:
            second = parts[1] if len(parts) == 2 else ' '
            w.append(f'    {{1, {c_string(kind)}, {c_string(sch)}, {c_string(spec)}, {len(parts)}, {c_string(parts[0])}, '
                     f'{c_string(second)}}},')
        w.append('};\n')
    w.append('}  // namespace catalogproc')
    output.write_text('\n'.join(w) + '\n', encoding='utf-8')


if __name__ == '__main__':
    main()

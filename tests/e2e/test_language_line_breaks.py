"""qv fmt and qv check find lines as TypeScript does: every kind of line break, and
positions asked for in any order, against the reference run by node with the
unchanged compiler (tests/language/reference.js)."""
from conftest import run_beside_reference

BREAKS = ["\n", "\r\n", "\r", "\u2028", "\u2029"]


def lines_with(breaks, count):
    """count numbered statements whose formatting and diagnostics depend on
    which line each token is on, separated by the given line breaks in turn."""
    parts = []
    for i in range(count):
        parts.append([
            f"if (a{i})",
            f"{{ const v{i}: number = 'x{i}' }}",
            f"const o{i} = {{a:1,",
            f"b:[1,2]}}  // note {i}",
            f"/* block {i}",
            f"end */ function f{i}(x)",
            f"{{ return x+{i} }}",
        ][i % 7])
    text = ""
    for i, part in enumerate(parts):
        text += part + breaks[i % len(breaks)]
    return text


CASES = {
    "each.ts": lines_with(BREAKS, 70),
    "crlf.ts": lines_with(["\r\n"], 35),
    "cr.ts": lines_with(["\r"], 35),
    "separators.ts": lines_with(["\u2028", "\n", "\u2029"], 35),
    # Far more lines than a few steps of a search, formatted and checked.
    "long.ts": lines_with(["\n", "\n", "\r\n"], 7 * 571),
}


def test_fmt_matches_the_reference_on_every_line_break(tmp_path, node):
    ours, reference = run_beside_reference(tmp_path, node, CASES, "fmt")
    assert ours[0] == 0
    assert ours == reference


def test_check_reports_the_same_lines_and_columns_as_the_reference(tmp_path, node):
    ours, reference = run_beside_reference(tmp_path, node, CASES, "check")
    assert ours[0] == 1 and "long.ts(3992," in ours[1] + ours[2]
    assert ours == reference

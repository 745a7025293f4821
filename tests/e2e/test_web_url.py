"""The URL and URLSearchParams globals, run against the web-platform-tests URL data."""
import json
import os

from conftest import run_qv

DATA = os.path.join(os.path.dirname(__file__), "data", "url")


def run_script(tmp_path, source, *args):
    script = tmp_path / "check.js"
    script.write_text(source)
    result = run_qv("run", str(script), *args, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    return [json.loads(line) for line in result.stdout.splitlines()]


# The data predates a later change of the standard: an ASCII label that starts
# with "xn--" is no longer checked as punycode, so these inputs now parse (as in
# the current web-platform-tests and the ada parser).
NOW_VALID = {
    "http://a.b.c.xn--pokxncvks": "http://a.b.c.xn--pokxncvks/",
    "http://10.0.0.xn--pokxncvks": "http://10.0.0.xn--pokxncvks/",
    "http://a.b.c.XN--pokxncvks": "http://a.b.c.xn--pokxncvks/",
    "http://a.b.c.Xn--pokxncvks": "http://a.b.c.xn--pokxncvks/",
    "http://10.0.0.XN--pokxncvks": "http://10.0.0.xn--pokxncvks/",
    "http://10.0.0.xN--pokxncvks": "http://10.0.0.xn--pokxncvks/",
    "file://xn--/p": "file://xn--/p",
    "https://xn--/": "https://xn--/",
}

PARSING = r"""
const cases = JSON.parse(QV.readText(QV.args[0])).filter((c) => typeof c === "object");
const nowValid = JSON.parse(QV.args[1]);
for (const c of cases) {
  if (c.base === null && c.input in nowValid) {
    for (const key of Object.keys(c)) if (key !== "input" && key !== "base") delete c[key];
    c.href = nowValid[c.input];
  }
}
const fields = ["href", "origin", "protocol", "username", "password", "host", "hostname",
                "port", "pathname", "search", "hash"];
let checked = 0;
for (const c of cases) {
  const base = c.base === null ? undefined : c.base;
  const where = `${JSON.stringify(c.input)} against ${JSON.stringify(c.base)}`;
  let url;
  try {
    url = new URL(c.input, base);
  } catch (error) {
    if (!c.failure || !(error instanceof TypeError)) console.log(JSON.stringify(`${where}: threw ${error}`));
    if (URL.canParse(c.input, base)) console.log(JSON.stringify(`${where}: canParse is true`));
    checked++;
    continue;
  }
  if (c.failure) {
    console.log(JSON.stringify(`${where}: parsed as ${url.href}, expected failure`));
    continue;
  }
  for (const field of fields) {
    if (field in c && url[field] !== c[field]) {
      console.log(JSON.stringify(`${where}: ${field} is ${JSON.stringify(url[field])}, expected ${JSON.stringify(c[field])}`));
    }
  }
  if ("searchParams" in c && url.searchParams.toString() !== c.searchParams) {
    console.log(JSON.stringify(`${where}: searchParams is ${url.searchParams}`));
  }
  checked++;
}
console.log(checked);
"""


def test_every_parsing_case_of_the_url_test_data(tmp_path):
    lines = run_script(tmp_path, PARSING, os.path.join(DATA, "urltestdata.json"),
                       json.dumps(NOW_VALID))
    assert lines[:-1] == []
    assert lines[-1] >= 860


SETTERS = r"""
const data = JSON.parse(QV.readText(QV.args[0]));
let checked = 0;
for (const [attribute, cases] of Object.entries(data)) {
  if (attribute === "comment") continue;
  for (const c of cases) {
    // The same change as NOW_VALID above: the host "xn--" is now accepted.
    if (c.new_value === "xn--") c.expected = { href: "https://xn--/", host: "xn--", hostname: "xn--" };
    const url = new URL(c.href);
    url[attribute] = c.new_value;
    for (const [field, expected] of Object.entries(c.expected)) {
      if (url[field] !== expected) {
        console.log(JSON.stringify(`${c.href} .${attribute} = ${JSON.stringify(c.new_value)}: ` +
                                   `${field} is ${JSON.stringify(url[field])}, expected ${JSON.stringify(expected)}`));
      }
    }
    checked++;
  }
}
console.log(checked);
"""


def test_every_setter_case_of_the_url_test_data(tmp_path):
    lines = run_script(tmp_path, SETTERS, os.path.join(DATA, "setters_tests.json"))
    assert lines[:-1] == []
    assert lines[-1] >= 270


SEARCH_PARAMS = r"""
const show = (value) => console.log(JSON.stringify(value));
const p = new URLSearchParams("?a=1&b=2&a=3&c=%20x+y&d");
show([p.get("a"), p.getAll("a"), p.get("c"), p.get("d"), p.get("zz"), p.size, p.has("a", "3"), p.has("a", "9")]);
p.delete("a", "1"); p.append("é", "€ &="); p.set("b", "B"); p.sort();
show([p.toString(), [...p.keys()], [...p.values()]]);
show([new URLSearchParams([["x", "1"], ["y", "2"]]).toString(),
      new URLSearchParams({ k: "v", n: 1 }).toString(),
      new URLSearchParams(new Map([["m", "\uD800"]])).toString(),
      new URLSearchParams(null).toString()]);
for (const bad of [[["only"]], [1], [["a", "b", "c"]]]) {
  try { new URLSearchParams(bad); show("no error"); } catch (e) { show(e.name); }
}
// The URL and its searchParams stay in step both ways.
const url = new URL("https://h/p?x=1#f");
const params = url.searchParams;
params.append("y", "a b");
show([url.href, url.searchParams === params]);
url.search = "?z=9";
show([[...params], url.href]);
params.delete("z");
show([url.href, url.search]);
url.href = "http://other/?q=1";
show([params.get("q"), params.size]);
// Iterators see changes made while they run.
const live = new URLSearchParams("a=1&b=2");
const seen = [];
for (const [k] of live) { seen.push(k); if (k === "a") live.append("c", "3"); }
show(seen);
show([String(url), JSON.stringify({ url }), Object.prototype.toString.call(params),
      URL.parse("::"), URL.parse("b", "http://h/a/").href, URL.canParse("http://x")]);
try { new URL("http://h:99999"); } catch (e) { show([e.name, e instanceof TypeError]); }
try { new URL(); } catch (e) { show(e.name); }
"""


def test_search_params_and_their_link_to_the_url(tmp_path):
    assert run_script(tmp_path, SEARCH_PARAMS) == [
        ["1", ["1", "3"], " x y", "", None, 5, True, False],
        ["a=3&b=B&c=+x+y&d=&%C3%A9=%E2%82%AC+%26%3D",
         ["a", "b", "c", "d", "é"], ["3", "B", " x y", "", "€ &="]],
        ["x=1&y=2", "k=v&n=1", "m=%EF%BF%BD", "null="],
        "TypeError", "TypeError", "TypeError",
        ["https://h/p?x=1&y=a+b#f", True],
        [[["z", "9"]], "https://h/p?z=9#f"],
        ["https://h/p#f", ""],
        ["1", 1],
        ["a", "b", "c"],
        ["http://other/?q=1", '{"url":"http://other/?q=1"}', "[object URLSearchParams]",
         None, "http://h/a/b", True],
        ["TypeError", True],
        "TypeError",
    ]

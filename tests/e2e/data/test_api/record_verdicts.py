"""Records the verdicts of the peers on the test files here, the expected
verdicts of `qv test` on the same files (verdicts.json).

    python3 record_verdicts.py <bun> <jest>

<bun> runs every file as it is (`bun test ./<file>`); <jest> runs the files
whose features bun lacks (tagged-template `each`), copied to a scratch
directory as CommonJS with `bun:test` read as `@jest/globals`.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
JEST_FILES = {"ordering/each.test.ts"}
FILES = ["matchers.test.ts", "ordering/hooks.test.ts", "ordering/only.test.ts",
         "ordering/skip.test.ts", "ordering/each.test.ts", "ordering/timeout.test.ts",
         "ordering/after_each.test.ts"]


def bun_verdicts(bun, path):
    out = subprocess.run([bun, "test", "./" + os.path.basename(path)], cwd=os.path.dirname(path),
                         capture_output=True, text=True).stderr
    verdicts = {}
    for kind, name in re.findall(r"^\((pass|fail|skip|todo)\) (.*?)(?: \[[\d.]+m?s\])?$", out, re.M):
        # bun also lists the hooks of a skipped block, as "(unnamed)".
        if not name.endswith("(unnamed)"):
            verdicts[name] = kind
    return verdicts


def jest_verdicts(jest, path):
    # Beside jest's node_modules, where the copy finds @jest/globals.
    install = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(jest))))
    with tempfile.TemporaryDirectory(dir=install) as scratch:
        source = open(path).read().replace('from "bun:test"', 'from "@jest/globals"')
        source = re.sub(r'import \{([^}]*)\} from "@jest/globals";',
                        r'const {\1} = require("@jest/globals");', source)
        target = os.path.join(scratch, os.path.basename(path)[:-3] + ".js")
        open(target, "w").write(source)
        result = subprocess.run([jest, "--rootDir", scratch, "--json", "--verbose=false"],
                                cwd=scratch, capture_output=True, text=True)
        if not result.stdout:
            sys.exit(result.stderr)
        report = json.loads(result.stdout)
    verdicts = {}
    for suite in report["testResults"]:
        for case in suite["assertionResults"]:
            name = " > ".join(case["ancestorTitles"] + [case["title"]])
            verdicts[name] = {"passed": "pass", "failed": "fail", "pending": "skip",
                              "todo": "todo"}[case["status"]]
    return verdicts


def main():
    bun, jest = sys.argv[1], sys.argv[2]
    version = lambda tool: subprocess.run([tool, "--version"], capture_output=True,
                                          text=True).stdout.strip()
    recorded = {"command": f"python3 record_verdicts.py <bun {version(bun)}> <jest {version(jest)}>",
                "files": {}}
    for name in FILES:
        path = os.path.join(HERE, name)
        peer = jest_verdicts(jest, path) if name in JEST_FILES else bun_verdicts(bun, path)
        recorded["files"][name] = dict(sorted(peer.items()))
    with open(os.path.join(HERE, "verdicts.json"), "w") as f:
        json.dump(recorded, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# The project's pages point only at what is there: every relative link and
# picture in README.md, HACKING.md, CHANGELOG.md and docs/*.md names a file
# or folder of the tree, and a #part after a page names one of its headings
# (GitHub's anchors: lower case, punctuation dropped, spaces to hyphens).
# Links inside code are not links; web addresses are not followed. Every
# `src/...`-like path written in backticks must name something too (globs
# allowed; NAME-like capitals stand for any name), which catches a file
# still named after it has moved.
# First it runs itself on a small broken page, so a checker that sees
# nothing cannot pass.
# Usage: docs_links.sh [MOONLARK_EXE SOURCE_DIR BINARY_DIR]
#        (as ctest calls it; run by hand from the tree, the arguments can go)
set -euo pipefail
source_dir=$(realpath "${2:-$(dirname "$0")/../..}")

check() {  # ROOT: prints each fault, exits 1 if there is one
  python3 - "$1" <<'EOF'
import glob, os, re, sys

root = sys.argv[1]
pages = [p for p in ["README.md", "HACKING.md", "CHANGELOG.md"] if os.path.exists(os.path.join(root, p))]
pages += sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
tops = ("src/", "tests/", "scripts/", "tools/", "bench/", "fuzz/", "web/", "docs/", "cmake/",
        "packaging/", "debian/", "data/", "music/", ".ci/")

def slug(heading):
    text = re.sub(r"[`*_]|\[|\]\([^)]*\)", "", heading.strip()).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")

def prose(path):
    """The page's lines outside fenced code, with inline code taken out and kept apart."""
    lines, fenced = [], False
    with open(os.path.join(root, path), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if not fenced:
                lines.append((number, line))
    return lines

def anchors(path):
    seen = {}
    for _, line in prose(path):
        m = re.match(r"#+\s+(.*)", line)
        if m:
            s = slug(m.group(1))
            n = seen.get(s, 0)
            seen[s] = n + 1
            yield s if n == 0 else f"{s}-{n}"

faults = []
for page in pages:
    here = os.path.dirname(page)
    for number, line in prose(page):
        code = re.findall(r"`([^`]+)`", line)
        text = re.sub(r"`[^`]+`", "", line)
        for target in re.findall(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)", text):
            if re.match(r"[a-z]+:", target):
                continue  # a web address
            name, _, part = target.partition("#")
            where = os.path.normpath(os.path.join(here, name)) if name else page
            if not os.path.exists(os.path.join(root, where)):
                faults.append(f"{page}:{number}: {target}: no {where} in the tree")
            elif part and where.endswith(".md") and part not in set(anchors(where)):
                faults.append(f"{page}:{number}: {target}: {where} has no heading #{part}")
        for word in code:
            word = word.split()[0].rstrip(":,")
            if not word.startswith(tops):
                continue
            pattern = os.path.join(root, word)
            # NAME, KEY, VERSION stand for any name: tests/NAME_test.cpp.
            template = re.sub(r"(?<![A-Za-z])[A-Z]{2,}(?![a-z])", "*", pattern)
            if not (os.path.exists(pattern) or glob.glob(pattern) or glob.glob(template)):
                faults.append(f"{page}:{number}: `{word}`: nothing of that name in the tree")
for fault in faults:
    print(fault)
print(f"{len(pages)} pages read, {len(faults)} faults", file=sys.stderr)
sys.exit(1 if faults else 0)
EOF
}

# The checker on a page with one good link, a missing file, a missing
# heading and a link inside code (which must not count).
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/docs"
printf '# Top\n\n## Part two\n' > "$fixture/docs/a.md"
cat > "$fixture/README.md" <<'EOF'
# Fixture
[good](docs/a.md#part-two) [gone](docs/gone.md) [no part](docs/a.md#part-three)
`[in code](docs/also-gone.md)` `src/nowhere.cpp`
```
[fenced](docs/fenced-gone.md)
```
EOF
if out=$(check "$fixture" 2>/dev/null); then
  echo "docs_links: the checker passed a page with broken links" >&2
  exit 1
fi
expected="README.md:2: docs/gone.md: no docs/gone.md in the tree
README.md:2: docs/a.md#part-three: docs/a.md has no heading #part-three
README.md:3: \`src/nowhere.cpp\`: nothing of that name in the tree"
if [[ $out != "$expected" ]]; then
  printf 'docs_links: the checker found, on its fixture:\n%s\nbut should find:\n%s\n' "$out" "$expected" >&2
  exit 1
fi

check "$source_dir"

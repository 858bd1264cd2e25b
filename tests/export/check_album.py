#!/usr/bin/python3
"""Reads an exported album the way a strict HTML5 parser and a validator do.

Usage: check_album.py ALBUM_DIR

Every page is parsed with html5lib in strict mode (any parse error fails) and
checked by tidy (any warning fails). Every href and src must be a relative
link to a file inside the album. Prints a JSON report: "errors" (empty when
all is well), the index's rows, and what each memo page shows.
"""
import json
import os
import subprocess
import sys
import urllib.parse

import html5lib


def text_of(el):
    return "".join(el.itertext())


def find_all(root, tag, cls=None):
    for el in root.iter(tag):
        if cls is None or cls in (el.get("class") or "").split():
            yield el


def main():
    top = os.path.realpath(sys.argv[1])
    errors = []
    pages = {}
    index_rows = []
    for folder, _dirs, files in os.walk(top):
        for name in sorted(files):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, top)
            if not name.endswith(".html"):
                continue
            raw = open(path, "rb").read()
            try:
                raw.decode("utf-8", errors="strict")
            except UnicodeDecodeError as e:
                errors.append("%s: not UTF-8: %s" % (rel, e))
            parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
            try:
                doc = parser.parse(raw, transport_encoding="utf-8")
            except Exception as e:  # html5lib raises ParseError in strict mode
                errors.append("%s: parse error: %s" % (rel, e))
                continue
            tidy = subprocess.run(["tidy", "-q", "-e", "-utf8", "--show-warnings", "yes",
                                   "--show-info", "no", path], capture_output=True, text=True)
            # tidy 5.6 predates the loading attribute of the HTML standard.
            warnings = [w for w in tidy.stderr.splitlines()
                        if w.strip() and 'proprietary attribute "loading"' not in w]
            if warnings:
                errors.append("%s: tidy: %s" % (rel, "\n".join(warnings)))
            if doc.find("head/meta[@charset]") is None:
                errors.append("%s: no charset" % rel)
            for el in doc.iter():
                if el.tag == "script" or any(a.lower().startswith("on") for a in el.attrib):
                    errors.append("%s: script in page" % rel)
                for attr in ("href", "src"):
                    link = el.get(attr)
                    if link is None:
                        continue
                    parts = urllib.parse.urlsplit(link)
                    if parts.scheme or parts.netloc or link.startswith("/"):
                        errors.append("%s: link not relative: %s" % (rel, link))
                        continue
                    target = os.path.realpath(os.path.join(folder, urllib.parse.unquote(parts.path)))
                    if not target.startswith(top + os.sep):
                        errors.append("%s: link leaves the album: %s" % (rel, link))
                    elif not os.path.isfile(target):
                        errors.append("%s: link to a missing file: %s" % (rel, link))
            page = {
                "title": text_of(doc.find("head/title")),
                "h1": "".join(text_of(h) for h in find_all(doc, "h1")),
                "imgs": [img.get("src") for img in find_all(doc, "img")],
                "alts": [img.get("alt") for img in find_all(doc, "img")],
                "captions": [text_of(c) for c in find_all(doc, "figcaption")],
                "missing": [text_of(f) for f in find_all(doc, "figure", "missing")],
                "originals": [a.get("href") for a in find_all(doc, "a") if "originals/" in (a.get("href") or "")],
                "text": [text_of(p) for d in find_all(doc, "div", "memo-text") for p in d.iter("p")],
                "prev": [a.get("href") for a in find_all(doc, "a") if a.get("rel") == "prev"],
                "next": [a.get("href") for a in find_all(doc, "a") if a.get("rel") == "next"],
                "lists": [[text_of(li) for li in ul.iter("li")] for ul in find_all(doc, "ul")],
                "rows": [],
            }
            for tr in find_all(doc, "tr"):
                cells = list(tr.iter("td"))
                if not cells:
                    continue
                link = cells[3].find("a")
                img = cells[5].find(".//img")
                page["rows"].append([text_of(c) for c in cells[:5]] +
                                    [link.get("href") if link is not None else "",
                                     img.get("src") if img is not None else ""])
            if rel == "index.html":
                index_rows = page["rows"]
            pages[rel] = page
    json.dump({"errors": errors, "index_rows": index_rows, "pages": pages}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()

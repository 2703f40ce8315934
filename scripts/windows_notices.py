#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES for the Windows zip from what was built.

For every static library korvex.exe links (the list the build writes,
linked-archives.txt), the archive's members are traced to the compiler's
dependency files, and those to every source file and header of the
library's tree that went into them. Each file is matched against the
Debian copyright file of its source package (DEP-5: the last Files pattern
that matches decides), which gives its copyright lines and licence; the
licence files of the upstream tree that lie beside or above a built file
are added whole, and so are the copyright lines of the built files' own
headers.

The notices fail (exit status 1, and no output) when a built file matches
no Files paragraph, when a licence it names has no text, or when a licence
text points to a file that is not there: a build whose notices miss a
licence is no release.

    scripts/windows_notices.py DEPS_DIR LINKED_ARCHIVES SOURCES_ZIP_NAME > THIRD-PARTY-NOTICES
"""

import fnmatch
import os
import re
import subprocess
import sys
import textwrap
from pathlib import Path

LICENCE_FILE = re.compile(r"^(COPYING|COPYRIGHT|LICEN[CS]E|NOTICE)([._-].*)?$", re.IGNORECASE)
COPYRIGHT_LINE = re.compile(r"(copyright\s*(\(c\)|©|:)?\s*\d{4}|\(c\)\s*\d{4})", re.IGNORECASE)
COMMON_LICENCE = re.compile(r"/usr/share/common-licenses/([A-Za-z0-9.+-]+[A-Za-z0-9+])")


class Failure(Exception):
    pass


def paragraphs(text):
    """The paragraphs of a DEP-5 file, each a dict of field -> value (the
    value's first line, then its continuation lines with '.' as blank)."""
    out, fields, key = [], {}, None
    for line in text.splitlines() + [""]:
        if not line.strip():
            if fields:
                out.append(fields)
            fields, key = {}, None
        elif line[0] in " \t" and key:
            body = line.strip()
            fields[key] += "\n" + ("" if body == "." else body)
        elif ":" in line:
            key, value = line.split(":", 1)
            key = key.strip().lower()
            fields[key] = value.strip()
    return out


class Copyright:
    def __init__(self, path):
        if not path.is_file():
            raise Failure(f"{path} is missing")
        text = path.read_text(encoding="utf-8", errors="replace")
        if not text.startswith("Format:"):
            raise Failure(f"{path} is not in the machine-readable form")
        self.path = path
        self.files = []  # (patterns, copyright, licence name, licence text)
        self.licences = {}  # standalone licence paragraphs: name -> text
        for p in paragraphs(text)[1:]:
            if "license" not in p:
                continue
            name, _, body = p["license"].partition("\n")
            if "files" in p:
                self.files.append((p["files"].split(), p.get("copyright", ""), name.strip(), body.strip()))
            else:
                self.licences[name.strip().lower()] = body.strip()

    def paragraph_of(self, relative):
        found = None
        for paragraph in self.files:
            if any(fnmatch.fnmatchcase(relative, pattern) for pattern in paragraph[0]):
                found = paragraph
        return found


def licence_names(expression):
    return [n.strip() for n in re.split(r"\s+(?:or|and)\s+|,\s*", expression) if n.strip()]


def full_text(body, where):
    """A licence text, with the common licence file it points to (Debian's
    /usr/share/common-licenses) written out in full."""
    texts = [body]
    for name in sorted(set(COMMON_LICENCE.findall(body))):
        path = Path("/usr/share/common-licenses") / name
        if not path.is_file():
            raise Failure(f"{where}: the licence text {path} is not on this machine")
        texts.append(f"The text of {path}:\n\n" + path.read_text(encoding="utf-8", errors="replace").rstrip())
    return "\n\n".join(texts)


def depfile_paths(depfile):
    text = depfile.read_text(encoding="utf-8", errors="replace").replace("\\\n", " ")
    paths = []
    for line in text.splitlines():
        if ":" not in line or line.startswith("#"):
            continue
        target, _, deps = line.partition(": ")
        # Make's rule for a header alone ("foo.h:") names no dependency.
        paths += [p.replace("\\ ", " ") for p in re.split(r"(?<!\\)\s+", deps.strip()) if p]
    return paths


def archive_members(archive):
    out = subprocess.run(["x86_64-w64-mingw32-ar", "t", str(archive)], check=True, capture_output=True, text=True)
    return [m for m in out.stdout.split() if m]


class Library:
    """One source package's tree and the files of it that were built."""

    def __init__(self, deps, archive):
        self.archive = archive
        self.archives = [archive.name]
        name = archive.name
        built = [p for p in deps.glob("build-*/**/" + name)] + [p for p in deps.glob("src/*/**/" + name)]
        built = [p for p in built if p.resolve() != archive.resolve()]
        if not built:
            raise Failure(f"no build of {name} under {deps}")
        where = built[0]
        if where.parts[len(deps.parts)] == "src":
            self.tree = deps / "src" / where.parts[len(deps.parts) + 1]
            self.build = self.tree
            self.cmake = False
        else:
            self.build = deps / where.parts[len(deps.parts)]
            package = self.build.name[len("build-"):]
            trees = sorted((deps / "src").glob(package + "-[0-9]*/"))
            if not trees:
                raise Failure(f"no source tree for {self.build}")
            self.tree = trees[0]
            self.cmake = True
        self.package = self.tree.name.rsplit("-", 1)[0]
        dscs = sorted((deps / "src").glob(self.package + "_*.dsc"))
        self.version = dscs[0].stem.split("_", 1)[1] if dscs else "unknown"
        self.files = self.built_files()

    def depfiles(self, member):
        if self.cmake:
            target = self.archive.name[len("lib"):-len(".a")]
            return [d for d in self.build.glob("**/" + member + ".d") if f"/CMakeFiles/{target}.dir/" in str(d)]
        stem = member[: -len(".o")]
        return [d for suffix in (".Plo", ".Po") for d in self.tree.glob(f"**/.deps/{stem}{suffix}")]

    def resolve(self, path, depfile):
        candidate = Path(path)
        if candidate.is_absolute():
            return candidate
        base = depfile.parent.parent if depfile.parent.name == ".deps" else depfile.parent
        while True:
            if (base / candidate).exists():
                return base / candidate
            if base == self.tree or base == base.parent:
                return None
            base = base.parent

    def built_files(self):
        tree = self.tree.resolve()
        files = set()
        for member in archive_members(self.archive):
            depfiles = self.depfiles(member)
            if not depfiles:
                raise Failure(f"{self.archive.name}: no dependency file for {member}")
            for depfile in depfiles:
                for path in depfile_paths(depfile):
                    found = self.resolve(path, depfile)
                    if found is None:
                        continue
                    found = found.resolve()
                    # The tree's own files: not the system's headers, other
                    # libraries' installed headers or generated ones.
                    if tree in found.parents:
                        files.add(found.relative_to(tree).as_posix())
        if not files:
            raise Failure(f"{self.archive.name}: no source file found")
        return sorted(files)


def copyright_lines(path):
    lines = []
    try:
        text = path.read_text(encoding="utf-8", errors="replace")
    except OSError:
        return lines
    for line in text.splitlines()[:200]:
        if COPYRIGHT_LINE.search(line):
            clean = line.strip().strip("/*#;!").strip()
            clean = re.sub(r"\s+", " ", clean)
            if clean:
                lines.append(clean)
    return lines


def heading(text, rule):
    return f"{text}\n{rule * len(text)}\n"


def notices(deps, archives, sources_zip):
    libraries = {}
    for archive in archives:
        library = Library(deps, archive)
        if library.package in libraries:
            libraries[library.package].files = sorted(set(libraries[library.package].files) | set(library.files))
            libraries[library.package].archives.append(archive.name)
        else:
            libraries[library.package] = library

    out = [INTRO.format(sources=sources_zip)]
    for library in libraries.values():
        copyright = Copyright(library.tree / "debian" / "copyright")
        groups = {}
        for relative in library.files:
            paragraph = copyright.paragraph_of(relative)
            if paragraph is None:
                raise Failure(f"{library.package}: {relative} matches no Files paragraph of debian/copyright")
            groups.setdefault(id(paragraph), (paragraph, []))[1].append(relative)
        texts = {}
        for paragraph, files in groups.values():
            _, _, expression, body = paragraph
            names = licence_names(expression)
            for name in names:
                if body and len(names) == 1:
                    texts.setdefault(name, full_text(body, f"{library.package}: {name}"))
                elif name.lower() in copyright.licences:
                    texts.setdefault(name, full_text(copyright.licences[name.lower()], f"{library.package}: {name}"))
                elif body:
                    texts.setdefault(expression, full_text(body, f"{library.package}: {expression}"))
                else:
                    raise Failure(f"{library.package}: no text for the licence {name} of {files[0]}")
        licence_files = set()
        for relative in library.files:
            folder = (library.tree / relative).parent
            while True:
                for entry in folder.iterdir():
                    if entry.is_file() and LICENCE_FILE.match(entry.name):
                        licence_files.add(entry.relative_to(library.tree).as_posix())
                if folder == library.tree:
                    break
                folder = folder.parent

        title = f"{library.package} {library.version}"
        out.append(heading(title, "="))
        out.append(textwrap.fill(
            f"Debian source package {library.package} {library.version}, in {sources_zip}. "
            f"Linked as {', '.join(library.archives)}: {len(library.files)} files of the source went into "
            "it. By the package's debian/copyright:", 76, break_on_hyphens=False) + "\n")
        for paragraph, files in groups.values():
            _, owners, expression, _ = paragraph
            out.append(textwrap.fill("Files: " + " ".join(files), 76, subsequent_indent=" ",
                                     break_on_hyphens=False, break_long_words=False))
            out.append("Copyright: " + owners.replace("\n", "\n "))
            out.append("License: " + expression + "\n")
        seen = []
        for relative in library.files:
            for line in copyright_lines(library.tree / relative):
                if line not in seen:
                    seen.append(line)
        if seen:
            out.append("The copyright lines of those files:\n")
            out += ["  " + line for line in seen]
            out.append("")
        for name, text in texts.items():
            out.append(heading(f"{library.package}: licence {name}", "-"))
            out.append(text + "\n")
        for relative in sorted(licence_files):
            out.append(heading(f"{library.package}: {relative}", "-"))
            out.append((library.tree / relative).read_text(encoding="utf-8", errors="replace").rstrip() + "\n")
    out.append(runtime_notices())
    return "\n".join(out)


def runtime_notices():
    """The MinGW-w64 runtime and winpthreads (their notices) and the GCC
    runtime libraries (GPL 3 with the Runtime Library Exception)."""
    def version(package):
        got = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
        return got.stdout.strip() or "unknown"

    mingw = Path("/usr/share/doc/mingw-w64-x86-64-dev/copyright")
    gcc = Path("/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright")
    for path in (mingw, gcc):
        if not path.is_file():
            raise Failure(f"{path} is missing")
    exception = re.search(r"GCC RUNTIME LIBRARY EXCEPTION.*?requirements of the license of GCC\.",
                          gcc.read_text(encoding="utf-8", errors="replace"), re.DOTALL)
    if exception is None:
        raise Failure(f"{gcc} holds no GCC Runtime Library Exception")
    return "\n".join([
        heading("The MinGW-w64 runtime, winpthreads and the GCC runtime libraries", "="),
        f"Debian packages mingw-w64-x86-64-dev {version('mingw-w64-x86-64-dev')} and "
        f"gcc-mingw-w64-x86-64-posix-runtime {version('gcc-mingw-w64-x86-64-posix-runtime')}.",
        "The GCC runtime libraries (libgcc, libstdc++) are under the GNU General Public",
        "License 3 with the GCC Runtime Library Exception, which allows them in a",
        "program under any licence:\n",
        exception.group(0) + "\n",
        "The MinGW-w64 runtime and its thread library (winpthreads), by Debian's",
        f"{mingw}:\n",
        mingw.read_text(encoding="utf-8", errors="replace").rstrip() + "\n",
    ])


INTRO = """KORVEX for Windows: third-party notices
=======================================

korvex.exe is KORVEX (MIT licence, LICENSE.txt) linked statically with the
libraries below, so that it needs no DLL beyond Windows' own. Each was built
for 64-bit Windows with Debian's MinGW-w64 from the Debian source package
named, unchanged but for the build options in scripts/windows-audio-libs.sh.
What follows was made from the build itself: for each library, the files of
its source that went into korvex.exe, their copyright lines and licences by
the package's debian/copyright, and the licence files of the source.

The source
----------

{sources}, published beside this zip, holds the exact
source of everything in korvex.exe: each library's Debian source package
(.dsc, .orig and .debian files, in debian-sources/) and the KORVEX source
with the scripts that build them (in korvex/).

Linking korvex.exe again with a changed library (GNU LGPL 2.1, section 6)
--------------------------------------------------------------------------

libsndfile and libsoxr are under the GNU Lesser General Public License 2.1;
you may change them, or any library here, and link korvex.exe with your
version. On a Debian 12 machine or container, as root (the script installs
the compilers it needs with apt-get):

1. Unzip {sources}, then:
       cd korvex-*-windows-sources/korvex
       KORVEX_DEBIAN_SOURCES=../debian-sources scripts/build-windows.sh
   This unpacks the source packages into build-windows/deps/src/, builds
   the libraries and build-windows/korvex.exe.
2. Change the library's source in build-windows/deps/src/NAME-VERSION/
   (NAME as in the headings below: libsndfile, libsoxr, flac, libogg,
   libvorbis, opus).
3. Remove build-windows/deps/done and build-windows/deps/done-NAME, and run
   the command of step 1 again: the library is built again and korvex.exe
   linked with it (build-windows/korvex.exe depends on each library file).

"""


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    deps = Path(sys.argv[1]).resolve()
    archives = [Path(line.strip()) for line in Path(sys.argv[2]).read_text().splitlines() if line.strip()]
    try:
        text = notices(deps, archives, sys.argv[3])
    except Failure as failure:
        print(f"third-party notices: {failure}", file=sys.stderr)
        return 1
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

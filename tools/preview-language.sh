#!/bin/bash
# Draws every page, panel and dialog of the wizard in one language into build/screenshots/LL/.
# The texts come from po/LL.po as it is now, so that a translator sees each text in its place
# before sending a catalogue. Builds what it needs and runs the window size test for that language alone on a
# virtual display of its own; the test also says where a text does not fit or is cut.
# Usage: bash tools/preview-language.sh LL
set -euo pipefail

REPO=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
BUILD=$REPO/build

die() { echo "preview-language: $*" >&2; exit 1; }

[ $# = 1 ] || die "usage: bash tools/preview-language.sh LL (one of: en $(grep -v '^#' "$REPO/po/LINGUAS" | xargs))"
language=$1
if [ "$language" != en ]; then
    [ -f "$REPO/po/$language.po" ] || die "no catalogue po/$language.po"
    grep -qx "$language" "$REPO/po/LINGUAS" || die "po/LINGUAS does not name $language"
fi

[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)" --target translations gui_tests

# Only this run's pictures in the language's folder.
rm -rf "$BUILD/screenshots/$language"
status=0
(cd "$BUILD/tests" && bash "$REPO/tools/display-session.sh" -- ./gui_tests --gtest_color=no \
    "--gtest_filter=Languages/WindowSizeTest.*/$language") || status=$?

pictures=$(find "$BUILD/screenshots/$language" -name '*.png' 2>/dev/null | wc -l)
[ "$pictures" -gt 0 ] || die "no picture drawn: the wizard does not speak $language (src/language/language.cpp)"
echo "preview-language: $pictures pictures in $BUILD/screenshots/$language/"
[ "$status" = 0 ] || echo "preview-language: the window size test failed in $language: a text above does not fit" >&2
exit "$status"

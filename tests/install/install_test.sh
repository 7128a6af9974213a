#!/usr/bin/env bash
# The installed tree. Installs the build into a temporary DESTDIR with prefix /usr, makes the
# whole tree read-only, and checks one side of it (the first argument):
#   layout    the programs in bin/ and libexec/trimvale/ and nothing else there; every program
#             ToolStore names that this build makes is installed; icons and manual pages; the
#             copyright file and the compressed Debian changelog in share/doc/trimvale
#   cuts      the installed trimvale-cut trims an Ogg Media, an MP3 and a RealMedia file with
#             the installed tools, and each result decodes without a complaint
#   program   the installed Trimvale starts on a video under a virtual display and shows it
#   metadata  the desktop entry and the AppStream file pass their validators, and the AppStream
#             component names the installed desktop entry
#   help      every page index.html links to and every picture a page shows is installed
# Usage: install_test.sh MODE BUILD_DIR SOURCE_DIR OGMFIXTURE
set -uo pipefail

mode=$1 build=$2 source=$3 ogmfixture=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/trimvale-install.XXXXXX")
cleanup() {
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

root=$work/root
prefix=$root/usr
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi
chmod -R a-w "$root"

# The user's folders of every program run here lie in the work folder.
mkdir -m 700 "$work/runtime"
mkdir -p "$work/config" "$work/media" "$work/out"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config HOME=$work
# The build tree is nowhere on the path: the installed programs find their tools themselves.
export PATH=/usr/bin:/bin

sorted_names() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null | LC_ALL=C sort | tr '\n' ' '; }

check_layout() {
    local want_bin="ReelSlicer ReelWelder Trimvale chipsaw riffclip riffjoin trimvale-cut "
    [[ "$(sorted_names "$prefix/bin")" == "$want_bin" ]] \
        || fail "bin/ holds: $(sorted_names "$prefix/bin") (expected: $want_bin)"
    local tools=$prefix/libexec/trimvale
    for f in "$tools"/*; do
        [[ -f "$f" ]] || fail "libexec: $f is not a file"
        case ${f##*/} in
            trimvale-clip.wmv) [[ -L "$f" ]] || fail "libexec: the clip is not a link into share/" ;;
            trimvale-*) [[ -x "$f" ]] || fail "libexec: ${f##*/} is not executable" ;;
            *) fail "libexec: ${f##*/} does not belong there" ;;
        esac
    done
    # Every name ToolStore delivers that this build makes is installed where ToolStore looks.
    local names
    names=$(sed -n '/deliveredName(/,/^}/p' "$source/app/cut/ToolStore.cpp" \
        | grep -o 'QStringLiteral("[^"]*")}' | sed 's/QStringLiteral("\(.*\)")}/\1/')
    [[ -n "$names" ]] || fail "no delivered names read from ToolStore.cpp"
    for name in $names; do
        [[ -e "$build/bin/$name" ]] || continue   # a Debian program (mp3gain)
        [[ -f "$prefix/bin/$name" || -f "$tools/$name" ]] || fail "$name is not installed"
    done
    [[ -f "$prefix/share/trimvale/trimvale.png" ]] || fail "share/trimvale/trimvale.png missing"
    [[ -f "$prefix/share/icons/hicolor/scalable/apps/trimvale.svg" ]] || fail "scalable icon missing"
    for size in 16 32 48 256; do
        local png=$prefix/share/icons/hicolor/${size}x${size}/apps/trimvale.png
        if [[ ! -f "$png" ]]; then
            fail "icon ${size}x${size} missing"
        elif [[ "$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "$png")" != "$size,$size" ]]; then
            fail "icon ${size}x${size} has another size"
        fi
    done
    for program in Trimvale trimvale-cut ReelSlicer ReelWelder chipsaw riffclip riffjoin; do
        local page
        page=$(ls "$prefix/share/man/man1/$program.1"* 2>/dev/null | head -n1)
        if [[ -z "$page" ]]; then
            fail "no manual page for $program"
        elif ! { [[ "$page" == *.gz ]] && zcat "$page" || cat "$page"; } | grep -q "^\.SH EXIT STATUS"; then
            fail "$page has no EXIT STATUS section"
        fi
    done
    # Debian's documentation: the copyright file in the machine-readable format, and the changelog
    # compressed, whose newest entry is for the version built.
    local doc=$prefix/share/doc/trimvale
    head -n1 "$doc/copyright" 2>/dev/null \
        | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        || fail "share/doc/trimvale/copyright is missing or not in Debian's copyright format"
    local version entry
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[^=]*=//p' "$build/CMakeCache.txt")
    [[ -n "$version" ]] || version=$(sed -n 's/^project(Trimvale VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")
    if ! entry=$(gzip -cd "$doc/changelog.Debian.gz" 2>/dev/null | head -n1) || [[ -z "$entry" ]]; then
        fail "share/doc/trimvale/changelog.Debian.gz is missing or not gzip"
    elif [[ "$entry" != "trimvale ($version-"* ]]; then
        fail "the Debian changelog's newest entry is '$entry', not one for $version"
    fi
}

# ffmpeg reads the whole file without a word, and the file lasts about two seconds.
expect_clean_two_seconds() {
    local file=$1 complaints duration
    complaints=$(ffmpeg -nostdin -v error -i "$file" -f null - 2>&1)
    [[ -z "$complaints" ]] || fail "${file##*/} does not decode cleanly: $complaints"
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
    awk -v d="$duration" 'BEGIN { exit !(d >= 1.5 && d <= 3.5) }' \
        || fail "${file##*/} lasts $duration s, not about 2"
}

check_cuts() {
    local media=$work/media
    local tone=(-nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=f=440:sample_rate=44100:d=6")
    local picture=(-f lavfi -i "testsrc=size=160x120:rate=25:d=6")
    ffmpeg "${tone[@]}" -c:a libmp3lame "$media/tone.mp3" || fail "making the MP3"
    ffmpeg -nostdin -hide_banner -loglevel error -y "${picture[@]}" -f lavfi -i "sine=f=440:sample_rate=44100:d=6" \
        -c:v rv20 -g 25 -c:a ac3 -f rm "$media/film.rm" || fail "making the RealMedia file"
    ffmpeg -nostdin -hide_banner -loglevel error -y "${picture[@]}" -c:v mpeg4 -bf 0 -g 25 -f m4v "$media/pictures.m4v" \
        && "$ogmfixture" -o "$media/film.ogm" "video:m4v=$media/pictures.m4v" "vorbis:seconds=6" >/dev/null \
        || fail "making the Ogg Media file"
    for source in film.ogm tone.mp3 film.rm; do
        local out=$work/out/trimmed.${source##*.} log
        if ! log=$("$prefix/bin/trimvale-cut" -q -o "$out" "$media/$source" 1-3 2>&1); then
            fail "trimvale-cut on $source: $log"
            continue
        fi
        [[ -s "$out" ]] || { fail "trimvale-cut wrote no $out"; continue; }
        expect_clean_two_seconds "$out"
    done
}

check_program() {
    local clip=$work/media/red.mpg shot=$work/out/shot.png out
    ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "color=c=red:s=640x480:r=25:d=2" \
        -f lavfi -i "sine=f=440:d=2" -c:v mpeg1video -q:v 4 -c:a mp2 "$clip" || fail "making the clip"
    local vars=(TRIMVALE_MCI_AO=null TRIMVALE_SCREENSHOT="$shot" TRIMVALE_QUIT_AFTER=2500) run
    if command -v xvfb-run >/dev/null; then
        run=(xvfb-run -a -s "-screen 0 1280x800x24" env -u QT_QPA_PLATFORM "${vars[@]}")
    else
        run=(env QT_QPA_PLATFORM=offscreen "${vars[@]}")
    fi
    out=$(timeout 120 "${run[@]}" "$prefix/bin/Trimvale" "$clip" 2>"$work/program.err")
    local status=$?
    [[ $status -eq 0 ]] || fail "Trimvale ended with $status: $(cat "$work/program.err")"
    [[ "$(echo "$out" | tail -n1)" == "$shot" ]] || fail "Trimvale printed '$out', not the screenshot's name"
    [[ -s "$shot" ]] || { fail "no screenshot"; return; }
    # The middle of the window is the video: red.
    local rgb
    rgb=$(ffmpeg -nostdin -v error -i "$shot" -vf "crop=iw/5:ih/5,scale=1:1:flags=area,format=rgb24" \
        -f rawvideo - | od -An -tu1 | tr -s ' ')
    read -r r g b <<<"$rgb"
    [[ -n "${b:-}" && $r -gt 180 && $g -lt 80 && $b -lt 80 ]] \
        || fail "the middle of the window is not the red video (RGB: $rgb)"
}

check_metadata() {
    local desktop=$prefix/share/applications/org.trimvale.Trimvale.desktop
    if ! command -v desktop-file-validate >/dev/null; then
        fail "desktop-file-validate is missing (desktop-file-utils, scripts/install-deps.sh)"
    else
        local said
        said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $said"
        [[ -z "$said" ]] || fail "desktop-file-validate: $said"
    fi
    grep -qx 'Exec=Trimvale %U' "$desktop" || fail "the desktop entry does not run Trimvale %U"
    [[ -x "$prefix/bin/Trimvale" ]] || fail "the desktop entry's program is not installed"
    # Every extension the catalogue cuts or plays has a MIME type the entry claims (when the
    # system's MIME database knows one).
    local globs=/usr/share/mime/globs2 types
    types=";$(sed -n 's/^MimeType=//p' "$desktop")"
    if [[ -f $globs ]]; then
        local list ext
        list=$(sed -n '/::\(cutList\|playList\) = /,/);/p' "$source/app/core/MediaCatalogue.cpp" \
            | grep -o '"[^"]*"' | tr -d '"')
        [[ "$list" == *";mp3;"* ]] || fail "no extension lists read from MediaCatalogue.cpp"
        for ext in ${list//;/ }; do
            local known
            known=$(awk -F: -v g="*.$ext" 'tolower($3) == g { print $2 }' "$globs")
            [[ -z "$known" ]] && continue
            local claimed=no t
            for t in $known; do [[ "$types" == *";$t;"* ]] && claimed=yes; done
            [[ $claimed == yes ]] || fail "no MIME type of .$ext ($known) in the desktop entry"
        done
    fi
    local metainfo
    metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null | head -n1)
    [[ -n "$metainfo" ]] || fail "no metainfo file"
    if [[ -n "$metainfo" ]] && command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
            || fail "appstreamcli validate: $(cat "$work/appstream.log")"
    fi
    # The component's ID is the desktop entry's name, and its launchable is that entry.
    if [[ -n "$metainfo" ]]; then
        local id launchable
        id=$(sed -n 's:.*<id>\([^<]*\)</id>.*:\1:p' "$metainfo" | head -n1)
        launchable=$(sed -n 's:.*<launchable type="desktop-id">\([^<]*\)</launchable>.*:\1:p' "$metainfo")
        [[ "${metainfo##*/}" == "$id.metainfo.xml" ]] || fail "${metainfo##*/} is not named after its ID $id"
        [[ "$launchable" == "$id.desktop" ]] || fail "the metainfo launches '$launchable', not $id.desktop"
        [[ -f "$prefix/share/applications/$launchable" ]] || fail "the metainfo's launchable $launchable is not installed"
    fi
}

# The values of attribute $2 in the tags named $1 of an HTML file, one a line.
attribute_values() {
    tr '\n' ' ' <"$3" | grep -oiE "<$1[[:space:]][^>]*>" \
        | grep -oiE "[[:space:]]$2[[:space:]]*=[[:space:]]*(\"[^\"]*\"|'[^']*')" \
        | sed -E "s/^[^=]*=[[:space:]]*[\"']//; s/[\"']$//"
}

# The local file a link of page $1 names, or nothing for links elsewhere and anchors.
local_target() {
    local page=$1 link=$2
    case $link in
        '' | '#'* | *:*) return ;;
    esac
    link=${link%%#*}
    link=${link%%\?*}
    [[ -n "$link" ]] || return
    printf '%s/%b\n' "$(dirname "$page")" "$(printf '%s' "$link" | sed 's/%/\\x/g')"
}

check_help() {
    local help=$prefix/share/trimvale/help
    [[ -f "$help/index.html" ]] || { fail "no help/index.html in the install"; return; }
    local link target
    while IFS= read -r link; do
        target=$(local_target "$help/index.html" "$link")
        [[ -z "$target" || -e "$target" ]] || fail "index.html links to $link, which is not installed"
    done < <(attribute_values a href "$help/index.html")
    local page
    while IFS= read -r -d '' page; do
        while IFS= read -r link; do
            target=$(local_target "$page" "$link")
            [[ -z "$target" || -f "$target" ]] || fail "${page#"$help"/} shows $link, which is not installed"
        done < <(attribute_values img src "$page")
    done < <(find "$help" -name '*.html' -print0)
}

case $mode in
    layout) check_layout ;;
    cuts) check_cuts ;;
    program) check_program ;;
    metadata) check_metadata ;;
    help) check_help ;;
    *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

if [[ $failures -gt 0 ]]; then
    echo "$mode: $failures failure(s)" >&2
    exit 1
fi
echo "$mode: passed"

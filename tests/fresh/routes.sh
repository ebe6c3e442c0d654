#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Inside a fresh Debian system, in a fresh clone: follows one of the README's
# routes as written (tests/fresh/newcomer.sh says which), leaving each
# picture that scripts/run.sh saves in /out. Two things stand in for the
# person: as root, "sudo " is left off (a minimal Debian has no sudo), and apt
# takes every question as answered yes.
set -euo pipefail
route=$1
checkout=$PWD
echo 'APT::Get::Assume-Yes "true";' >/etc/apt/apt.conf.d/90newcomer-answers-yes

fail() { echo "FAIL: $*"; exit 1; }

# The commands of a README section (its subsections' too, but for one left
# out): its indented lines, in order.
#   readme_commands HEADING [SUBHEADING_LEFT_OUT]
readme_commands() {
    awk -v heading="$1" -v left_out="${2:-}" '
        function level(line) { match(line, /^#+/); return RLENGTH }
        /^#+ / {
            if ($0 == heading) { inside = 1; depth = level($0); next }
            if (inside && level($0) <= depth) inside = 0
            skipping = $0 == left_out
        }
        inside && !skipping && /^    [^ ]/ { sub(/^    /, ""); print }' "$checkout/README.md"
}

# Runs one command line of the README as root, saying what it runs.
as_written() {
    local line=${1#sudo }
    echo "\$ $1"
    bash -euo pipefail -c "$line" || fail "'$1' ended with status $?"
}

# The program started directly, with no X server: GLUT's own line, status 1.
ends_without_a_display() {
    local said status=0
    said=$("$@" 2>&1) || status=$?
    [ "$status" -eq 1 ] && [[ "$said" == *"failed to open display"* ]] ||
        fail "$* with no display: status $status, said: $said"
}

by_hand() {
    local line commands
    apt-get update -qq
    echo "== Building by hand"
    mapfile -t commands < <(readme_commands "## Building by hand")
    [ ${#commands[@]} -ge 3 ] || fail "the README's \"Building by hand\" has no commands"
    for line in "${commands[@]}"; do
        if [ "$line" = build/hello-world ]; then
            echo "\$ $line"
            ends_without_a_display build/hello-world
        else
            as_written "$line"
        fi
    done

    echo "== Installing"
    mapfile -t commands < <(readme_commands "## Installing" "### From the project's apt repository")
    [ ${#commands[@]} -ge 5 ] || fail "the README's \"Installing\" has no commands"
    for line in "${commands[@]}"; do
        as_written "$line"
        case "$line" in
            *"cmake --install build"*)
                [ -x /usr/local/bin/hello-world ] || fail "the install left no /usr/local/bin/hello-world"
                ls /usr/local/share/applications/*.desktop >/dev/null || fail "the install left no menu entry"
                ends_without_a_display /usr/local/bin/hello-world ;;
            *"apt install ../hello-world_"*)
                depends=$(dpkg-query -W -f='${Depends}' hello-world)
                echo "Version: $(dpkg-query -W -f='${Version}' hello-world); Depends: $depends"
                [[ "$depends" == *libglut* && "$depends" == *libc6* ]] ||
                    fail "the package states no real dependencies: '$depends'"
                ends_without_a_display /usr/bin/hello-world ;;
            *"apt remove hello-world"*)
                [ ! -e /usr/bin/hello-world ] || fail "removing the package left /usr/bin/hello-world" ;;
        esac
    done

    echo "== scripts/run.sh with no display, after the build by hand"
    (cd /out && "$checkout/scripts/run.sh") || fail "scripts/run.sh ended with status $?"
    mv /out/hello-world.png /out/run-as-root.png
}

as_a_user() {
    local said status=0 line home=/home/newcomer
    useradd --create-home newcomer
    user() { runuser -u newcomer -- env HOME="$home" "$@"; }
    # The clone a user makes of the project: here from the root-owned one,
    # which git trusts only when told.
    user git config --global --add safe.directory "$checkout/.git"
    user git clone --quiet "$checkout" "$home/hello-world"

    echo "== scripts/run.sh as a user, on a system without the packages"
    said=$(cd /out && user "$home/hello-world/scripts/run.sh" 2>&1) || status=$?
    echo "$said"
    [ "$status" -eq 1 ] || fail "without the packages, scripts/run.sh as a user ended with status $status, not 1"
    line=$(sed -n 's/^  \(apt-get update && apt-get install .*\)$/\1/p' <<<"$said")
    [ -n "$line" ] || fail "scripts/run.sh printed no apt-get line to run"

    echo "== The printed line, as root"
    as_written "$line"

    echo "== scripts/run.sh as the user again, with no display"
    (cd /out && user "$home/hello-world/scripts/run.sh") || fail "scripts/run.sh ended with status $?"
    mv /out/hello-world.png /out/run-as-a-user.png

    echo "== scripts/run.sh as the user, on a desktop (the snapshot tool's virtual X server)"
    (cd /out && user "$home/hello-world/build/hello-world-snapshot" --timeout 300 \
        --program "$home/hello-world/scripts/run.sh" --output /out/run-on-a-desktop.png) ||
        fail "scripts/run.sh on a desktop ended with status $?"
}

# The release's apt repository, as a person adds it and installs from it:
# the packages built once, as the release builds them, and their repository
# made by scripts/apt-repository.sh, signed with a key made for the test,
# served over HTTP on 127.0.0.1 from where the README's commands take it.
# Before anything is installed, apt has fetched every index by its hash, and
# the software centre's catalog (appstream) finds the program, with its
# icon. Once installed, its source is one apt source away, its build
# dependencies one apt-get build-dep, and the packages built from it are
# the repository's, byte for byte. A Release past its Valid-Until is
# refused, and taken again once re-signed. Then a newer version published
# there is taken by apt upgrade, and apt refuses a repository signed by
# another key and one whose package was changed by one byte, installing
# nothing.
# The repository's key is checked by its fingerprint and installed by the
# keyring package; a rebuild of the same source (the next build number) is
# taken by apt upgrade; the key is rotated (a keyring package with the old
# key and the new, signed by the old; then the repository signed by the new
# alone), and apt goes on with no step by the person, while a key never
# shipped is still refused.
from_the_repository() {
    local codename release version newer other_key key new_key port line policy fetched_from said started=$SECONDS looked=no
    local keyring=hello-world-archive-keyring keys=/srv/keys first_keyring
    local site=/srv/site packages=/srv/packages
    local address=https://hello-world-gl.github.io/hello-world/apt
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    release=$(. /etc/os-release && echo "$VERSION_ID")
    . "$checkout/scripts/steps.sh"
    apt-get update -qq

    echo "== The release's packages, built once from the source package as the release builds them, and the snapshot tool for the picture"
    # The test's own tools: the key and the repository's indexes and catalog
    # (gnupg, gpgv, apt-utils, appstream-generator), the web server
    # (python3); and the person's software centre's catalog, appstream,
    # which brings apt the catalog's index targets. Debian's appstream
    # fetches the catalog by default but no icon tarball, which a software
    # centre turns on for the sizes it shows: here the 64x64 one.
    quietly "installing the test's tools" apt-get install -qq --no-install-recommends \
        gnupg gpgv apt-utils appstream-generator python3 appstream
    echo 'Acquire::IndexTargets::deb::DEP-11-icons::DefaultEnabled "true";' >/etc/apt/apt.conf.d/90software-centre-icons
    apt-config dump | grep -E '^Acquire::IndexTargets::deb::DEP-11[^:]*::(MetaKey|DefaultEnabled)'
    quietly "installing the build dependencies" apt-get build-dep -qq ./
    quietly "building the packages" scripts/debian-packages.sh "$packages"
    quietly "installing the snapshot tool's packages" scripts/install-dependencies.sh run
    quietly "configuring the snapshot tool" cmake -S . -B build -DHELLO_WORLD_SNAPSHOT=ON
    quietly "building the snapshot tool" cmake --build build --parallel --target hello-world-snapshot
    version=$(dpkg-deb --field "$packages"/hello-world_*.deb Version)
    echo "built: $(cd "$packages" && echo *.deb) (in $((SECONDS - started)) s)"

    echo "== The release's key, made for the test, and another"
    export GNUPGHOME
    GNUPGHOME=$(mktemp -d)
    key=$(ephemeral_key "hello-world release (test) <release@hello-world.invalid>")
    other_key=$(ephemeral_key "someone else (test) <someone@else.invalid>")
    echo "the release's key: $key; another: $other_key"
    echo "== The repository's keyring package, with the release's key"
    mkdir -p "$keys/first"
    gpg --batch --export "$key" >"$keys/first/release.pgp"
    # Each version names its keys, so that no two runs make two different
    # packages of one name: apt takes a downloaded package of the right size
    # from its cache unread, and the fresh systems share one.
    first_keyring=1+${key:0:16}
    scripts/archive-keyring.sh --keys "$keys/first" --version "$first_keyring" "$packages" || fail "the keyring package: status $?"

    echo "== The release's .sources names the README's address"
    quietly "making the repository as released" scripts/apt-repository.sh /srv/as-released "$release:$packages"
    grep -qx "URIs: $address" "/srv/as-released/hello-world-$codename.sources" ||
        fail "the release's hello-world-$codename.sources does not name $address: $(cat "/srv/as-released/hello-world-$codename.sources")"
    grep -qx "Signed-By: /usr/share/keyrings/$keyring.pgp" "/srv/as-released/hello-world-$codename.sources" ||
        fail "the release's hello-world-$codename.sources does not name the keyring package's keyring in Signed-By"
    cat "/srv/as-released/hello-world-$codename.sources"

    echo "== The repository, served on 127.0.0.1"
    mkdir -p "$site"
    exec {served}< <(exec python3 -u -m http.server --bind 127.0.0.1 --directory "$site" 0 2>/srv/http.log)
    server=$!
    trap 'kill "$server" 2>/dev/null || true' EXIT
    read -r -u "$served" line || fail "the web server did not start: $(cat /srv/http.log)"
    echo "$line"
    [[ "$line" =~ port\ ([0-9]+) ]] || fail "the web server did not say its port: $line"
    port=${BASH_REMATCH[1]}
    publish "$key" "$release:$packages"
    find "$site/apt" -type f | sort | sed "s|^$site/||"

    echo "== The README's commands, the project's address being http://127.0.0.1:$port/apt"
    mapfile -t commands < <(readme_commands "### From the project's apt repository")
    [ ${#commands[@]} -ge 4 ] || fail "the README's repository route has no commands"
    fetched_from=$(wc -l </srv/http.log)
    for line in "${commands[@]}"; do
        [[ "$line" != *https://* ]] || [[ "$line" == *"$address"* ]] ||
            fail "the README's line takes the repository from elsewhere than $address: $line"
        if [[ "$line" =~ apt(-get)?\ install\ (.*\ )?hello-world$ ]]; then
            fetched_by_hash "$fetched_from"
            in_the_catalog
            looked=yes
        fi
        if [[ "$line" == "gpg --show-keys "* ]]; then
            shows_the_key "$line" "$key"
            continue
        fi
        as_written "${line//$address/http://127.0.0.1:$port/apt}"
    done
    [ "$looked" = yes ] || fail "the README's repository route has no 'apt install hello-world' to look before"
    installed_is "$version"
    keyring_installed "$first_keyring" "$key"
    policy=$(apt-cache policy hello-world)
    echo "$policy"
    [[ "$policy" == *"http://127.0.0.1:$port/apt $codename/main"* ]] ||
        fail "hello-world was not installed from the repository"
    ends_without_a_display /usr/bin/hello-world
    (cd /out && "$checkout/build/hello-world-snapshot" --program /usr/bin/hello-world --output from-the-repository.png) ||
        fail "the installed program's picture: status $?"

    the_source_rebuilt "$version"

    echo "== A rebuild of the same source, the next build number, published into the same repository, taken by apt upgrade"
    quietly "rebuilding the packages" scripts/debian-packages.sh --build-number 2 "$packages"
    newer=$(dpkg-deb --field "$packages"/hello-world_*~deb"$release"+2_*.deb Version)
    dpkg --compare-versions "$newer" gt "$version" || fail "the rebuild's $newer is not newer than $version"
    [ "$(cd "$packages" && echo hello-world_*.dsc)" = "hello-world_${version%~*}.dsc" ] ||
        fail "the rebuild made another source package: $(cd "$packages" && echo ./*.dsc)"
    publish "$key" "$release:$packages"
    echo "\$ apt update && apt upgrade"
    apt update || fail "apt update after the rebuild was published: status $?"
    apt upgrade || fail "apt upgrade to $newer: status $?"
    installed_is "$newer"
    (cd /out && "$checkout/build/hello-world-snapshot" --program /usr/bin/hello-world --output after-apt-upgrade.png) ||
        fail "the upgraded program's picture: status $?"
    version=$newer

    echo "== The key rotated: the keyring package with the old key and a new one, published signed by the old"
    new_key=$(ephemeral_key "hello-world release, the next key (test) <next@hello-world.invalid>")
    mkdir -p "$keys/both"
    gpg --batch --export "$key" >"$keys/both/release.pgp"
    gpg --batch --export "$new_key" >"$keys/both/release-next.pgp"
    scripts/archive-keyring.sh --keys "$keys/both" --version "2+${new_key:0:16}" "$packages" || fail "the keyring package: status $?"
    publish "$key" "$release:$packages"
    echo "\$ apt update && apt upgrade"
    apt update || fail "apt update after the keyring package was published: status $?"
    apt upgrade || fail "apt upgrade to the new keyring package: status $?"
    keyring_installed "2+${new_key:0:16}" "$key" "$new_key"
    echo "== Then a newer version, and the repository signed by the new key alone"
    newer=$(next_revision "$version")
    repacked "$version" "$newer"
    publish "$new_key" "$release:$packages"
    gpg --batch --export "$key" >"$keys/old-alone.pgp"
    if gpgv --keyring "$keys/old-alone.pgp" "$site/apt/dists/$codename/InRelease" 2>/dev/null; then
        fail "the old key signed the InRelease too"
    fi
    echo "\$ apt update && apt upgrade"
    said=$(apt update 2>&1) || fail "apt update, the repository signed by the new key: status $?: $said"
    echo "$said"
    ! grep -E '^(E|W|Error|Warning): ' <<<"$said" || fail "apt update warned or failed, the repository signed by the new key"
    apt upgrade || fail "apt upgrade to $newer, signed by the new key: status $?"
    installed_is "$newer"
    version=$newer
    # The new key signs from now on.
    key=$new_key

    # A repository signed by another key is refused whether apt knew it
    # before (it keeps the lists it had, and warns) or meets it new (it
    # fails): either way apt names the key it has no public key for.
    echo "== Refused: the repository signed by a key never shipped"
    newer=$(next_revision "$version")
    repacked "$version" "$newer"
    publish "$other_key" "$release:$packages"
    refused "${other_key: -16}" apt update
    candidate_is "$version"
    echo "\$ apt upgrade"
    apt upgrade || fail "apt upgrade, with the old lists kept: status $?"
    installed_is "$version"
    echo "== Refused: the repository signed by another key, as apt meets it new"
    echo "\$ rm /var/lib/apt/lists/127.0.0.1*"
    find /var/lib/apt/lists -maxdepth 1 -name '127.0.0.1*' -print -delete | grep . ||
        fail "apt kept no lists of the repository to remove"
    refused --failing "${other_key: -16}" apt update
    candidate_is "$version"

    echo "== Refused: the package changed by one byte"
    publish "$key" "$release:$packages"
    one_byte_changed "$site/apt/pool/main/h/hello-world/hello-world_${newer#*:}_$(dpkg --print-architecture).deb"
    echo "\$ apt update"
    apt update || fail "apt update, the indices being sound: status $?"
    candidate_is "$newer"
    refused "Hash Sum mismatch" apt upgrade
    installed_is "$version"
    [ -z "$(dpkg --audit)" ] || fail "dpkg finds packages half installed: $(dpkg --audit)"
    # Last, as a re-signed Release is dated now: apt takes no Release older
    # than the one it has, so one made afterwards from the commit's time
    # would be ignored.
    expired_and_re_signed "$newer"

    kill "$server"
    gpgconf --kill all
    echo "the route took $((SECONDS - started)) s"
}

# fetched_by_hash FROM: apt's requests to the repository, after line FROM
# of the server's log, took every index by its hash, none by its name.
fetched_by_hash() {
    local fetched by_name index
    echo "== apt's requests to the repository"
    fetched=$(tail -n +"$(($1 + 1))" /srv/http.log | sed -n 's/.*"GET \([^ ]*\) HTTP[^"]*" \([0-9]*\).*/\2 \1/p')
    echo "$fetched"
    by_name=$(grep -E '/(Packages|Sources|Components-[^/]*|icons-[^/]*)(\.(gz|xz|bz2|lz4|zst))?$' <<<"$fetched" || true)
    [ -z "$by_name" ] || fail "apt fetched indexes by name, not by hash: $by_name"
    for index in "binary-$(dpkg --print-architecture)" source dep11; do
        grep -qE "^200 /apt/dists/$codename/main/$index/by-hash/SHA256/[0-9a-f]{64}$" <<<"$fetched" ||
            fail "apt fetched no $index index by its hash"
    done
}

# in_the_catalog: the software centre's catalog, refreshed by apt update,
# holds the program's component, with its name, summary, package and
# cached icon, and finds it by a word of its name and by a keyword.
in_the_catalog() {
    local said id=io.github.hello_world_gl.HelloWorld word icon cached
    echo "== The software centre's catalog, before anything is installed"
    echo "\$ appstreamcli get --details $id"
    said=$(appstreamcli get --details "$id" 2>&1) || fail "appstreamcli get $id: status $?: $said"
    echo "$said"
    for word in "Name: Hello World" "Summary: An OpenGL window with two quads textured in four colours" \
        "Package: hello-world"; do
        grep -qF -- "$word" <<<"$said" || fail "the catalog's $id does not say '$word'"
    done
    # The icon the catalog names, taken from the repository's 64x64 tarball
    # into the catalog's cache by apt update.
    icon=$(sed -n 's|^Icon: ||p' <<<"$said")
    [ -n "$icon" ] || fail "the catalog's $id names no icon"
    cached=$(find /var/lib/swcatalog /var/lib/app-info /var/cache/swcatalog /var/cache/app-info \
        -path "*64x64*" -name "$icon" 2>/dev/null) || true
    [ -n "$cached" ] || fail "the catalog's icon $icon is not cached: $(find /var/lib/swcatalog /var/lib/app-info -name '*.png' 2>&1 | head)"
    echo "cached icon: $cached"
    for word in hello demo; do
        echo "\$ appstreamcli search $word"
        said=$(appstreamcli search "$word" 2>&1) || fail "appstreamcli search $word: status $?: $said"
        grep -A3 -F "$id" <<<"$said" || fail "appstreamcli search $word does not find $id: $said"
    done
}

# the_source_rebuilt VERSION: apt source fetches and verifies the installed
# version's source; apt-get build-dep installs, from the repository's
# Sources alone, a build dependency taken away; and dpkg-buildpackage in the
# unpacked tree, under the binary-only changelog entry the installed
# package carries, builds the repository's very packages.
the_source_rebuilt() {
    local rebuilt=/srv/rebuilt arch deb entry
    arch=$(dpkg --print-architecture)
    echo "== The source, from the repository"
    mkdir -p "$rebuilt" && cd "$rebuilt"
    echo "\$ apt source hello-world"
    apt source hello-world || fail "apt source hello-world: status $?"
    [ -f "$rebuilt/hello-world-${1%%-*}/debian/control" ] || fail "apt source unpacked no hello-world-${1%%-*}"
    echo "\$ apt remove icoutils && apt-get build-dep hello-world"
    apt-get remove -qq icoutils || fail "removing icoutils, a build dependency: status $?"
    apt-get build-dep hello-world || fail "apt-get build-dep hello-world: status $?"
    dpkg-query -W -f='${Status}\n' icoutils | grep -qx 'install ok installed' ||
        fail "apt-get build-dep hello-world did not install icoutils"
    entry=/usr/share/doc/hello-world/changelog.Debian.$arch.gz
    echo "\$ cd hello-world-${1%%-*}; the installed package's $entry on top of debian/changelog; dpkg-buildpackage -b -us -uc"
    cd "hello-world-${1%%-*}"
    { zcat "$entry" && echo && cat debian/changelog; } >debian/changelog.new
    mv debian/changelog.new debian/changelog
    quietly "dpkg-buildpackage -b in the unpacked source" env -u SOURCE_DATE_EPOCH dpkg-buildpackage -b -us -uc
    cd "$rebuilt"
    mkdir -p from-the-repository
    (cd from-the-repository && apt-get download -qq hello-world hello-world-dbgsym) ||
        fail "apt-get download of the repository's packages: status $?"
    for deb in from-the-repository/*.deb; do
        cmp "$deb" "${deb##*/}" || fail "${deb##*/} rebuilt from apt source is not the repository's"
        echo "identical to the repository's: ${deb##*/} $(sha256sum <"$deb" | cut -c1-16)…"
    done
    [ "$(ls from-the-repository)" = "$(ls ./*.deb | sed 's|^\./||')" ] ||
        fail "the rebuild made other packages than the repository's: $(ls ./*.deb)"
    cd "$checkout"
}

# expired_and_re_signed CANDIDATE: the repository published three days ago,
# valid for one, is refused by apt as expired; re-signed, with nothing else
# changed, it is taken again.
expired_and_re_signed() {
    local before after changed said
    echo "== Refused: a Release past its Valid-Until"
    echo "\$ SOURCE_DATE_EPOCH=<3 days ago> scripts/apt-repository.sh --key $key --valid-for 1 --url http://127.0.0.1:$port/apt $site/apt $release:$packages"
    SOURCE_DATE_EPOCH=$(($(date +%s) - 3 * 86400)) scripts/apt-repository.sh --key "$key" --valid-for 1 \
        --url "http://127.0.0.1:$port/apt" "$site/apt" "$release:$packages" || fail "making the repository: status $?"
    grep -E '^(Date|Valid-Until):' "$site/apt/dists/$codename/Release"
    refused --failing "is expired" apt update
    before=$(cd "$site/apt" && find . -type f -exec sha256sum {} + | sort -k2)
    echo "== Not re-signed by a key the repository's keyring does not hold"
    echo "\$ scripts/apt-repository.sh --re-sign --key $other_key --valid-for 7 $site/apt"
    ! scripts/apt-repository.sh --re-sign --key "$other_key" --valid-for 7 "$site/apt" ||
        fail "the repository was re-signed by a key its keyring does not hold"
    [ "$(cd "$site/apt" && find . -type f -exec sha256sum {} + | sort -k2)" = "$before" ] ||
        fail "the refused re-signing changed the repository"
    echo "== Re-signed, and taken"
    echo "\$ scripts/apt-repository.sh --re-sign --key $key --valid-for 7 $site/apt"
    scripts/apt-repository.sh --re-sign --key "$key" --valid-for 7 "$site/apt" || fail "re-signing: status $?"
    after=$(cd "$site/apt" && find . -type f -exec sha256sum {} + | sort -k2)
    changed=$({ diff <(echo "$before") <(echo "$after") || true; } | sed -n 's/^> [0-9a-f]* *\.\///p' | sort | tr '\n' ' ')
    [ "$changed" = "dists/$codename/InRelease dists/$codename/Release dists/$codename/Release.gpg " ] ||
        fail "re-signing changed other files than Release and its signatures: $changed"
    grep -E '^(Date|Valid-Until):' "$site/apt/dists/$codename/Release"
    echo "\$ apt update"
    said=$(apt update 2>&1) || fail "apt update after re-signing: status $?: $said"
    echo "$said"
    ! grep -E '^(E|W|Error|Warning): .*127\.0\.0\.1' <<<"$said" || fail "apt update warned of the repository, or failed, after re-signing"
    candidate_is "$1"
}

# ephemeral_key USER_ID: a new signing key without a passphrase, in
# GNUPGHOME; prints its fingerprint.
ephemeral_key() {
    quietly "making the key $1" gpg --batch --passphrase '' --quick-gen-key "$1" default default never
    gpg --batch --quiet --no-auto-check-trustdb --with-colons --fingerprint -- "$1" | awk -F: '$1 == "fpr" { print $10; exit }'
}

# publish KEY RELEASE:FOLDER: the repository made anew where it is served,
# with the keyring package's keyring for a first download where it holds
# KEY.
publish() {
    local keyring_file=$packages/hello-world-archive-keyring.pgp publishing=()
    ! gpg --batch --show-keys --with-colons "$keyring_file" 2>/dev/null |
        awk -F: -v key="$1" '$1 == "fpr" && $10 == key { found = 1 } END { exit !found }' ||
        publishing=(--keyring "$keyring_file")
    echo "\$ scripts/apt-repository.sh --key $1 ${publishing[*]} --url http://127.0.0.1:$port/apt $site/apt $2"
    scripts/apt-repository.sh --key "$1" "${publishing[@]}" --url "http://127.0.0.1:$port/apt" "$site/apt" "$2" ||
        fail "making the repository: status $?"
}

# shows_the_key LINE KEY: the README's command LINE shows the one key KEY,
# its fingerprint as the README has the person check it.
shows_the_key() {
    local said
    said=$(as_written "$1") || fail "$said"
    echo "$said"
    [ "$(grep -c '^pub ' <<<"$said")" -eq 1 ] && grep -qx " *$2" <<<"$said" ||
        fail "'$1' does not show the one key $2, as the README has the person check it"
}

# keyring_installed VERSION KEY...: the keyring package of that version is
# installed, and its keyring, the one the repository's source names, holds
# exactly those keys.
keyring_installed() {
    local version=$1 held wanted file=/usr/share/keyrings/hello-world-archive-keyring.pgp
    shift
    [ "$(dpkg-query -W -f='${Version}' hello-world-archive-keyring 2>&1)" = "$version" ] ||
        fail "hello-world-archive-keyring $version is not installed: $(dpkg-query -W hello-world-archive-keyring 2>&1)"
    [ "$(dpkg -S "$file" 2>&1)" = "hello-world-archive-keyring: $file" ] || fail "$file is not the keyring package's: $(dpkg -S "$file" 2>&1)"
    held=$(gpg --batch --show-keys --with-colons "$file" | awk -F: '$1 == "pub" { primary = 1 } $1 == "fpr" && primary { print $10; primary = 0 }' | sort)
    wanted=$(printf '%s\n' "$@" | sort)
    [ "$held" = "$wanted" ] || fail "$file holds the keys $(echo $held), not $*"
    echo "installed: hello-world-archive-keyring $version, its keyring holding" "$@"
}

# next_revision VERSION: the same upstream version, the Debian revision one up.
next_revision() {
    local upstream=${1%-*} revision=${1##*-} number
    number=${revision%%[!0-9]*}
    echo "$upstream-$((number + 1))${revision#"$number"}"
}

# repacked VERSION NEWER: the package of VERSION, the same program, as
# version NEWER, beside it in the packages' folder.
repacked() {
    local unpacked
    unpacked=$(mktemp -d)
    dpkg-deb --raw-extract "$packages/hello-world_${1#*:}_$(dpkg --print-architecture).deb" "$unpacked"
    sed -i "s/^Version: .*/Version: $2/" "$unpacked/DEBIAN/control"
    quietly "repacking as $2" dpkg-deb --root-owner-group --build "$unpacked" \
        "$packages/hello-world_${2#*:}_$(dpkg --print-architecture).deb"
    rm -rf "$unpacked"
    dpkg --compare-versions "$2" gt "$1" || fail "$2 is not newer than $1"
}

installed_is() {
    local installed
    installed=$(dpkg-query -W -f='${Version}' hello-world 2>&1) || fail "hello-world is not installed: $installed"
    [ "$installed" = "$1" ] || fail "hello-world $installed is installed, not $1"
    echo "installed: hello-world $installed"
}

candidate_is() {
    local candidate
    candidate=$(apt-cache policy hello-world | sed -n 's/^ *Candidate: //p')
    [ "$candidate" = "$1" ] || fail "apt's candidate is hello-world $candidate, not $1"
    echo "apt's candidate: hello-world $candidate"
}

# refused [--failing] WORDS COMMAND...: apt's command refuses what it was
# given, in its own message, which holds WORDS. A command that says an error
# (E:, or Error: from apt 3 on), or was told --failing, must also end with a
# non-zero status.
refused() {
    local failing=no words said status=0
    [ "$1" != --failing ] || { failing=yes; shift; }
    words=$1
    shift
    echo "\$ $*"
    said=$("$@" 2>&1) || status=$?
    echo "$said"
    echo "('$*' ended with status $status)"
    [[ "$said" == *"$words"* ]] || fail "'$*' did not refuse, or not in the words '$words'"
    ! grep -qE '^(E|Error): ' <<<"$said" || failing=yes
    [ "$failing" = no ] || [ "$status" -ne 0 ] || fail "'$*' refused, yet ended with status 0"
}

# one_byte_changed FILE: the byte in the middle of FILE, changed in place.
one_byte_changed() {
    local size middle byte
    size=$(stat -c %s "$1")
    middle=$((size / 2))
    byte=$(od -An -tu1 -j "$middle" -N1 "$1" | tr -d ' ')
    printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$1" bs=1 seek="$middle" conv=notrunc status=none
    echo "changed byte $middle of ${1##*/} ($size bytes) from $byte to $(((byte + 1) % 256))"
}

# The release upgrade from Debian 12 to 13 of a system that installed
# hello-world from the project's repository by the README's commands: the
# repository of both releases, made and signed outside (tests/fresh/
# release_upgrade.sh) in /out/site, served on 127.0.0.1; then every source
# under /etc/apt switched from bookworm to trixie, as Debian's release notes
# and the README say, apt update and apt full-upgrade. hello-world must end
# at Debian 13's version, from the repository's trixie suite, and show the
# picture.
release_upgrade() {
    local address=https://hello-world-gl.github.io/hello-world/apt site=/srv/site
    local key port line commands before after policy started=$SECONDS
    . "$checkout/scripts/steps.sh"
    key=$(cat /out/site/key)
    export DEBIAN_FRONTEND=noninteractive
    # Where a package's configuration file changed on both sides, the
    # question a person answers is answered with its default.
    printf 'Dpkg::Options { "--force-confdef"; "--force-confold"; };\n' >/etc/apt/apt.conf.d/90newcomer-keeps-configuration
    apt-get update -qq
    quietly "installing the web server (python3)" apt-get install -qq --no-install-recommends python3
    before=$(dpkg-deb --field /out/12/hello-world_*.deb Version)
    after=$(dpkg-deb --field /out/13/hello-world_*.deb Version)
    dpkg --compare-versions "$after" gt "$before" || fail "Debian 13's $after is not above Debian 12's $before"

    echo "== The repository of Debian 12's and 13's packages, served on 127.0.0.1"
    mkdir -p "$site" && cp -R /out/site/apt "$site/"
    exec {served}< <(exec python3 -u -m http.server --bind 127.0.0.1 --directory "$site" 0 2>/srv/http.log)
    server=$!
    trap 'kill "$server" 2>/dev/null || true' EXIT
    read -r -u "$served" line || fail "the web server did not start: $(cat /srv/http.log)"
    [[ "$line" =~ port\ ([0-9]+) ]] || fail "the web server did not say its port: $line"
    port=${BASH_REMATCH[1]}
    sed -i "s|http://127.0.0.1:PORT/apt|http://127.0.0.1:$port/apt|" "$site"/apt/*.sources
    (cd "$site/apt" && ls pool/main/h/*/)

    echo "== On Debian $(cat /etc/debian_version): the README's commands, the project's address being http://127.0.0.1:$port/apt"
    mapfile -t commands < <(readme_commands "### From the project's apt repository")
    [ ${#commands[@]} -ge 4 ] || fail "the README's repository route has no commands"
    for line in "${commands[@]}"; do
        if [[ "$line" == "gpg --show-keys "* ]]; then
            shows_the_key "$line" "$key"
        else
            as_written "${line//$address/http://127.0.0.1:$port/apt}"
        fi
    done
    installed_is "$before"
    keyring_installed "1+${key:0:16}" "$key"

    echo "== The upgrade to Debian 13, as its release notes say: every source under /etc/apt switched from bookworm to trixie"
    line=$(grep -o "sudo sed -i 's/bookworm/trixie/g' [^\`]*" "$checkout/README.md" | head -1)
    [ -n "$line" ] || fail "the README says no release-upgrade line (sudo sed -i 's/bookworm/trixie/g' ...)"
    as_written "$line"
    echo "\$ sed -i 's/bookworm/trixie/g' $(grep -rl bookworm /etc/apt --include='*.list' --include='*.sources' | tr '\n' ' ')"
    grep -rl bookworm /etc/apt --include='*.list' --include='*.sources' | xargs -r sed -i 's/bookworm/trixie/g'
    ! grep -r bookworm /etc/apt --include='*.list' --include='*.sources' || fail "a source under /etc/apt still names bookworm"
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*
    echo "\$ apt update"
    apt update || fail "apt update, the sources switched to trixie: status $?"
    echo "\$ apt upgrade --without-new-pkgs"
    apt upgrade --without-new-pkgs || fail "apt upgrade --without-new-pkgs: status $?"
    echo "\$ apt full-upgrade"
    apt full-upgrade || fail "apt full-upgrade: status $?"
    [ "$(. /etc/os-release && echo "$VERSION_ID")" = 13 ] || fail "the system is not Debian 13 after the upgrade: $(cat /etc/os-release)"
    echo "upgraded to $(. /etc/os-release && echo "$PRETTY_NAME") (Debian $(cat /etc/debian_version))"
    installed_is "$after"
    keyring_installed "1+${key:0:16}" "$key"
    policy=$(apt-cache policy hello-world)
    echo "$policy"
    [[ "$policy" == *"*** $after "*"http://127.0.0.1:$port/apt trixie/main"* ]] ||
        fail "hello-world $after is not installed from the repository's trixie suite"
    [ -z "$(dpkg --audit)" ] || fail "dpkg finds packages half installed: $(dpkg --audit)"
    ends_without_a_display /usr/bin/hello-world

    echo "== The upgraded program's picture, by the snapshot tool built on Debian 13"
    quietly "installing the snapshot tool's packages" scripts/install-dependencies.sh run
    quietly "configuring the snapshot tool" cmake -S . -B build -DHELLO_WORLD_SNAPSHOT=ON
    quietly "building the snapshot tool" cmake --build build --parallel --target hello-world-snapshot
    (cd /out && "$checkout/build/hello-world-snapshot" --program /usr/bin/hello-world --output after-the-release-upgrade.png) ||
        fail "the upgraded program's picture: status $?"
    kill "$server"
    echo "the release upgrade took $((SECONDS - started)) s"
}

case "$route" in
    by-hand) by_hand ;;
    as-a-user) as_a_user ;;
    from-the-repository) from_the_repository ;;
    release-upgrade) release_upgrade ;;
    *) fail "no such route: $route" ;;
esac

#!/usr/bin/env bash
# Makes the Windows downloads from the Windows build (cmake --preset windows, built):
#   build-windows/Zevrin2.1-<version>-win64.zip   a portable folder that runs from anywhere
#   build-windows/Zevrin2.1-<version>-setup.exe   a per-user installer (NSIS)
# The folder holds exactly the DLLs the program and its plugins import, found by reading their
# import tables as windeployqt does, taken from the Windows prefix and the mingw-w64 runtime.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
bash scripts/install-deps.sh nsis zip binutils-mingw-w64-x86-64

build=${ZEVRIN_WINDOWS_BUILD:-$repo/build-windows}
prefix=${ZEVRIN_WINDOWS_PREFIX:-$HOME/.cache/zevrin-windows/current/prefix}
exe=$build/bin/Zevrin2.1.exe
[ -f "$exe" ] || { echo "package-windows: no $exe; build the windows preset first" >&2; exit 1; }
version=$(sed -n 's/^project(Zevrin2.1 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
objdump=x86_64-w64-mingw32-objdump

# Where imported DLLs may come from; anything found nowhere here is a DLL of Windows itself.
search=("$prefix/bin")
for d in /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib; do
  [ -d "$d" ] && search+=("$d")
done

stage=$build/package/Zevrin2.1
rm -rf "$build/package"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$exe" "$stage/"
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# Printing on Windows goes through the print support plugin when the program prints.
if "$objdump" -p "$exe" | grep -qi 'DLL Name: Qt6PrintSupport.dll' &&
   [ -f "$prefix/plugins/printsupport/windowsprintersupport.dll" ]; then
  mkdir -p "$stage/printsupport"
  cp "$prefix/plugins/printsupport/windowsprintersupport.dll" "$stage/printsupport/"
fi
printf '[Paths]\nPrefix = .\nPlugins = .\n' >"$stage/qt.conf"

find_dll() {
  local name=$1 d f
  for d in "${search[@]}"; do
    f=$(find "$d" -maxdepth 1 -iname "$name" -print -quit)
    [ -n "$f" ] && { echo "$f"; return 0; }
  done
  return 1
}

# Breadth-first over the import tables of everything staged so far.
declare -A seen
queue=("$stage/Zevrin2.1.exe" "$stage"/platforms/*.dll "$stage"/styles/*.dll)
[ -d "$stage/printsupport" ] && queue+=("$stage"/printsupport/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}; queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    if src=$(find_dll "$dll"); then
      cp "$src" "$stage/$dll"
      queue+=("$stage/$dll")
    fi
  done < <("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

zip_name=Zevrin2.1-$version-win64.zip
rm -f "$build/$zip_name"
(cd "$build/package" && zip -qr9 "$build/$zip_name" Zevrin2.1)

# The installer: per user, no administrator rights, Chinese texts, data kept on removal.
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build/Zevrin2.1-$version-setup.exe" \
  packaging/windows/installer.nsi
ls -l "$build/$zip_name" "$build/Zevrin2.1-$version-setup.exe" | awk '{print $5, $9}'
echo "package-windows: $(ls "$stage" | tr '\n' ' ')"

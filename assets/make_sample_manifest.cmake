# Writes the manifest of the sample images as sha256sum writes it, "<sha-256>  <name>" a line,
# so the demo folder's runs check their images.
# Usage: cmake -DFOLDER=<images folder> -DNAMES=<name|name|...> -DOUTPUT=<file>
#              -P make_sample_manifest.cmake
string(REPLACE "|" ";" names "${NAMES}")
set(text "")
foreach(name IN LISTS names)
    file(SHA256 "${FOLDER}/${name}" hash)
    string(APPEND text "${hash}  ${name}\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")

# Writes one sample image: NAME's own numbered lines up to SIZE bytes, into OUTPUT.
# Usage: cmake -DNAME=<name> -DSIZE=<bytes> -DOUTPUT=<file> -P make_sample_image.cmake
# Same inputs, same bytes; each image's content, and so its checksum, is its own.
set(content "")
set(line 0)
string(LENGTH "${content}" length)
while(length LESS SIZE)
    math(EXPR line "${line} + 1")
    string(APPEND content "Tavik QM sample image ${NAME}, line ${line}\n")
    string(LENGTH "${content}" length)
endwhile()
string(SUBSTRING "${content}" 0 ${SIZE} content)
file(WRITE "${OUTPUT}" "${content}")
